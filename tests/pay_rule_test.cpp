// The pay rule: overtime above 40 hours a week, counted on the period's total.
#include <gtest/gtest.h>

#include "app/pay.h"

namespace {

struct CASE {
  bool TWO_WEEKS;
  double WAGE, HOURS;
  double OTPAY, OTHOURS, OTPAY1, PAY;
};

void RUN_RULE(const CASE& C) {
  PAY::TOTHOURS = C.TWO_WEEKS;
  PAY::WAGE = C.WAGE;
  PAY::HOURS = C.HOURS;
  PAY::OTPAY = PAY::OTHOURS = PAY::OTPAY1 = PAY::PAY = -99;   // every output is written
  PAY::COMPUTE_PAY();
}

TEST(PayRule, WorkedValues) {
  const CASE CASES[] = {
      {false, 10.00, 45, 15.00, 5, 75.00, 400.00},
      {false, 10.00, 40, 0, 0, 0, 400.00},
      {false, 10.00, 30, 0, 0, 0, 300.00},
      {true, 12.50, 90, 18.75, 10, 187.50, 1000.00},
      {true, 12.50, 60, 0, 0, 0, 750.00},
      {false, 0, 50, 0, 10, 0, 0},
      {true, 10, 80, 0, 0, 0, 800},   // exactly at the two-week threshold
      {true, 10, 79.5, 0, 0, 0, 795},
      {true, 10, 80.5, 15, 0.5, 7.5, 800},
      {false, 10, 50, 15, 10, 150, 400},   // 50 hours in one week is overtime...
      {true, 10, 50, 0, 0, 0, 500},        // ... but not in a two-week period
  };
  for (const CASE& C : CASES) {
    RUN_RULE(C);
    SCOPED_TRACE(::testing::Message()
                 << (C.TWO_WEEKS ? "2 weeks " : "1 week ") << C.WAGE << " x " << C.HOURS);
    EXPECT_DOUBLE_EQ(PAY::OTPAY, C.OTPAY);
    EXPECT_DOUBLE_EQ(PAY::OTHOURS, C.OTHOURS);
    EXPECT_DOUBLE_EQ(PAY::OTPAY1, C.OTPAY1);
    EXPECT_DOUBLE_EQ(PAY::PAY, C.PAY);
  }
}

TEST(PayRule, NoFigureOfAnEarlierPassSurvives) {
  RUN_RULE({false, 10, 45, 0, 0, 0, 0});
  RUN_RULE({false, 10, 30, 0, 0, 0, 0});
  EXPECT_EQ(PAY::OTPAY, 0);
  EXPECT_EQ(PAY::OTPAY1, 0);
  EXPECT_EQ(PAY::OTHOURS, 0);
}

TEST(PayRule, LargestInputsAreNotRounded) {
  RUN_RULE({false, 99999999, 335.99, 0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(PAY::OTPAY1, 99999999 * 1.5 * (335.99 - 40));
  EXPECT_NEAR(PAY::OTPAY1 + PAY::PAY, 4.8e10, 0.1e10);
}

}   // namespace
