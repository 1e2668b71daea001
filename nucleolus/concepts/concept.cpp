/*
 * Maps concepts to their names and back through one table, which the functions here scan from the
 * top. A concept needs a row in it to be printed, parsed and listed.
 */
#include "concepts/concept.hpp"

#include <array>
#include <utility>

namespace nucleolus {
namespace {

constexpr std::array<std::pair<Concept, std::string_view>, 6> kNames{{
    {Concept::Nucleolus, "nucleolus"},
    {Concept::Prenucleolus, "prenucleolus"},
    {Concept::PerCapita, "per-capita"},
    {Concept::LeastCore, "least-core"},
    {Concept::Shapley, "shapley"},
    {Concept::Banzhaf, "banzhaf"},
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
