/*
 * Checks the text formatting of the STRNTTT5 module in two ways: tables of fixed inputs with the
 * wanted text, and a bulk comparison of FIXED_TEXT and REAL_TO_STR with a second implementation
 * written here. In that comparison EXPAND turns a magnitude into its exact decimal digits,
 * REF_FIXED rounds those digits as text, and REF_REAL_TO_STR adds the trimming and the cut to 255
 * characters. The expansion does not depend on the decimals count, so it is made once and reused
 * for the different counts. A separate test holds the expansion itself against known digits.
 */
#include "ui/strnttt5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace STRNTTT5;

namespace {

// ---------------------------------------------------------------------------
// Reference: exact decimal expansion of a double by plain long multiplication,
// and rounding done digit by digit on that text. Deliberately shares nothing
// with the module's integer arithmetic.

struct EXPANSION {
  // INT and FRAC joined form one digit string with the decimal point after INT.size() digits.
  // REF_FIXED relies on this to turn decimal places into indexes. A value below 1 has "0" here.
  std::string INT;    // integer digits, at least one
  // Can end in zeros and can be empty: 0.125 gives "125" and 52 zeros, while a value of 2^52 or
  // more gives no digits.
  std::string FRAC;   // every fraction digit of the exact value
};

// Digits little-endian; multiplies in place by F (F * 9 + carry fits easily).
void MUL_SMALL(std::vector<uint32_t>& DIGITS, uint64_t F) {
  uint64_t CARRY = 0;
  for (uint32_t& D : DIGITS) {
    const uint64_t V = D * F + CARRY;
    D = static_cast<uint32_t>(V % 10);
    CARRY = V / 10;
  }
  // The carry left after the top digit can itself have several digits: 5 times 1024 leaves digit 0
  // and carry 512, which is pushed as 2, 1, 5. A zero carry pushes nothing, so no leading zeros
  // appear.
  while (CARRY) {
    DIGITS.push_back(static_cast<uint32_t>(CARRY % 10));
    CARRY /= 10;
  }
}

// Takes a finite A that is zero or positive; the sign is left to the callers. A is split into M *
// 2^E2 with a whole M, and the power is multiplied in on decimal digits, so nothing is rounded.
// For 2.5, M is 5 * 2^50 and E2 is -51: M * 5^51 is 25 followed by 50 zeros, and with 51 fraction
// digits that reads 2.5.
EXPANSION EXPAND(double A) {
  int EXP = 0;
  const double F = std::frexp(A, &EXP);   // A = F * 2^EXP, F in [0.5, 1)
  // A double has at most 53 significant bits, so F * 2^53 is a whole number and the cast loses
  // nothing. This holds for subnormals too, since frexp normalizes them.
  uint64_t M = static_cast<uint64_t>(std::ldexp(F, 53));
  int E2 = EXP - 53;
  std::vector<uint32_t> DIGITS;
  // Zero would otherwise leave no digits at all. With this one, the padding below builds "0" and
  // 53 fraction zeros.
  if (M == 0) DIGITS.push_back(0);
  while (M) {
    DIGITS.push_back(static_cast<uint32_t>(M % 10));
    M /= 10;
  }
  std::size_t FRAC_LEN = 0;
  if (E2 >= 0) {
    // Steps of 2^20 keep the products in MUL_SMALL far inside 64 bits. E2 can reach 971, so one
    // shift by the whole amount would not fit.
    for (; E2 >= 20; E2 -= 20) MUL_SMALL(DIGITS, 1ULL << 20);
    MUL_SMALL(DIGITS, 1ULL << E2);
  } else {
    // M / 2^S = M * 5^S / 10^S
    int S = -E2;
    FRAC_LEN = static_cast<std::size_t>(S);
    for (; S >= 13; S -= 13) MUL_SMALL(DIGITS, 1220703125ULL);   // 5^13
    uint64_t P5 = 1;
    for (int I = 0; I < S; ++I) P5 *= 5;
    MUL_SMALL(DIGITS, P5);
  }
  std::string ALL(DIGITS.rbegin(), DIGITS.rend());
  for (char& C : ALL) C = static_cast<char>('0' + C);
  // A value below 1 can have fewer digits than fraction places. Filling up to FRAC_LEN + 1 leaves
  // at least one integer digit and keeps the subtractions in the split from going below zero.
  if (ALL.size() < FRAC_LEN + 1) ALL.insert(0, FRAC_LEN + 1 - ALL.size(), '0');
  return {ALL.substr(0, ALL.size() - FRAC_LEN), ALL.substr(ALL.size() - FRAC_LEN)};
}

// Rounds half up on the magnitude, to D decimals or to eleven significant digits, whichever keeps
// fewer places. For 123456789015000 with D = 0 the lead exponent is 14, so P is -4 and LAST is 10:
// "12345678901" is kept, the next digit 5 turns it into "12345678902", and four zeros fill the
// dropped places. X supplies just the sign, so EX must be the expansion of its absolute value.
std::string REF_FIXED(double X, const EXPANSION& EX, int D) {
  if (D > 11) D = 11;
  // -0.0 is not below zero and gets no sign, while -0.001 keeps its minus even where it rounds to
  // "-0.00".
  std::string SIGN = X < 0 ? "-" : "";
  const std::string ALL = EX.INT + EX.FRAC;
  const std::size_t FIRST = ALL.find_first_not_of('0');
  // Without a nonzero digit there is no lead exponent to work from, so zero is finished here.
  if (FIRST == std::string::npos) return SIGN + "0" + (D > 0 ? "." + std::string(D, '0') : "");
  const long INT_LEN = static_cast<long>(EX.INT.size());
  const long LEAD_EXP = INT_LEN - 1 - static_cast<long>(FIRST);   // decimal exponent of the lead digit
  const long P = std::min<long>(D, 10 - LEAD_EXP);                // last kept place is 10^-P
  // Under the eleven-digit limit this equals FIRST + 10, otherwise it lies D places after the
  // units digit. It cannot be negative, so KEPT holds at least one digit.
  const long LAST = INT_LEN - 1 + P;                              // its index in ALL
  std::string KEPT = ALL.substr(0, static_cast<std::size_t>(LAST + 1));
  // The digits are exact, so this one decides alone: a 5 means a half or more whatever follows,
  // and a 4 followed by nines still rounds down.
  const char NEXT = LAST + 1 < static_cast<long>(ALL.size()) ? ALL[static_cast<std::size_t>(LAST + 1)] : '0';
  if (NEXT >= '5') {
    long I = static_cast<long>(KEPT.size()) - 1;
    while (I >= 0 && KEPT[static_cast<std::size_t>(I)] == '9') KEPT[static_cast<std::size_t>(I--)] = '0';
    // KEPT was all nines: "999" has become "000" and gets a 1 in front. It is then one digit
    // longer, which is why the split below counts from the right end.
    if (I < 0)
      KEPT.insert(0, "1");
    else
      ++KEPT[static_cast<std::size_t>(I)];
  }
  std::string INTPART, FRACPART;
  if (P >= 0) {
    INTPART = KEPT.substr(0, KEPT.size() - static_cast<std::size_t>(P));
    // Places past the eleventh digit are shown as zeros: 1234567890.125 with D = 2 has P = 1, so
    // the fraction is the kept "1" and one added zero.
    FRACPART = KEPT.substr(KEPT.size() - static_cast<std::size_t>(P)) +
               std::string(static_cast<std::size_t>(D - P), '0');
  } else {
    INTPART = KEPT + std::string(static_cast<std::size_t>(-P), '0');
    FRACPART = std::string(static_cast<std::size_t>(D), '0');
  }
  const std::size_t NZ = INTPART.find_first_not_of('0');
  INTPART = NZ == std::string::npos ? "0" : INTPART.substr(NZ);
  return SIGN + INTPART + (D > 0 ? "." + FRACPART : "");
}

// The trimming must come before the cut. The point stops the loop from reaching the integer
// digits; if 1e300 were cut to 255 characters first, the point would be gone and its integer zeros
// would be stripped.
std::string REF_REAL_TO_STR(double X, const EXPANSION& EX, int DECIMALS) {
  std::string S = REF_FIXED(X, EX, DECIMALS);
  if (DECIMALS == FLOATING) {
    while (!S.empty() && S.back() == '0') S.pop_back();
    if (!S.empty() && S.back() == '.') S.pop_back();
  }
  if (S.size() > 255) S.resize(255);
  return S;
}

std::string SHOW(double X) {
  char BUF[64];
  // Seventeen significant digits tell neighbouring doubles apart and %a gives the exact value, so
  // a failing input can be reproduced from the message.
  std::snprintf(BUF, sizeof BUF, "%.17g (%a)", X, X);
  return BUF;
}

}   // namespace

