// Exact conversions between doubles and decimal digits, by whole-number
// arithmetic alone: the same results from every compiler and C++ library,
// with no dependence on the library's own number conversions or locale.
#pragma once
#include <cstddef>
#include <cstdint>

namespace DECIMAL {

// The bits of X, as the IEEE 754 double it is.
uint64_t BITS_OF(double X);

// The exact decimal digits of the finite, positive, whole X (no sign, no
// point, no leading zero) into OUT, which has room for 310; their count.
int WHOLE_DIGITS(double X, char* OUT);

// The double nearest to the decimal WHOLE.FRACTION (digits only, either
// may be empty), ties to even. False when it is beyond the largest double,
// or not zero but below half the smallest one.
bool READ(const char* WHOLE, size_t WHOLE_N, const char* FRACTION, size_t FRACTION_N, double& VALUE);

}   // namespace DECIMAL
