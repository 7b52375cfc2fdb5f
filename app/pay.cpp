/*
 * Runs an interactive wage calculation as a loop of full-screen pages. After two splash screens,
 * each pass of MAIN's loop asks for the period, rate and hours, works out the pay, shows it and
 * asks whether to go on. The steps pass their data only through the namespace's globals, so
 * GET_INFO, COMPUTE_PAY and REPORT must run in that order.
 */
#include "app/pay.h"

#include <string>

#include "app/prsspace.h"
#include "app/tamberly.h"
#include "console/console.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/readttt5.h"
#include "ui/strnttt5.h"
#include "ui/ttt5.h"
#include "ui/winttt5.h"

namespace PAY {

int16_t PAYWEEK = 0;
bool TOTHOURS = false;
double WAGE = 0;
double HOURS = 0;
double OTPAY = 0;
double OTHOURS = 0;
double OTPAY1 = 0;
double PAY = 0;
double TOTALWAGE = 0;

bool DONE = false;
bool OK = false;

void COMPUTE_PAY() {
  // For example, 45 hours at 10.00 in a one-week period give 5 overtime hours at 15.00, so OTPAY1
  // is 75 and PAY 400; in a two-week period the same hours stay under T and PAY is 450.
  const double T = TOTHOURS ? 80 : 40;
  OTPAY = WAGE * 1.5;
  OTHOURS = HOURS - T;
  if (OTHOURS < 0) OTHOURS = 0;
  // Both figures are cleared because they outlive a pass: REPORT picks a line by OTPAY and adds
  // OTPAY1 to the total even without overtime.
  if (OTHOURS == 0) {
    OTPAY = 0;
    OTPAY1 = 0;
  } else {
    OTPAY1 = OTPAY * OTHOURS;
    if (OTPAY1 < 0) OTPAY1 = 0;
  }
  // Hours beyond T are left out here, as OTPAY1 already pays them at the full overtime rate.
  PAY = WAGE * (HOURS < T ? HOURS : T);
}

void GET_INFO() {
  do {
    console::CLRSCR();
    PAYWEEK = 0;
    FASTTTT5::WRITECENTER(12, TXT, BK1, "How often do you get paid?  1 Week or 2 Weeks? ");
    READTTT5::READ_INT(33, 15, 11, "", 1, PAYWEEK, 0, 0);
  } while (PAYWEEK <= 0 || PAYWEEK >= 3);
  // Set on every pass, so a one-week answer after a two-week one brings the threshold back to 40.
  TOTHOURS = PAYWEEK == 2;

  console::CLRSCR();
  WAGE = 0;
  FASTTTT5::WRITECENTER(12, TXT, BK1, "What is your Hourly Pay Rate? ");
  READTTT5::READ_REAL(33, 15, 11, "", 1, WAGE, 0, 0);

  console::CLRSCR();
  // Only hours strictly between 0 and 336 end this loop; the negated test would also repeat for a
  // NaN, which fails both comparisons.
  do {
    // Asked again in place, without clearing, until the hours are sensible.
    FASTTTT5::WRITECENTER(12, TXT, BK1, "How many hours did you work? ");
    FASTTTT5::WRITECENTER(13, TXT, BK1, "(total hours if paid every 2 weeks)");
    HOURS = 0;
    READTTT5::READ_REAL(33, 16, 11, "", 1, HOURS, 0, 0);
  } while (!(HOURS > 0 && HOURS < 336));
  PRSSPACE::PRESSSPACE();
}

namespace {

// A report figure: its fixed-decimal text right-justified in WIDTH, never cut.
std::string FIGURE(double X, int WIDTH) { return STRNTTT5::FIXED_TEXT(X, 2, WIDTH); }

void REPORT_LINE(uint8_t COL, uint8_t ROW, const std::string& TEXT) {
  WINTTT5::GOTOXY(COL, ROW);
  console::WRITELN(TEXT);
}

}   // namespace

void REPORT() {
  console::CLRSCR();
  WINTTT5::MKWIN(10, 5, 70, 19, TXT, BK1, 7);
  REPORT_LINE(
      XX, YY,
      "You worked a Total of " + FIGURE(HOURS, 3) + " hours in " + STRNTTT5::INT_TO_STR(PAYWEEK) + " weeks");
  REPORT_LINE(XX, YY + 1, "You make " + FIGURE(WAGE, 5) + " an hour. ");
  REPORT_LINE(XX, YY + 2,
              OTHOURS > 0 ? "You had " + FIGURE(OTHOURS, 5) + " hours overtime." : "You had no overtime. ");
  REPORT_LINE(XX, YY + 3,
              OTHOURS > 0 ? "You make " + FIGURE(OTPAY, 6) + " an hour in overtime pay. "
                          : "Sorry, no OT Pay this check!! ");
  // The overtime rate decides this line, not the hours: overtime at a rate
  // of 0 earns nothing.
  REPORT_LINE(XX, YY + 4,
              OTPAY > 0 ? "You made " + FIGURE(OTPAY1, 6) + " in overtime pay this period."
                        : "I hate missing out on that OT Pay!!");
  REPORT_LINE(XX, YY + 5, "You made in normal wages " + FIGURE(PAY, 8) + " this period. ");
  for (int I = 0; I < 3; ++I) console::WRITELN();
  // The total is formed here and not in COMPUTE_PAY, so TOTALWAGE is stale until the report has
  // run.
  TOTALWAGE = PAY + OTPAY1;
  REPORT_LINE(13, 16, " And your total earnings this pay period are " + FIGURE(TOTALWAGE, 8));
  PRSSPACE::PRESSSPACE();
}

void OPEN() {
  console::CLRSCR();
  WINTTT5::MKWIN(10, 8, 70, 15, TXT, BK1, 7);
  // "NUMA GRISTOLE", a letter every other column, the colours cycling.
  static const char TITLE[] = "NUMAGRISTOLE";
  static const uint8_t CYCLE[] = {15, 4, 2, 3, 14, 12, 10};
  for (int I = 0; I < 12; ++I) {
    // The extra 2 from the fifth letter on makes the gap between the words: NUMA takes columns 28
    // to 34, GRISTOLE 38 to 52.
    const int COL = ZZ1 + 2 * I + (I >= 4 ? 2 : 0);
    FASTTTT5::WRITEAT(uint8_t(COL), ZZ2, CYCLE[I % 7], BK1, std::string(1, TITLE[I]));
  }
  FASTTTT5::WRITECENTER(12, TXT, BK1, "For the working stiff to see what will this check be??");
  FASTTTT5::WRITECENTER(24, TXT, BK1, "A paycheck calculator for everyone paid by the hour");
  FASTTTT5::WRITECENTER(22, TXT, BK1, "Type your rate and hours to see your pay");
  KEYTTT5::DELAYKEY(10000);
}

void END_MENU() {
  console::CLRSCR();
  OK = true;
  FASTTTT5::WRITECENTER(5, 1, 3, "Do You wish to Continue??");
  READTTT5::READ_YN(38, 8, "", 2, OK);
  // DONE is only ever set here; MAIN clears it before the loop.
  if (!OK) DONE = true;
}

void CLOSE() {
  WINTTT5::OFFCURSOR();
  console::CLRSCR();
  WINTTT5::MKWIN(5, 5, 75, 19, TXT, BK1, 7);
  static const char* const FAREWELL[] = {
      "Thank you for checking your paycheck with us.",
      "Nothing you typed was kept: the figures are gone.",
      "Overtime counts above 40 hours in a one-week period",
      "and above 80 hours in a two-week period.",
      "Your employer's payslip is the final word.",
      "Goodbye, and enjoy your pay!",
  };
  for (int I = 0; I < 6; ++I) FASTTTT5::WRITECENTER(uint8_t(10 + I), TXT, BK1, FAREWELL[I]);
  console::DELAY(5000);
  FASTTTT5::WRITECENTER(18, 1, 3, "Live Long And Prosper");
  console::DELAY(5000);
}

void MAIN() {
  TTT5::START_UP();
  WINTTT5::OFFCURSOR();
  console::CLRSCR();   // still in the colours the console started with
  TOTHOURS = false;
  DONE = false;
  console::TEXTBACKGROUND(BK1);
  console::TEXTCOLOR(TXT);
  TAMBERLY::TAMBERLYN_OPENING_SCREEN();
  OPEN();
  do {
    GET_INFO();
    COMPUTE_PAY();
    REPORT();
    END_MENU();
  } while (!DONE);
  CLOSE();
  console::CLRSCR();
  WINTTT5::ONCURSOR();
  // MAIN is declared noreturn, so this call must end the process; the cursor has to be restored
  // before it.
  console::HALT(0);
}

}   // namespace PAY
