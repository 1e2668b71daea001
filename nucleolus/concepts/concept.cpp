#include "concepts/concept.hpp"

#include <array>
#include <utility>

namespace nucleolus {
namespace {

constexpr std::array<std::pair<Concept, std::string_view>, 21> kNames{{
    {Concept::Nucleolus, "nucleolus"},
    {Concept::Prenucleolus, "prenucleolus"},
    {Concept::PerCapita, "per-capita"},
    {Concept::LeastCore, "least-core"},
    {Concept::Shapley, "shapley"},
    {Concept::Banzhaf, "banzhaf"},
    {Concept::Prekernel, "prekernel"},
    {Concept::Kernel, "kernel"},
    {Concept::Tau, "tau"},
    {Concept::Gately, "gately"},
    {Concept::Modiclus, "modiclus"},
    {Concept::EqualDivision, "equal-division"},
    {Concept::Cis, "cis"},
    {Concept::Ensc, "ensc"},
    {Concept::Owen, "owen"},
    {Concept::Myerson, "myerson"},
    {Concept::DeeganPackel, "deegan-packel"},
    {Concept::PublicGood, "public-good"},
    {Concept::Johnston, "johnston"},
    {Concept::ColemanPrevent, "coleman-prevent"},
    {Concept::ColemanInitiate, "coleman-initiate"},
}};

}  // namespace

std::string_view ConceptName(Concept which) {
  for (const auto& [c, name] : kNames)
    if (c == which) return name;
  return "?";
}

std::optional<Concept> ConceptByName(std::string_view name) {
  for (const auto& [c, n] : kNames)
    if (n == name) return c;
  // The comparison is exact, so a name in other letter case finds nothing.
  return std::nullopt;
}

std::vector<std::string> ConceptNames() {
  std::vector<std::string> names;
  for (const auto& entry : kNames) names.emplace_back(entry.second);
  return names;
}

}  // namespace nucleolus