// ---------------------------------------------------------------------------

TEST(STRNTTT5, PadcenterTable) {
  const std::string MSG69(69, 'm');
  struct CASE {
    std::string TEXT;
    int L;
    char FILL;
    std::string WANT;
  };
  // An odd spare fill goes to the right: width 8 leaves 5 around "abc", 2 before and 3 after. Text
  // that is too long loses half the excess, rounded down, on the left: "abcdef" at width 3 drops 1
  // in front and 2 behind, giving "bcd".
  const CASE CASES[] = {
      {"abc", 8, '*', "**abc***"},
      {"abc", 7, '*', "**abc**"},
      {"abcdef", 3, ' ', "bcd"},
      {"abcdef", 4, ' ', "bcde"},
      {"abcdef", 5, ' ', "abcde"},
      {"", 4, '-', "----"},
      {"abc", 0, ' ', ""},
      {"", 0, ' ', ""},
      {"abc", 3, '.', "abc"},
      {MSG69, 80, ' ', std::string(5, ' ') + MSG69 + std::string(6, ' ')},
      {std::string(300, 'x'), 255, ' ', std::string(255, 'x')},
  };
  for (const CASE& C : CASES) {
    // The cast makes the width one byte, so 255 is the widest a row can ask for.
    EXPECT_EQ(PADCENTER(C.TEXT, static_cast<uint8_t>(C.L), C.FILL), C.WANT)
        << "text '" << C.TEXT << "' width " << C.L;
  }
}

