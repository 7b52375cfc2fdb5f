#include "ui/strnttt5.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "ui/decimal.h"

namespace STRNTTT5 {

namespace {

constexpr int MAX_DECIMALS = 11;
constexpr int SIGNIFICANT = 11;         // digits kept at most when rounding
constexpr std::size_t MAX_TEXT = 255;   // longest string the library hands out

// Powers of ten up to 10^22 are exact doubles, so comparing against them is exact.
constexpr double POW10D[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t POW10U[20] = {1ULL,
                                 10ULL,
                                 100ULL,
                                 1000ULL,
                                 10000ULL,
                                 100000ULL,
                                 1000000ULL,
                                 10000000ULL,
                                 100000000ULL,
                                 1000000000ULL,
                                 10000000000ULL,
                                 100000000000ULL,
                                 1000000000000ULL,
                                 10000000000000ULL,
                                 100000000000000ULL,
                                 1000000000000000ULL,
                                 10000000000000000ULL,
                                 100000000000000000ULL,
                                 1000000000000000000ULL,
                                 10000000000000000000ULL};

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

__extension__ typedef unsigned __int128 U128;   // GCC and Clang both have it

// A rounded magnitude: the value is Q * 10^-P. Q never exceeds 10^11, because at
// most 11 significant digits are kept (a carry can make it exactly 10^11).
struct ROUNDED {
  uint64_t Q;
  int P;
};

// Writes the digits of V so that they end just before END; returns where they start.
char* WRITE_DIGITS(char* END, uint64_t V) {
  char* P = END;
  while (V >= 100) {
    const unsigned PAIR = static_cast<unsigned>(V % 100) * 2;
    V /= 100;
    *--P = DIGIT_PAIRS[PAIR + 1];
    *--P = DIGIT_PAIRS[PAIR];
  }
  if (V >= 10) {
    const unsigned PAIR = static_cast<unsigned>(V) * 2;
    *--P = DIGIT_PAIRS[PAIR + 1];
    *--P = DIGIT_PAIRS[PAIR];
  } else {
    *--P = static_cast<char>('0' + V);
  }
  return P;
}

// Rounds the finite, positive A (at least 10^22, hence a whole number) at its
// 11th significant digit, from its exact decimal digits.
ROUNDED ROUND_HUGE(double A) {
  char DIGITS[320];   // the largest double has 309 integer digits
  const int LEN = DECIMAL::WHOLE_DIGITS(A, DIGITS);
  uint64_t Q = 0;
  for (int I = 0; I < SIGNIFICANT; ++I) Q = Q * 10 + static_cast<uint64_t>(DIGITS[I] - '0');
  if (DIGITS[SIGNIFICANT] >= '5') ++Q;
  return {Q, SIGNIFICANT - LEN};
}

// Rounds the finite, positive A half away from zero at its D-th decimal, or at its
// 11th significant digit where D decimals would keep more digits than that.
// All arithmetic is on the exact binary value A = M * 2^E2.
ROUNDED ROUND_MAGNITUDE(double A, int D) {
  int P = D;
  // Decimal exponent matters only when the integer part has more than 11 - D digits.
  if (A >= POW10D[SIGNIFICANT - D]) {
    if (A >= POW10D[22]) return ROUND_HUGE(A);
    int EXP10 = SIGNIFICANT - D;
    while (EXP10 < 21 && A >= POW10D[EXP10 + 1]) ++EXP10;
    P = (SIGNIFICANT - 1) - EXP10;   // the place of the 11th significant digit
  }

  const uint64_t BITS = DECIMAL::BITS_OF(A);
  const int BIASED = static_cast<int>(BITS >> 52);   // sign bit is clear
  uint64_t M = BITS & ((1ULL << 52) - 1);
  int E2 = -1074;
  if (BIASED != 0) {
    M |= 1ULL << 52;
    E2 = BIASED - 1075;
  }

  if (P >= 0) {
    // A * 10^P = M * 10^P / 2^S. Here A < 10^11 < 2^37, so S is at least 16.
    const U128 N = static_cast<U128>(M) * POW10U[P];   // below 2^90
    const int S = -E2;
    if (S >= 91) return {0, P};   // A * 10^P is below a half
    const U128 Q = N >> S;
    const U128 R = N - (Q << S);
    const bool UP = R >= (static_cast<U128>(1) << (S - 1));
    return {static_cast<uint64_t>(Q) + (UP ? 1 : 0), P};
  }

  // 10^11 <= A < 10^22: A / 10^K with K = -P at most 11.
  const int K = -P;
  U128 N = M;
  U128 DIV = POW10U[K];
  if (E2 >= 0) {
    N <<= E2;   // E2 <= 21 here, so N stays below 2^74
  } else {
    DIV <<= -E2;   // A >= 2^36 keeps the shift at most 16
  }
  const U128 Q = N / DIV;
  const U128 R = N - Q * DIV;
  const bool UP = 2 * R >= DIV;
  return {static_cast<uint64_t>(Q) + (UP ? 1 : 0), P};
}

// Writes the fixed-decimal text of X with D (0..11) decimals into OUT and returns
// its length. The longest text is 323 characters: a sign, 12 digits of Q, 298
// zeros (the largest double has 309 integer digits), the point and 11 decimals.
std::size_t FORMAT_FIXED(char* OUT, double X, int D) {
  char* W = OUT;
  if (std::isnan(X)) {
    std::memcpy(W, "NaN", 3);
    return 3;
  }
  // -0.0 is not below zero: it prints without a sign, as 0 does.
  if (X < 0) *W++ = '-';
  if (std::isinf(X)) {
    std::memcpy(W, "Inf", 3);
    return static_cast<std::size_t>(W - OUT) + 3;
  }
  const double A = std::fabs(X);
  const ROUNDED R = A == 0 ? ROUNDED{0, D} : ROUND_MAGNITUDE(A, D);

  char QBUF[24];
  char* const QEND = QBUF + sizeof QBUF;
  char* QSTART = WRITE_DIGITS(QEND, R.Q);
  int QLEN = static_cast<int>(QEND - QSTART);

  if (R.P >= 0) {
    // At least one digit before the point.
    while (QLEN < R.P + 1) {
      *--QSTART = '0';
      ++QLEN;
    }
    const int INT_LEN = QLEN - R.P;
    std::memcpy(W, QSTART, static_cast<std::size_t>(INT_LEN));
    W += INT_LEN;
    if (D > 0) {
      *W++ = '.';
      std::memcpy(W, QSTART + INT_LEN, static_cast<std::size_t>(R.P));
      W += R.P;
      for (int I = R.P; I < D; ++I) *W++ = '0';
    }
  } else {
    std::memcpy(W, QSTART, static_cast<std::size_t>(QLEN));
    W += QLEN;
    for (int I = 0; I < -R.P; ++I) *W++ = '0';
    if (D > 0) {
      *W++ = '.';
      for (int I = 0; I < D; ++I) *W++ = '0';
    }
  }
  return static_cast<std::size_t>(W - OUT);
}

int CLAMP_DECIMALS(int D) {
  if (D < 0) return 0;
  return D > MAX_DECIMALS ? MAX_DECIMALS : D;
}

}   // namespace

std::string PADCENTER(const std::string& TEXT, uint8_t L, char FILL) {
  const std::size_t N = TEXT.size();
  if (N > L) return TEXT.substr((N - L) / 2, L);
  std::string RESULT(L, FILL);
  RESULT.replace((L - N) / 2, N, TEXT);
  return RESULT;
}

std::string STRIP(char MODE, char C, const std::string& TEXT) {
  if (MODE >= 'a' && MODE <= 'z') MODE = static_cast<char>(MODE - 'a' + 'A');
  switch (MODE) {
    case 'L': {
      const std::size_t FIRST = TEXT.find_first_not_of(C);
      return FIRST == std::string::npos ? std::string() : TEXT.substr(FIRST);
    }
    case 'R': {
      const std::size_t LAST = TEXT.find_last_not_of(C);
      return LAST == std::string::npos ? std::string() : TEXT.substr(0, LAST + 1);
    }
    case 'B': return STRIP('R', C, STRIP('L', C, TEXT));
    case 'A': {
      std::string RESULT;
      RESULT.reserve(TEXT.size());
      for (const char CH : TEXT)
        if (CH != C) RESULT.push_back(CH);
      return RESULT;
    }
    default: return TEXT;
  }
}

std::string INT_TO_STR(int32_t N) {
  char BUF[16];
  const auto RES = std::to_chars(BUF, BUF + sizeof BUF, N);
  return std::string(BUF, RES.ptr);
}

std::string FIXED_TEXT(double X, int D, int W) {
  char BUF[330];
  const std::size_t LEN = FORMAT_FIXED(BUF, X, CLAMP_DECIMALS(D));
  if (W > 0 && LEN < static_cast<std::size_t>(W)) {
    std::string RESULT(static_cast<std::size_t>(W) - LEN, ' ');
    RESULT.append(BUF, LEN);
    return RESULT;
  }
  return std::string(BUF, LEN);
}

std::string REAL_TO_STR(double X, uint8_t DECIMALS) {
  // The text in a width of 20 with its leading spaces removed is the bare text.
  char BUF[330];
  const std::size_t LEN = FORMAT_FIXED(BUF, X, CLAMP_DECIMALS(DECIMALS));
  std::string RESULT(BUF, LEN);
  if (DECIMALS == FLOATING) {
    // Zeros go only behind the point: a finite text with 11 decimals always has one.
    RESULT = STRIP('R', '0', RESULT);
    if (!RESULT.empty() && RESULT.back() == '.') RESULT.pop_back();
  }
  // Stripping comes before the cut so that an overlong number keeps its integer zeros.
  if (RESULT.size() > MAX_TEXT) RESULT.resize(MAX_TEXT);
  return RESULT;
}

void START_UP() {}

}   // namespace STRNTTT5
