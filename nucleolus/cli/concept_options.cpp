#include "concept_options.hpp"

#include <charconv>

namespace nucleolus {
namespace {

constexpr int kMaxPlayerNumber = 1'000'000;

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(by, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A player: digits only, 1 .. kMaxPlayerNumber.
std::optional<int> Player(const std::string& text, std::string& error) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || text[0] == '+' || text[0] == '-' || r.ec != std::errc() || r.ptr != end ||
      value < 1 || value > kMaxPlayerNumber) {
    error = "\"" + text + "\" is no player (1, 2, ...)";
    return std::nullopt;
  }
  return value;
}

bool IsVotingIndex(api::Concept c) {
  return c == api::Concept::DeeganPackel || c == api::Concept::PublicGood ||
         c == api::Concept::Johnston || c == api::Concept::ColemanPrevent ||
         c == api::Concept::ColemanInitiate;
}

// The counts' labels: per player, then the total.
std::pair<const char*, const char*> CountLabels(api::Concept c) {
  switch (c) {
    case api::Concept::DeeganPackel:
      return {"minimal winning coalitions with each player", "minimal winning coalitions"};
    case api::Concept::PublicGood:
      return {"minimal winning coalitions with each player", "their sum"};
    case api::Concept::Johnston:
      return {"vulnerable coalitions where each player is critical", "vulnerable coalitions"};
    case api::Concept::ColemanPrevent:
      return {"swings", "winning coalitions"};
    default:
      return {"swings", "losing coalitions"};
  }
}

}  // namespace

std::optional<std::vector<std::vector<int>>> ParsePartition(const std::string& text,
                                                            std::string& error) {
  std::vector<std::vector<int>> blocks;
  for (const std::string& block : Split(text, '/')) {
    blocks.emplace_back();
    for (const std::string& player : Split(block, ',')) {
      const std::optional<int> i = Player(player, error);
      if (!i) return std::nullopt;
      blocks.back().push_back(*i);
    }
  }
  return blocks;
}

std::optional<std::vector<std::pair<int, int>>> ParseEdges(const std::string& text,
                                                           std::string& error) {
  std::vector<std::pair<int, int>> edges;
  for (const std::string& edge : Split(text, ',')) {
    const std::vector<std::string> ends = Split(edge, '-');
    if (ends.size() != 2) {
      error = "\"" + edge + "\" is no edge (i-j)";
      return std::nullopt;
    }
    const std::optional<int> a = Player(ends[0], error);
    if (!a) return std::nullopt;
    const std::optional<int> b = Player(ends[1], error);
    if (!b) return std::nullopt;
    edges.emplace_back(*a, *b);
  }
  return edges;
}

std::optional<std::vector<std::string>> ParsePoint(const std::string& text, std::string& error) {
  std::vector<std::string> numbers = Split(text, ',');
  for (const std::string& x : numbers) {
    bool ok = !x.empty() && x.size() <= 4096;
    for (char c : x)
      ok = ok && ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '/' ||
                  c == 'e' || c == 'E');
    if (!ok) {
      error = "\"" + x + "\" is no number";
      return std::nullopt;
    }
  }
  return numbers;
}

bool IsMoreExactValue(const api::Solution& s) {
  switch (s.Computed) {
    case api::Concept::Tau:
    case api::Concept::Gately:
    case api::Concept::EqualDivision:
    case api::Concept::Cis:
    case api::Concept::Ensc:
    case api::Concept::Owen:
    case api::Concept::Myerson:
      return true;
    default:
      return IsVotingIndex(s.Computed) || (s.Method == "surplus check");
  }
}

void WriteMoreExactText(std::ostream& out, const api::Solution& s) {
  if (!s.Counts.empty()) {
    const auto [each, total] = CountLabels(s.Computed);
    out << each << ':';
    for (const std::string& k : s.Counts) out << ' ' << k;
    out << '\n' << total << ": " << s.CountTotal << '\n';
  }
  if (s.Method == "surplus check") return;
  out << "exact, by the " << s.Method << '\n';
}

void WriteSurplusText(std::ostream& out, const api::Solution& s) {
  if (!s.SurplusChecked) return;
  const bool kernel = s.Computed == api::Concept::Kernel;
  out << "largest surplus difference: " << s.SurplusDifference;
  if (s.SurplusI > 0 && s.SurplusDifference != "0")
    out << " (s_" << s.SurplusI << ',' << s.SurplusJ << " - s_" << s.SurplusJ << ',' << s.SurplusI
        << ')';
  out << '\n' << (kernel ? "in the kernel: " : "in the prekernel: ") << (s.InSet ? "yes" : "no");
  if (!s.NotInSetBecause.empty()) out << " (" << s.NotInSetBecause << ')';
  out << '\n';
}

void AddMoreJson(nlohmann::ordered_json& j, const api::Solution& s) {
  if (!s.Counts.empty()) {
    // As numbers where they fit a long, as the swings are; else as text.
    const auto number = [](const std::string& k) {
      long value = 0;
      const auto r = std::from_chars(k.data(), k.data() + k.size(), value);
      return r.ec == std::errc() && r.ptr == k.data() + k.size() ? nlohmann::ordered_json(value)
                                                                 : nlohmann::ordered_json(k);
    };
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (const std::string& k : s.Counts) counts.push_back(number(k));
    j["counts"] = counts;
    j["count_total"] = number(s.CountTotal);
  }
  if (s.SurplusChecked) {
    j["in_set"] = s.InSet;
    j["surplus_difference"] = s.SurplusDifference;
    if (s.SurplusI > 0) j["surplus_pair"] = {s.SurplusI, s.SurplusJ};
    if (!s.NotInSetBecause.empty()) j["not_in_set_because"] = s.NotInSetBecause;
  }
}

}  // namespace nucleolus