// The mode picks the left end, the right end, both ends or, with A, occurrences inside the text as
// well, in either letter case. An unknown mode must leave the text unchanged, and text made up of
// nothing but the strip character must come back empty.
TEST(STRNTTT5, StripTable) {
  struct CASE {
    char MODE;
    char C;
    std::string TEXT;
    std::string WANT;
  };
  // clang-format off
  const CASE CASES[] = {
      {'l', ' ', "  ab  ", "ab  "},   {'L', ' ', "  ab  ", "ab  "},
      {'r', ' ', "  ab  ", "  ab"},   {'R', ' ', "  ab  ", "  ab"},
      {'b', ' ', "  ab  ", "ab"},     {'B', ' ', "  ab  ", "ab"},
      {'a', 'x', "xaxxbx", "ab"},     {'A', ' ', " a b ",  "ab"},
      {'X', ' ', "  ab  ", "  ab  "},
      {'\xe9', ' ', " a ", " a "},     // only a..z fold to upper case
      {'l', '0', "000", ""},          {'R', '0', "000", ""},
      {'B', '0', "000", ""},          {'A', '0', "000", ""},
      {'L', ' ', "", ""},
      {'R', '0', "1.500", "1.5"},     {'B', '*', "a*b", "a*b"},
  };
  // clang-format on
  for (const CASE& C : CASES) {
    EXPECT_EQ(STRIP(C.MODE, C.C, C.TEXT), C.WANT) << "mode " << C.MODE << " text '" << C.TEXT << "'";
  }
}

TEST(STRNTTT5, IntToStrTable) {
  EXPECT_EQ(INT_TO_STR(0), "0");
  EXPECT_EQ(INT_TO_STR(7), "7");
  EXPECT_EQ(INT_TO_STR(-45), "-45");
  EXPECT_EQ(INT_TO_STR(1000), "1000");
  EXPECT_EQ(INT_TO_STR(2147483647), "2147483647");
  // The minimum has no positive counterpart in int32_t, so a conversion that first negates the
  // number in that type would overflow here.
  EXPECT_EQ(INT_TO_STR(std::numeric_limits<int32_t>::min()), "-2147483648");
}

