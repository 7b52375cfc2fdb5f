// The pay calculator: the main program, its screens and main loop, the pay
// questions, the pay rule and the report.
#pragma once
#include <cstdint>

namespace PAY {

// Pay figures of the current pass. Money and hours are never rounded while
// computing; only the report rounds them when it shows them.
extern int16_t PAYWEEK;    // length of the pay period in weeks, 1 or 2
extern bool TOTHOURS;      // the period is two weeks
extern double WAGE;        // hourly rate
extern double HOURS;       // hours worked in the whole period
extern double OTPAY;       // overtime rate per hour (0 without overtime)
extern double OTHOURS;     // overtime hours, never negative
extern double OTPAY1;      // money earned for overtime
extern double PAY;         // normal (non-overtime) wages
extern double TOTALWAGE;   // PAY + OTPAY1

// Flow flags.
extern bool DONE;   // leave the main loop
extern bool OK;     // answer of the continue prompt

// Colours and layout.
constexpr uint8_t TXT = 15;   // white text
constexpr uint8_t BK1 = 1;    // on blue
constexpr uint8_t E = 10;     // splash window's left column
constexpr uint8_t EE = 8;     // ... and top row
constexpr uint8_t ZZ1 = 28;   // column of the first title letter
constexpr uint8_t ZZ2 = 10;   // ... and its row
constexpr uint8_t XX = 15;    // column where the report's lines start
constexpr uint8_t YY = 7;     // row of the report's first line

// Overtime starts above 40 hours in a one-week period and above 80 in a
// two-week one, counted on the period's total; it is paid at 1.5 times WAGE.
void COMPUTE_PAY();

void GET_INFO();
void REPORT();
void OPEN();
void END_MENU();
void CLOSE();

// The whole program: start-up, screens, main loop, closing; ends the process.
[[noreturn]] void MAIN();

}   // namespace PAY
