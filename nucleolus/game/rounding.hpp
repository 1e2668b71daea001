// Exact numbers as the doubles and decimals a reader sees: the double nearest to a
// fraction, and a double's decimal text.
#pragma once

#include <gmpxx.h>

#include <string>

namespace nucleolus {

// The double nearest to q, ties to even, as IEEE arithmetic rounds (subnormals included,
// beyond the largest double an infinity, below half the smallest a zero of q's sign).
// GMP's mpq_get_d truncates instead, which shows 30 as 29.999999999999996.
double NearestDouble(const mpq_class& q);

// value in the layout of printf's %.<digits>g, with the shortest digits that read back
// as value when at most `digits` of them do (5e-321, not 4.999944336e-321), else value
// to `digits` significant digits. A zero of either sign is "0".
std::string DecimalText(double value, int digits);

}  // namespace nucleolus