// The rows pin rounding to the stored binary value, not to the literal as written, with halves
// going away from zero. They also fix the sign of results that round to zero and the limit of
// eleven significant digits, past which the fraction and then the integer part are filled with
// zeros.
TEST(STRNTTT5, RealToStrTable) {
  struct CASE {
    double X;
    int DECIMALS;
    std::string WANT;
  };
  const CASE CASES[] = {
      {123.456, 2, "123.46"},
      {0.0, 2, "0.00"},
      {0.125, 2, "0.13"},   // an exact half goes up
      {-0.125, 2, "-0.13"},
      {0.004, 2, "0.00"},
      {0.006, 2, "0.01"},
      {1.005, 2, "1.00"},   // stored just below 1.005
      {2.675, 2, "2.67"},   // stored just below 2.675
      {1.0625, 3, "1.063"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {0.49999999999999994, 0, "0"},
      {123.456, 0, "123"},
      {-1.5, 1, "-1.5"},
      {9.999, 2, "10.00"},
      {-0.001, 2, "-0.00"},
      {-0.0, 2, "0.00"},
      {-0.0, FLOATING, "0"},
      {2.5, FLOATING, "2.5"},
      {100.0, FLOATING, "100"},
      {0.0, FLOATING, "0"},
      {1.0 / 3.0, FLOATING, "0.33333333333"},
      {2.0 / 3.0, FLOATING, "0.66666666667"},
      {123.456, FLOATING, "123.456"},
      {-0.001, FLOATING, "-0.001"},
      {1e-12, FLOATING, "0"},
      {12.5, 20, "12.50000000000"},
      {12.5, 12, "12.50000000000"},
      {12.5, 254, "12.50000000000"},
      {12345678901.23, 2, "12345678901.00"},
      {1234567890.125, 2, "1234567890.10"},
      {99999999999.5, 0, "100000000000"},
      {9999999999.96, 2, "10000000000.00"},
      {123456789012345.0, 2, "123456789010000.00"},
      {123456789015000.0, 0, "123456789020000"},   // half at the 11th digit goes up
      {1e20, 0, "100000000000000000000"},
      {1.2345678901499e22, 1, "12345678901000000000000.0"},
      {1e25, 2, "10000000000000000000000000.00"},   // stored as 10000000000000000905969664
      {std::ldexp(1.0, -1074), 11, "0.00000000000"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {std::numeric_limits<double>::infinity(), 2, "Inf"},
      {-std::numeric_limits<double>::infinity(), FLOATING, "-Inf"},
  };
  for (const CASE& C : CASES) {
    EXPECT_EQ(REAL_TO_STR(C.X, static_cast<uint8_t>(C.DECIMALS)), C.WANT)
        << SHOW(C.X) << " decimals " << C.DECIMALS;
  }
}

TEST(STRNTTT5, RealToStrKeepsLongTextUpTo255) {
  // 10^25 with two decimals is 29 characters, beyond the width of 20.
  EXPECT_EQ(REAL_TO_STR(1e25, 2).size(), 29u);
  // The largest double has 309 integer digits: the text is cut to 255, and
  // with FLOATING the integer zeros stay (only fraction zeros go).
  const double BIG = std::numeric_limits<double>::max();
  const std::string S = REAL_TO_STR(BIG, 2);
  EXPECT_EQ(S.size(), 255u);
  // The twelfth significant digit is a 6, so 17976931348 rounds up to 17976931349. The last
  // character compared is the first filler zero.
  EXPECT_EQ(S.substr(0, 12), "179769313490");
  // Zeros from there to the end also show that the cut falls before the point, which would come
  // after 309 digits.
  EXPECT_EQ(S.find_first_not_of('0', 11), std::string::npos);
  EXPECT_EQ(REAL_TO_STR(1e300, FLOATING), "1" + std::string(254, '0'));
  EXPECT_EQ(FIXED_TEXT(-BIG, 0).size(), 310u);   // the whole text, sign included
}

// The width is a minimum, reached with blanks on the left. Decimals are brought into the range 0
// to 11: 40 gives eleven places, and -3 gives none, which turns 12.5 into 13.
TEST(STRNTTT5, FixedTextWidthAndDecimals) {
  struct CASE {
    double X;
    int D;
    int W;
    std::string WANT;
  };
  const CASE CASES[] = {
      {12.5, 2, 8, "   12.50"},
      {-12.5, 2, 8, "  -12.50"},
      {12.5, 2, 5, "12.50"},
      {12.5, 2, 3, "12.50"},   // never cut
      {12.5, 2, 0, "12.50"},
      {12.5, 2, -4, "12.50"},
      {12.5, 1, 10, "      12.5"},
      {12.5, 40, 0, "12.50000000000"},
      {12.5, -3, 0, "13"},
      {1234.5678, 2, 20, "             1234.57"},
      {std::numeric_limits<double>::quiet_NaN(), 2, 6, "   NaN"},
  };
  for (const CASE& C : CASES) {
    EXPECT_EQ(FIXED_TEXT(C.X, C.D, C.W), C.WANT) << SHOW(C.X) << " d " << C.D << " w " << C.W;
  }
  EXPECT_EQ(FIXED_TEXT(0.125, 2), "0.13");   // width defaults to none
}

// Compares the module with the reference on many doubles of every kind and
// every decimals value.
TEST(STRNTTT5, FixedTextMatchesTheExactReference) {
  // The fixed seed repeats the same values from run to run, so a failure can be reproduced.
  std::mt19937_64 RNG(20240611);
  std::uniform_real_distribution<double> UNIT(0.0, 1.0);
  // clang-format off
  std::vector<double> VALUES = {
      0.125, 2.5, 1.0625, 0.5, 1.5, 0.05, 0.005, 1.005, 4.35, 0.045, 99.995, 999999.995,
      1e10, 1e11, 1e12, 99999999999.5, 9.5e10,
      std::ldexp(1.0, -1074), std::ldexp(1.0, -1022),
      4503599627370495.5, 9007199254740993.0,
      1e22, 9.999999999999999e21, 1e23,
      std::numeric_limits<double>::max()};
  // clang-format on
  // Money: whole cents up to 10^8.
  for (int I = 0; I < 4000; ++I) VALUES.push_back(static_cast<double>(RNG() % 10000000001ULL) / 100.0);
  // Exact halves at some decimal place: n / 2^t is a tie when rounded to t - 1 decimals.
  for (int I = 0; I < 4000; ++I) {
    // An odd N over 2^T has exactly T decimals and ends in 5: N = 5 with T = 3 is 0.625, a tie at
    // two decimals.
    const int T = 1 + static_cast<int>(RNG() % 14);
    // Shifting by 20 to 59 leaves between 44 and 5 random bits, which spreads the magnitudes and
    // still converts to double exactly.
    const uint64_t N = RNG() >> (20 + RNG() % 40);
    VALUES.push_back(std::ldexp(static_cast<double>(N), -T));
  }
  // Near decimal ties: (k + 1/2) / 10^d as computed, and its neighbours.
  for (int I = 0; I < 2000; ++I) {
    const int D = static_cast<int>(RNG() % 12);
    const double K = static_cast<double>(RNG() % 100000000ULL);
    const double V = (K + 0.5) / std::pow(10.0, D);
    VALUES.push_back(V);
    VALUES.push_back(std::nextafter(V, 0.0));
    VALUES.push_back(std::nextafter(V, 1e300));
  }
  // Large values where the 11-digit rule applies, and x.5 halves in that range.
  for (int I = 0; I < 3000; ++I) VALUES.push_back(std::pow(10.0, 10.0 + 10.0 * UNIT(RNG)));
  for (int I = 0; I < 1000; ++I) {
    // Staying below 10^15, and so below 2^50, leaves room for the half: K + 0.5 is exact.
    const double K = static_cast<double>(RNG() % 1000000000000000ULL);
    VALUES.push_back(K + 0.5);
    VALUES.push_back(std::floor(K / 10) * 10 + 5);   // a half at the units, tie at the 11th digit
  }
  // Any finite bit pattern.
  for (int I = 0; I < 1500; ++I) {
    double V;
    do {
      // The sign bit is cleared because the loop below tries both signs anyway. Infinities and
      // NaNs are drawn again, as EXPAND needs a finite value.
      const uint64_t BITS = RNG() & ~(1ULL << 63);
      std::memcpy(&V, &BITS, sizeof V);
    } while (!std::isfinite(V));
    VALUES.push_back(V);
  }
  // Small values of every scale.
  for (int I = 0; I < 1500; ++I) VALUES.push_back(std::pow(10.0, -14.0 + 14.0 * UNIT(RNG)));

  int FAILURES = 0;
  // The limit of 20 is tested between values, so one value can push the count past it before the
  // loop stops.
  for (std::size_t I = 0, N = VALUES.size(); I < N && FAILURES < 20; ++I) {
    for (const double X : {VALUES[I], -VALUES[I]}) {
      const EXPANSION EX = EXPAND(std::fabs(X));
      for (int D = 0; D <= 11; ++D) {
        const std::string WANT = REF_FIXED(X, EX, D);
        const std::string GOT = FIXED_TEXT(X, D);
        if (GOT != WANT) {
          ADD_FAILURE() << SHOW(X) << " d " << D << ": got " << GOT << " want " << WANT;
          ++FAILURES;
        }
        const std::string GOT_REAL = REAL_TO_STR(X, static_cast<uint8_t>(D));
        if (GOT_REAL != REF_REAL_TO_STR(X, EX, D)) {
          ADD_FAILURE() << SHOW(X) << " REAL_TO_STR d " << D << ": got " << GOT_REAL;
          ++FAILURES;
        }
      }
      const std::string GOT_FLOAT = REAL_TO_STR(X, FLOATING);
      const std::string WANT_FLOAT = REF_REAL_TO_STR(X, EX, FLOATING);
      if (GOT_FLOAT != WANT_FLOAT) {
        ADD_FAILURE() << SHOW(X) << " FLOATING: got " << GOT_FLOAT << " want " << WANT_FLOAT;
        ++FAILURES;
      }
      const std::string PADDED = FIXED_TEXT(X, 2, 20);
      const std::string BARE = REF_FIXED(X, EX, 2);
      const std::string WANT_PADDED = BARE.size() < 20 ? std::string(20 - BARE.size(), ' ') + BARE : BARE;
      if (PADDED != WANT_PADDED) {
        ADD_FAILURE() << SHOW(X) << " width 20: got '" << PADDED << "'";
        ++FAILURES;
      }
    }
  }
  EXPECT_EQ(FAILURES, 0);
}

TEST(STRNTTT5, TheReferenceExpandsExactly) {
  // The reference's expansion is exact: spot values with known digits.
  const auto FRAC_OF = [](double A) {
    // EXPAND leaves zeros at the end when M has low zero bits: 0.125 comes back with 55 fraction
    // digits, of which "125" remains here.
    std::string F = EXPAND(A).FRAC;
    while (!F.empty() && F.back() == '0') F.pop_back();
    return F;
  };
  EXPECT_EQ(FRAC_OF(0.1), "1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(FRAC_OF(0.125), "125");
  EXPECT_EQ(EXPAND(1e23).INT, "99999999999999991611392");
  EXPECT_EQ(EXPAND(1e23).FRAC.find_first_not_of('0'), std::string::npos);
  EXPECT_EQ(FRAC_OF(std::ldexp(1.0, -1074)).size(), 1074u);
  // From 5^4 on, the last four digits repeat in a cycle of four powers. 1074 leaves remainder 2,
  // as 6 does, and 5^6 is 15625.
  EXPECT_EQ(FRAC_OF(std::ldexp(1.0, -1074)).substr(1070), "5625");
}

TEST(STRNTTT5, StartUpDoesNothing) {
  // The other tests here run without this call, so the formatting must work both before and after
  // it.
  START_UP();
  EXPECT_EQ(REAL_TO_STR(0.5, 1), "0.5");
}
