// The solution concepts the program computes, by the names --concept takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nucleolus {

enum class Concept {
  Nucleolus, Prenucleolus, PerCapita, LeastCore, Shapley, Banzhaf,
  // more_concepts.hpp, dispatched by api/more_solve.cpp
  Prekernel, Kernel, Tau, Gately, Modiclus, EqualDivision, Cis, Ensc, Owen, Myerson,
  DeeganPackel, PublicGood, Johnston, ColemanPrevent, ColemanInitiate,
};

std::string_view ConceptName(Concept which);
std::optional<Concept> ConceptByName(std::string_view name);
std::vector<std::string> ConceptNames();

// The concepts whose point is a nucleolus of some kind: the LP sequence and Kohlberg's
// criterion (the least core's point is the prenucleolus).
inline bool IsNucleolusConcept(Concept c) {
  return c == Concept::Nucleolus || c == Concept::Prenucleolus || c == Concept::PerCapita ||
         c == Concept::LeastCore;
}

// The values computed exactly by construction, with no LP.
inline bool IsPowerConcept(Concept c) { return c == Concept::Shapley || c == Concept::Banzhaf; }

// Whether the concept lives on the imputations (x_i >= v({i})), so that a game without
// imputations is refused.
inline bool NeedsImputations(Concept c) {
  return c == Concept::Nucleolus || c == Concept::PerCapita || c == Concept::Kernel;
}

// The concepts after the first six, computed in api/more_solve.cpp.
inline bool IsMoreConcept(Concept c) {
  return static_cast<int>(c) >= static_cast<int>(Concept::Prekernel);
}

}  // namespace nucleolus
