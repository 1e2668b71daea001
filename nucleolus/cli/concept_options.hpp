// The command line's parts for the concepts that take more than a game: the partition of
// --partition, the edges of --edges and the point of --point, parsed strictly; and the text
// and JSON lines of those concepts' answers.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "nucleolus/nucleolus.hpp"

namespace nucleolus {

// "1,2/3,4": blocks separated by '/', players by ','; nullopt with the fault in `error`.
std::optional<std::vector<std::vector<int>>> ParsePartition(const std::string& text,
                                                            std::string& error);
// "1-2,2-3": edges separated by ','.
std::optional<std::vector<std::pair<int, int>>> ParseEdges(const std::string& text,
                                                           std::string& error);
// "1/2,1/4,1/4": exact numbers separated by ','.
std::optional<std::vector<std::string>> ParsePoint(const std::string& text, std::string& error);

// Whether the answer is one of the exact values after the first six (no LP).
bool IsMoreExactValue(const api::Solution& s);
// Their lines after the x_i lines: the counts of the voting indices and how they were made.
void WriteMoreExactText(std::ostream& out, const api::Solution& s);
// The (pre)kernel check's lines, when it ran.
void WriteSurplusText(std::ostream& out, const api::Solution& s);
void AddMoreJson(nlohmann::ordered_json& j, const api::Solution& s);

}  // namespace nucleolus
