// The output of the concepts beside the nucleolus' own lines: the Shapley and Banzhaf
// values, the least core's value, and the exact numbers of every concept in JSON.
#pragma once

#include <gmpxx.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "concepts/concept.hpp"
#include "certify/certify.hpp"
#include "concepts/power_values.hpp"
#include "sequence/solver.hpp"
#include "game/game.hpp"

namespace nucleolus {

// 10 significant digits as the nucleolus' lines print them (game/rounding.hpp).
std::string SignificantDigits(double value);

// Exact numbers in JSON: an integer that fits a long as a number, else "p/q" (or "p").
nlohmann::ordered_json ExactArray(const std::vector<mpq_class>& values);
nlohmann::ordered_json ExactIntegers(const std::vector<mpz_class>& values);
// The nearest doubles.
std::vector<double> NearestDoubles(const std::vector<mpq_class>& values);

// Shapley or Banzhaf: x_i lines (fractions with exact), for a voting game the swings and
// the normalised Banzhaf index, and how the values were counted.
void WritePowerText(std::ostream& out, const PowerValues& values, bool exact);
void AddPowerJson(nlohmann::ordered_json& j, const PowerValues& values);

// The least core's value: the largest excess of the certified prenucleolus (exact), or
// the first LP's level when not certified; none for one player.
struct LeastCoreValue {
  bool Known = false;
  double Epsilon = 0;
  std::optional<mpq_class> Exact;
};
// From the prenucleolus' run; check null when it was not certified.
LeastCoreValue LeastCoreFrom(const Result& prenucleolus, const Certificate* check);
// Whether the core is empty: epsilon > 0 (exactly when known); not for one player.
bool CoreIsEmpty(const LeastCoreValue& value);
void WriteLeastCoreText(std::ostream& out, const LeastCoreValue& value, bool exact);
void AddLeastCoreJson(nlohmann::ordered_json& j, const LeastCoreValue& value);

}  // namespace nucleolus
