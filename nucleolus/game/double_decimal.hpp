// What a float64 stands for, wherever one comes in (the C++ API's doubles, NumPy arrays and
// Python floats through it, .npy files): the shortest decimal that reads back as that
// double, what NumPy and Python print. So 0.1 is one tenth, not 3602879701896397/2^55, and
// a game means the same whether it was passed as an array or saved and read back.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

namespace nucleolus {

// The decimals of that shortest decimal when at most kMaxDoublePlaces and the double
// scaled by them stays below 2^49 (so that the double and the count give it back, as
// ExactNumbers::DecimalPlaces does); else kDoubleNotShort. v finite.
inline constexpr int kMaxDoublePlaces = 15;
inline constexpr int kDoubleNotShort = 1 << 20;
int ShortestDecimalPlaces(double v);

// The shortest decimal itself, exactly: 0.1 -> 1/10, 5e-324 -> 5/10^324, 2^53 + 1 as a
// double (2^53) -> 9007199254740992. v finite.
mpq_class ShortestDecimal(double v);
// The same as digits * 10^exponent, |digits| < 10^17.
void ShortestDecimalParts(double v, std::int64_t& digits, int& exponent);
// The same of every one, on every core for a long table.
std::vector<mpq_class> ShortestDecimals(const std::vector<double>& values);

}  // namespace nucleolus
