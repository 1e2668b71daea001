/*
 * Formats computed results as text lines on a stream or as keys of an ordered JSON object, which
 * come out in the order they are first assigned. Exact numbers stay exact until the last step,
 * where they become fraction strings or nearest doubles. LeastCoreFrom first condenses a solver
 * run and its certificate into a LeastCoreValue; CoreIsEmpty and the two least-core writers then
 * work from that value alone.
 */
#include "concepts/concept_output.hpp"

#include <cstdio>

#include "game/rounding.hpp"

namespace nucleolus {

std::string SignificantDigits(double value) { return DecimalText(value, 10); }

nlohmann::ordered_json ExactArray(const std::vector<mpq_class>& values) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const mpq_class& x : values) {
    // In lowest terms an integer has denominator 1. So 3 goes out as a number, 3/2 as a string,
    // and an integer too large for a long as a string too, which keeps all its digits.
    if (x.get_den() == 1 && x.get_num().fits_slong_p()) {
      array.push_back(x.get_num().get_si());
    } else {
      array.push_back(x.get_str());
    }
  }
  return array;
}

nlohmann::ordered_json ExactIntegers(const std::vector<mpz_class>& values) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const mpz_class& x : values) {
    if (x.fits_slong_p()) array.push_back(x.get_si());
    else array.push_back(x.get_str());
  }
  return array;
}

std::vector<double> NearestDoubles(const std::vector<mpq_class>& values) {
  std::vector<double> doubles;
  doubles.reserve(values.size());
  for (const mpq_class& x : values) doubles.push_back(NearestDouble(x));
  return doubles;
}

void WritePowerText(std::ostream& out, const PowerValues& values, bool exact) {
  for (std::size_t i = 0; i < values.Values.size(); ++i) {
    out << "x_" << i + 1 << " = "
        << (exact ? values.Values[i].get_str() : SignificantDigits(NearestDouble(values.Values[i])))
        << '\n';
  }
  // General games leave the swings empty, so neither they nor the index are printed.
  if (!values.Swings.empty()) {
    out << "swings:";
    for (const mpz_class& s : values.Swings) out << ' ' << s.get_str();
    out << "\nnormalised Banzhaf index:";
    for (const mpq_class& b : values.Normalised)
      out << ' ' << (exact ? b.get_str() : SignificantDigits(NearestDouble(b)));
    out << '\n';
  }
  out << "exact, by the " << values.Method << '\n';
}

void AddPowerJson(nlohmann::ordered_json& j, const PowerValues& values) {
  j["payoffs"] = NearestDoubles(values.Values);
  j["fractions"] = ExactArray(values.Values);
  if (!values.Swings.empty()) {
    j["swings"] = ExactIntegers(values.Swings);
    j["normalised_banzhaf"] = NearestDoubles(values.Normalised);
    j["normalised_banzhaf_fractions"] = ExactArray(values.Normalised);
  }
  j["method"] = values.Method;
}

LeastCoreValue LeastCoreFrom(const Result& prenucleolus, const Certificate* check) {
  LeastCoreValue value;
  // A check that ran but did not certify falls through to the LP's level.
  if (check != nullptr && check->Certified && !check->Levels.empty()) {
    // The prenucleolus lies in the least core: its largest excess is the least core's value.
    value.Known = true;
    value.Exact = check->Levels.front();
    value.Epsilon = NearestDouble(*value.Exact);
  } else if (!prenucleolus.LpLevels.empty()) {
    // Exact stays unset here, so the sign test and the printed digits use the double.
    value.Known = true;
    value.Epsilon = prenucleolus.LpLevels.front();
  }
  return value;
}

bool CoreIsEmpty(const LeastCoreValue& value) {
  if (!value.Known) return false;
  // The exact sign comes first, since a tiny positive fraction may round to 0 as a double. The
  // test is strict: epsilon 0 still means a core that is not empty.
  return value.Exact ? sgn(*value.Exact) > 0 : value.Epsilon > 0;
}

void WriteLeastCoreText(std::ostream& out, const LeastCoreValue& value, bool exact) {
  if (!value.Known) {
    out << "epsilon: none (one player, no proper coalition)\ncore: not empty\n";
    return;
  }
  out << "epsilon: "
      << (exact && value.Exact ? value.Exact->get_str() : SignificantDigits(value.Epsilon)) << '\n';
  out << "core: " << (CoreIsEmpty(value) ? "empty" : "not empty") << '\n';
}

void AddLeastCoreJson(nlohmann::ordered_json& j, const LeastCoreValue& value) {
  if (!value.Known) {
    j["epsilon"] = nullptr;
    j["core_empty"] = false;
    return;
  }
  j["epsilon"] = value.Epsilon;
  // Without a certified level the key is left out, not set to null.
  if (value.Exact) j["epsilon_exact"] = value.Exact->get_str();
  j["core_empty"] = CoreIsEmpty(value);
}

}  // namespace nucleolus
