// Numbers into text: REAL_TO_STR, FIXED_TEXT and INT_TO_STR against a slow
// reference that expands the stored double exactly (big-integer long
// multiplication on its bits) and rounds digit by digit on that expansion.
//
// Input: 8 bytes of the double's bit pattern (any: subnormals, huge values,
// NaN, infinities), 4 bytes of an int32 for INT_TO_STR, 4 bytes of a decimals
// argument and 2 of a width for FIXED_TEXT, 1 byte of a decimals value for
// REAL_TO_STR. REAL_TO_STR is checked for each double with the decimals 0..11
// and FLOATING, where the rules differ, and with the drawn value, so that the
// values 12..254 (which all give 11 decimals) are covered across runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/strnttt5.h"

namespace {

[[noreturn]] void FAIL(const char* WHAT, uint64_t BITS, int D, const std::string& GOT,
                       const std::string& WANT) {
  std::fprintf(stderr, "%s: bits %016llx decimals %d\n  got  \"%s\"\n  want \"%s\"\n", WHAT,
               static_cast<unsigned long long>(BITS), D, GOT.c_str(), WANT.c_str());
  std::abort();
}

// The exact value of a finite, non-negative double as decimal text: integer
// digits (at least one) and every fraction digit.
struct EXACT {
  std::string WHOLE;
  std::string FRACTION;
};

// Little-endian limbs of base 10^9.
using BIG = std::vector<uint32_t>;
constexpr uint32_t LIMB = 1000000000u;

void TIMES(BIG& N, uint32_t F) {
  uint64_t CARRY = 0;
  for (uint32_t& W : N) {
    const uint64_t V = uint64_t(W) * F + CARRY;
    W = uint32_t(V % LIMB);
    CARRY = V / LIMB;
  }
  while (CARRY != 0) {
    N.push_back(uint32_t(CARRY % LIMB));
    CARRY /= LIMB;
  }
}

std::string DECIMAL(const BIG& N) {
  std::string S;
  for (size_t I = N.size(); I-- > 0;) {
    char PART[16];
    std::snprintf(PART, sizeof PART, I + 1 == N.size() ? "%u" : "%09u", N[I]);
    S += PART;
  }
  return S.empty() ? "0" : S;
}

EXACT EXPAND(uint64_t BITS) {
  // Value = MANTISSA * 2^POWER, read straight from the bit fields.
  const int BIASED = int((BITS >> 52) & 0x7FF);
  uint64_t MANTISSA = BITS & ((uint64_t(1) << 52) - 1);
  int POWER = -1074;
  if (BIASED != 0) {
    MANTISSA |= uint64_t(1) << 52;
    POWER = BIASED - 1075;
  }
  BIG N;
  N.push_back(uint32_t(MANTISSA % LIMB));
  N.push_back(uint32_t((MANTISSA / LIMB) % LIMB));
  N.push_back(uint32_t(MANTISSA / LIMB / LIMB));
  while (N.size() > 1 && N.back() == 0) N.pop_back();
  EXACT E;
  if (POWER >= 0) {
    int LEFT = POWER;
    for (; LEFT >= 29; LEFT -= 29) TIMES(N, uint32_t(1) << 29);
    TIMES(N, uint32_t(1) << LEFT);
    E.WHOLE = DECIMAL(N);
    return E;
  }
  // MANTISSA / 2^K = MANTISSA * 5^K / 10^K.
  const int K = -POWER;
  int LEFT = K;
  for (; LEFT >= 13; LEFT -= 13) TIMES(N, 1220703125u);   // 5^13
  for (; LEFT > 0; --LEFT) TIMES(N, 5);
  std::string ALL = DECIMAL(N);
  if (ALL.size() < size_t(K) + 1) ALL.insert(0, size_t(K) + 1 - ALL.size(), '0');
  E.WHOLE = ALL.substr(0, ALL.size() - size_t(K));
  E.FRACTION = ALL.substr(ALL.size() - size_t(K));
  return E;
}

// Adds one to the decimal digits of S (no sign, no point), growing it on a carry.
void INCREMENT(std::string& S) {
  for (size_t I = S.size(); I-- > 0;) {
    if (S[I] != '9') {
      ++S[I];
      return;
    }
    S[I] = '0';
  }
  S.insert(0, 1, '1');
}

// The fixed-decimal text with D decimals (0..11) of the value whose exact
// digits are X, negative or not.
std::string FIXED(const EXACT& X, bool NEGATIVE, int D) {
  const std::string DIGITS = X.WHOLE + X.FRACTION;   // the point stands after WHOLE
  const size_t POINT = X.WHOLE.size();
  const size_t FIRST = DIGITS.find_first_not_of('0');
  // The last digit kept: the D-th decimal, or the 11th significant digit when
  // that comes first.
  size_t LAST = POINT + size_t(D) - 1;   // WHOLE has at least one digit
  if (FIRST != std::string::npos && FIRST + 10 < LAST) LAST = FIRST + 10;
  std::string KEPT;
  for (size_t I = 0; I <= LAST; ++I) KEPT += I < DIGITS.size() ? DIGITS[I] : '0';
  if (LAST + 1 < DIGITS.size() && DIGITS[LAST + 1] >= '5') INCREMENT(KEPT);
  // KEPT may have grown by one digit on the left; the places after LAST show 0.
  const size_t GROWN = KEPT.size() - (LAST + 1);
  KEPT.append(POINT + size_t(D) - 1 - LAST, '0');
  std::string WHOLE = KEPT.substr(0, POINT + GROWN);
  const std::string FRACTION = KEPT.substr(POINT + GROWN);
  const size_t NONZERO = WHOLE.find_first_not_of('0');
  WHOLE = NONZERO == std::string::npos ? "0" : WHOLE.substr(NONZERO);
  std::string T = NEGATIVE ? "-" : "";
  T += WHOLE;
  if (D > 0) T += "." + FRACTION;
  return T;
}

template <typename T>
T TAKE(const uint8_t*& P, size_t& LEFT) {
  T V{};
  const size_t N = LEFT < sizeof V ? LEFT : sizeof V;
  std::memcpy(&V, P, N);
  P += N;
  LEFT -= N;
  return V;
}

void CHECK_INT(int32_t N) {
  const int64_t WIDE = N;
  const uint64_t MAG = uint64_t(WIDE < 0 ? -WIDE : WIDE);
  std::string WANT = std::to_string(MAG);
  if (WIDE < 0) WANT.insert(0, 1, '-');
  const std::string GOT = STRNTTT5::INT_TO_STR(N);
  if (GOT != WANT) FAIL("INT_TO_STR", uint64_t(uint32_t(N)), 0, GOT, WANT);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  const uint8_t* P = DATA;
  size_t LEFT = SIZE;
  const uint64_t BITS = TAKE<uint64_t>(P, LEFT);
  const int32_t WHOLE = TAKE<int32_t>(P, LEFT);
  const int32_t D_ARG = TAKE<int32_t>(P, LEFT);
  const int16_t W_ARG = TAKE<int16_t>(P, LEFT);
  const uint8_t DRAWN = TAKE<uint8_t>(P, LEFT);
  int DECIMALS[14];
  for (int D = 0; D <= 11; ++D) DECIMALS[D] = D;
  DECIMALS[12] = STRNTTT5::FLOATING;
  DECIMALS[13] = DRAWN;

  CHECK_INT(WHOLE);

  double X;
  std::memcpy(&X, &BITS, sizeof X);
  const bool NAN_OR_INF = ((BITS >> 52) & 0x7FF) == 0x7FF;
  const int D_CLAMPED = D_ARG < 0 ? 0 : (D_ARG > 11 ? 11 : D_ARG);
  const int WIDTH = W_ARG < 0 ? 0 : W_ARG;

  if (NAN_OR_INF) {
    // No rule for them, only that they stay short and harmless.
    for (const int D : DECIMALS) {
      const std::string T = STRNTTT5::REAL_TO_STR(X, uint8_t(D));
      if (T.empty() || T.size() > 4) FAIL("REAL_TO_STR of NaN or Inf", BITS, D, T, "a short text");
    }
    const std::string T = STRNTTT5::FIXED_TEXT(X, D_ARG, W_ARG);
    const size_t BARE = T.size() - T.find_first_not_of(' ');
    if (T.find_first_not_of(' ') == std::string::npos || BARE > 4 ||
        T.size() != (size_t(WIDTH) > BARE ? size_t(WIDTH) : BARE))
      FAIL("FIXED_TEXT of NaN or Inf", BITS, D_ARG, T, "a short text in the width");
    return 0;
  }

  // -0.0 is not below zero and prints as 0.
  const bool NEGATIVE = X < 0;
  const EXACT E = EXPAND(BITS & ~(uint64_t(1) << 63));
  std::string BY_D[12];
  for (int D = 0; D <= 11; ++D) BY_D[D] = FIXED(E, NEGATIVE, D);

  for (const int D : DECIMALS) {
    std::string WANT = BY_D[D > 11 ? 11 : D];
    if (D == STRNTTT5::FLOATING) {
      WANT.erase(WANT.find_last_not_of('0') + 1);
      if (WANT.back() == '.') WANT.pop_back();
    }
    if (WANT.size() > 255) WANT.resize(255);
    const std::string GOT = STRNTTT5::REAL_TO_STR(X, uint8_t(D));
    if (GOT != WANT) FAIL("REAL_TO_STR", BITS, D, GOT, WANT);
  }

  std::string WANT = BY_D[D_CLAMPED];
  if (WANT.size() < size_t(WIDTH)) WANT.insert(0, size_t(WIDTH) - WANT.size(), ' ');
  const std::string GOT = STRNTTT5::FIXED_TEXT(X, D_ARG, W_ARG);
  if (GOT != WANT) FAIL("FIXED_TEXT", BITS, D_ARG, GOT, WANT);
  return 0;
}
