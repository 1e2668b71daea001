// Exact numbers given as text.
#pragma once

#include <gmpxx.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/rounding.hpp"

namespace nucleolus::api {

using nucleolus::NearestDouble;

enum class TextFault { None, NotANumber, OutOfRange, ZeroDenominator };

// An integer, a decimal with optional exponent ("-2.5e-3"), or a fraction of integers
// ("8/3", "-1/2"); blanks around it are ignored. Decimal exponents beyond 1000 either way
// are out of range, as in game files.
TextFault ParseExact(std::string_view text, mpq_class& value);

// Exact numbers as the API gives them: their texts ("8/3"), and each nearest double.
inline std::vector<std::string> Texts(const std::vector<mpq_class>& numbers) {
  std::vector<std::string> texts;
  for (const mpq_class& q : numbers) texts.push_back(q.get_str());
  return texts;
}

inline std::vector<double> Nearest(const std::vector<mpq_class>& numbers) {
  std::vector<double> doubles;
  for (const mpq_class& q : numbers) doubles.push_back(NearestDouble(q));
  return doubles;
}

}  // namespace nucleolus::api
