// The library's own exact number conversions against the platform's: the
// same double from the same decimal, bit for bit, and the same digits from
// the same whole double, over edge cases (halfway points, the subnormals,
// the largest double and just past it) and many random ones. The platform's
// are the C++ library's std::from_chars and std::to_chars; the web build's
// C++ library has neither, which is why the library has its own, and
// there the C library's strtod and printf, both exact, stand in.
#include "ui/decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// What the platform makes of WHOLE.FRACTION, and whether it took it: not
// when it is too large for a double, or not zero but rounds to zero.
bool LIBRARY_READ(const std::string& WHOLE, const std::string& FRACTION, double& V) {
  const std::string T = (WHOLE.empty() ? "0" : WHOLE) + "." + (FRACTION.empty() ? "0" : FRACTION);
#if defined(__cpp_lib_to_chars)
  const auto R = std::from_chars(T.data(), T.data() + T.size(), V, std::chars_format::fixed);
  return R.ec == std::errc() && R.ptr == T.data() + T.size();
#else
  char* END = nullptr;
  V = std::strtod(T.c_str(), &END);
  const bool ZERO = T.find_first_not_of("0.") == std::string::npos;
  return END == T.c_str() + T.size() && !std::isinf(V) && (V != 0 || ZERO);
#endif
}

// The platform's digits of the whole X into OUT; their count.
int LIBRARY_WHOLE_DIGITS(double X, char* OUT, size_t SIZE) {
#if defined(__cpp_lib_to_chars)
  return int(std::to_chars(OUT, OUT + SIZE, X, std::chars_format::fixed, 0).ptr - OUT);
#else
  return std::snprintf(OUT, SIZE, "%.0f", X);
#endif
}

void EXPECT_SAME_READ(const std::string& WHOLE, const std::string& FRACTION) {
  double WANT = 0, GOT = 0;
  const bool OK = LIBRARY_READ(WHOLE, FRACTION, WANT);
  ASSERT_EQ(DECIMAL::READ(WHOLE.data(), WHOLE.size(), FRACTION.data(), FRACTION.size(), GOT), OK)
      << WHOLE << "." << FRACTION;
  if (OK) {
    EXPECT_EQ(DECIMAL::BITS_OF(GOT), DECIMAL::BITS_OF(WANT)) << WHOLE << "." << FRACTION;
  }
}

TEST(DecimalRead, EdgeCasesAsThePlatformReadsThem) {
  const std::string ZEROS_323(323, '0');
  const struct {
    std::string WHOLE, FRACTION;
  } CASES[] = {
      {"", ""},
      {"0", "000"},
      {"", "1"},
      {"9007199254740993", ""},   // 2^53 + 1: a tie, to the even neighbour
      {"9007199254740995", ""},
      {"1", "00000000000000011102230246251565404236316680908203125"},   // 1 + half an ulp
      {"1", "00000000000000011102230246251565404236316680908203126"},
      // clang-format off
      // the largest double
      {"17976931348623157081452742373170435679807056752584499659891747680315726078002853"
       "87605895586327668781715404589535143824642343213268894641827684675467035375169860"
       "49910576551282076245490090389328944075868508455133942304583236903222948165808559"
       "332123348274797826204144723168738177180919299881250404026184124858368",
       ""},
      // halfway past it: too large
      {"17976931348623158079372897140530341507993413271003782693617377898044496829276475"
       "09466490179775872070963302864166928879109465555478519404026306574886715058206819"
       "08902000708383676273854845817711531764475730270069855571366959622842914819860834"
       "936475292719074168444365510704342711559699508093042880177904174497792",
       ""},
      {"", ZEROS_323 + "494065645841246544"},              // the smallest subnormal
      {"", ZEROS_323 + "247032822920623272"},              // just below half of it: nothing left
      {"", std::string(329, '0') + "22250738585072014"},   // the smallest normal
      // clang-format on
  };
  for (const auto& C : CASES) EXPECT_SAME_READ(C.WHOLE, C.FRACTION);
}

TEST(DecimalRead, RandomDecimalsAsThePlatformReadsThem) {
  std::mt19937_64 R(22);
  for (int I = 0; I < 20000; ++I) {
    std::string WHOLE, FRACTION;
    const int WN = int(R() % (I % 5 == 0 ? 320 : 25)), FN = int(R() % 25);
    if (I % 7 == 0) FRACTION.assign(300 + R() % 40, '0');
    for (int K = 0; K < WN; ++K) WHOLE += char('0' + R() % 10);
    for (int K = 0; K < FN; ++K) FRACTION += char('0' + R() % 10);
    EXPECT_SAME_READ(WHOLE, FRACTION);
  }
}

TEST(DecimalWholeDigits, AsThePlatformWritesThem) {
  std::mt19937_64 R(22);
  const uint64_t LOW = DECIMAL::BITS_OF(1e22), HIGH = DECIMAL::BITS_OF(1.7976931348623157e308);
  for (int I = 0; I < 20000; ++I) {
    const uint64_t BITS = I == 0 ? LOW : I == 1 ? HIGH : LOW + R() % (HIGH - LOW);
    double X;
    std::memcpy(&X, &BITS, sizeof X);
    char WANT[330], GOT[330];
    const int WANT_N = LIBRARY_WHOLE_DIGITS(X, WANT, sizeof WANT);
    const int N = DECIMAL::WHOLE_DIGITS(X, GOT);
    ASSERT_EQ(std::string(GOT, size_t(N)), std::string(WANT, size_t(WANT_N))) << X;
  }
}

}   // namespace
