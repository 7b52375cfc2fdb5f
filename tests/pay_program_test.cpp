// Whole runs of the program on the scripted console with the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/pay.h"
#include "tests/harness.h"

namespace {

// A text-mode attribute holds the background in the high four bits and the foreground in the low
// four, so 0x1F is background 1 with foreground 15.
constexpr uint8_t WHITE_ON_BLUE = 0x1F;
constexpr uint8_t BLUE_ON_CYAN = 0x31;

// Gives script::RUN a plain function to call, so each run enters the program at its own entry
// point.
void PROGRAM() { PAY::MAIN(); }

// A fresh machine, then the keys that pass the splash and the title.
void START(bool MOUSE = false) {
  // The adapter kind is a global, so it is set again for every run and no test depends on the
  // order in which tests execute.
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET(MOUSE);
  // One key per opening screen. Both are used up there, so whatever a test queues next goes to the
  // pay period field.
  script::TYPE("xx");
}

// One pass of questions with the given answers, the report, and the answer
// to the continue prompt. Each screen is recorded under LABEL + its name.
void PASS(const std::string& PERIOD, const std::string& RATE, const std::string& HOURS,
          const std::string& AGAIN, const std::string& LABEL = "") {
  // PASS only queues input; nothing is played until RUN is called. Several passes can therefore be
  // queued one after another, and snapshots take their place among the keys.
  script::TYPE(PERIOD + "\r");
  script::TYPE(RATE + "\r");
  script::TYPE(HOURS + "\r");
  // Placed after Enter and before the space, so the shot catches the answered hours screen while
  // it waits in its pause.
  script::SNAPSHOT(LABEL + "hours");
  script::TYPE(" ");
  script::SNAPSHOT(LABEL + "report");
  script::TYPE(" ");
  script::SNAPSHOT(LABEL + "continue");
  // No Enter follows, because the continue prompt acts on a single key. An added "\r" would remain
  // as input for the next pass.
  script::TYPE(AGAIN);
}

script::RESULT RUN() { return script::RUN(PROGRAM); }

// The report's rows 7 to 12 and 16 as the program wrote them.
struct REPORT_ROWS {
  // Rows 7 to 12 are compared from column 15, row 16 from column 13. Spaces inside and at the ends
  // of these strings are part of the expected output.
  const char* ROW7;
  const char* ROW8;
  const char* ROW9;
  const char* ROW10;
  const char* ROW11;
  const char* ROW12;
  const char* ROW16;
};

void EXPECT_REPORT(const script::SCREEN* S, const REPORT_ROWS& W) {
  // An ASSERT in a helper returns from the helper only; the calling test goes on after it.
  ASSERT_NE(S, nullptr);
  const char* ROWS[] = {W.ROW7, W.ROW8, W.ROW9, W.ROW10, W.ROW11, W.ROW12};
  for (int I = 0; I < 6; ++I) {
    const std::string WANT = ROWS[I];
    // Reads one cell more than the expected text and wants a blank there, so a longer line or a
    // leftover digit fails. "You had no overtime. " has 21 characters, so 22 cells are read.
    EXPECT_EQ(S->TEXT(15, 7 + I, int(WANT.size()) + 1), WANT + " ") << "row " << 7 + I;
    // ASSERT rather than EXPECT, so a wrongly coloured row is reported once and not once per cell.
    for (int C = 15; C < 15 + int(WANT.size()); ++C) ASSERT_EQ(S->ATTRIBUTE(C, 7 + I), WHITE_ON_BLUE);
  }
  // Columns 11 to 69 are the 59 cells between the frame's sides at 10 and 70. The rows between the
  // figures and the total must be blank across that width.
  for (int R = 13; R <= 15; ++R) EXPECT_EQ(S->TEXT(11, R, 59), std::string(59, ' ')) << "row " << R;
  const std::string TOTAL = W.ROW16;
  EXPECT_EQ(S->TEXT(13, 16, int(TOTAL.size())), TOTAL);
  // The total's text starts with a space at column 13, so its first letter stands at 14. This
  // checks the two cells between the frame and that text.
  EXPECT_EQ(S->TEXT(11, 16, 2), "  ");
  EXPECT_EQ(S->TEXT(28, 23, 28), "Press Space Bar to Continue ");
}

TEST(PayProgram, OneWeekWithOvertimeShowsTheReportCellForCell) {
  START();
  // 45 hours are 5 above the 40 of one week. 5 x (10 x 1.5) = 75.00 overtime and 40 x 10 = 400.00
  // normal wages give 475.00.
  PASS("1", "10", "45", "n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* S = R.SHOT("report");
  EXPECT_REPORT(
      S, {"You worked a Total of 45.00 hours in 1 weeks", "You make 10.00 an hour. ",
          "You had  5.00 hours overtime.", "You make  15.00 an hour in overtime pay. ",
          "You made  75.00 in overtime pay this period.", "You made in normal wages   400.00 this period. ",
          " And your total earnings this pay period are   475.00"});
  // The report window: double frame over columns 10-70, rows 5-19, with its shadow.
  EXPECT_EQ(S->CODE(10, 5), 0xC9);
  EXPECT_EQ(S->CODE(70, 19), 0xBC);
  EXPECT_EQ(S->ATTRIBUTE(10, 5), WHITE_ON_BLUE);
  // The shadow lies one column left of and one row below the frame, drawn as full blocks in black
  // on black.
  EXPECT_EQ(S->CODE(9, 20), 0xDB);
  EXPECT_EQ(S->ATTRIBUTE(9, 20), 0x00);
  EXPECT_EQ(S->ATTRIBUTE(28, 23), 0x4E);
  EXPECT_TRUE(S->CURSOR_HIDDEN());
}

TEST(PayProgram, ReportVariants) {
  // The cases cover no overtime, two weeks, a zero rate, the largest figures and rounding. With
  // rate 0, 50 hours still show 10.00 overtime hours, but the pay row changes to the "missing out"
  // text because the overtime pay is zero.
  struct CASE {
    const char *PERIOD, *RATE, *HOURS;
    // Figures are padded to a minimum width and push the text right when they outgrow it. In the
    // last case 40.125 hours give 0.125 x 15 = 1.875, shown as 1.88, and the total 401.875 is
    // shown as 401.88: halves round up.
    REPORT_ROWS WANT;
  } CASES[] = {
      // clang-format off
      {"1", "10", "30",
       {"You worked a Total of 30.00 hours in 1 weeks",
        "You make 10.00 an hour. ",
        "You had no overtime. ",
        "Sorry, no OT Pay this check!! ",
        "I hate missing out on that OT Pay!!",
        "You made in normal wages   300.00 this period. ",
        " And your total earnings this pay period are   300.00"}},
      {"2", "12.5", "90",
       {"You worked a Total of 90.00 hours in 2 weeks",
        "You make 12.50 an hour. ",
        "You had 10.00 hours overtime.",
        "You make  18.75 an hour in overtime pay. ",
        "You made 187.50 in overtime pay this period.",
        "You made in normal wages  1000.00 this period. ",
        " And your total earnings this pay period are  1187.50"}},
      {"1", "0", "50",
       {"You worked a Total of 50.00 hours in 1 weeks",
        "You make  0.00 an hour. ",
        "You had 10.00 hours overtime.",
        "You make   0.00 an hour in overtime pay. ",
        "I hate missing out on that OT Pay!!",
        "You made in normal wages     0.00 this period. ",
        " And your total earnings this pay period are     0.00"}},
      {"1", "99999999", "335.99",
       {"You worked a Total of 335.99 hours in 1 weeks",
        "You make 99999999.00 an hour. ",
        "You had 295.99 hours overtime.",
        "You make 149999998.50 an hour in overtime pay. ",
        "You made 44398499556.00 in overtime pay this period.",
        "You made in normal wages 3999999960.00 this period. ",
        " And your total earnings this pay period are 48398499516.00"}},
      {"1", "10", "40.125",
       {"You worked a Total of 40.13 hours in 1 weeks",
        "You make 10.00 an hour. ",
        "You had  0.13 hours overtime.",
        "You make  15.00 an hour in overtime pay. ",
        "You made   1.88 in overtime pay this period.",
        "You made in normal wages   400.00 this period. ",
        " And your total earnings this pay period are   401.88"}},
      // clang-format on
  };
  for (const CASE& C : CASES) {
    // Adds the three typed answers to any failure below, since the cases share the same
    // assertions.
    SCOPED_TRACE(std::string(C.PERIOD) + " " + C.RATE + " " + C.HOURS);
    START();
    PASS(C.PERIOD, C.RATE, C.HOURS, "n");
    const script::RESULT R = RUN();
    ASSERT_EQ(R.EXIT_CODE, 0);
    EXPECT_REPORT(R.SHOT("report"), C.WANT);
  }
}

TEST(PayProgram, QuestionScreens) {
  START();
  // Each snapshot stands before the answer to its question, so it shows the screen with the field
  // still untouched.
  script::SNAPSHOT("period");
  script::TYPE("1\r");
  script::SNAPSHOT("rate");
  script::TYPE("10\r");
  script::SNAPSHOT("hours-asked");
  script::TYPE("45\r");
  script::SNAPSHOT("hours");
  // One space for the pause after the hours, one for the pause after the report, then the answer
  // to the continue prompt.
  script::TYPE("  n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);

  const script::SCREEN* P = R.SHOT("period");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->TEXT(17, 12, 47), "How often do you get paid?  1 Week or 2 Weeks? ");
  EXPECT_EQ(P->ATTRIBUTE(17, 12), WHITE_ON_BLUE);
  EXPECT_EQ(P->CODE(33, 14), 0xDA);   // single-line box over columns 33-45, rows 14-16
  EXPECT_EQ(P->CODE(45, 16), 0xD9);
  EXPECT_EQ(P->ATTRIBUTE(33, 14), 0x0F);
  EXPECT_EQ(P->TEXT(34, 15, 11), std::string(11, '\xFA'));   // an empty field of dots
  EXPECT_EQ(P->ATTRIBUTE(34, 15), 0x70);
  // The cursor waits on the field's first cell, just right of the box's side at column 33, and is
  // visible because the field is being edited.
  EXPECT_EQ(P->CURSOR_COL, 34);
  EXPECT_EQ(P->CURSOR_ROW, 15);
  EXPECT_FALSE(P->CURSOR_HIDDEN());
  EXPECT_EQ(P->TEXT(1, 1, 10), std::string(10, ' '));
  EXPECT_EQ(P->ATTRIBUTE(1, 1), WHITE_ON_BLUE);

  const script::SCREEN* W = R.SHOT("rate");
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->TEXT(25, 12, 30), "What is your Hourly Pay Rate? ");
  EXPECT_EQ(W->TEXT(34, 15, 11), std::string(11, '\xFA'));
  // The rate question starts at column 25 and cannot cover columns 17 to 24 itself, so text left
  // there would show a missing clear.
  EXPECT_EQ(W->TEXT(17, 12, 8), "        ");   // the period question was cleared

  const script::SCREEN* H = R.SHOT("hours-asked");
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->TEXT(26, 12, 29), "How many hours did you work? ");
  // This question takes a second line on row 13, so its box and field sit one row lower than on
  // the two screens before.
  EXPECT_EQ(H->TEXT(23, 13, 35), "(total hours if paid every 2 weeks)");
  EXPECT_EQ(H->CODE(33, 15), 0xDA);
  EXPECT_EQ(H->TEXT(34, 16, 11), std::string(11, '\xFA'));

  const script::SCREEN* D = R.SHOT("hours");
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->TEXT(34, 16, 11), "45" + std::string(9, '\xFA'));   // the field shows what was typed
  EXPECT_EQ(D->TEXT(28, 23, 28), "Press Space Bar to Continue ");
  EXPECT_EQ(D->ATTRIBUTE(28, 23), 0x4E);
  EXPECT_TRUE(D->CURSOR_HIDDEN());
}

TEST(PayProgram, RefusedPeriodsAskAgainOnAClearedScreen) {
  START();
  script::TYPE("3\r");
  script::SNAPSHOT("after 3");
  // A zero, then Enter on an empty field. With the Esc and the 12 that follow, none of these is
  // taken as a period, and the question comes back each time.
  script::TYPE("0\r\r");
  script::KEY(27, 1);
  script::TYPE("12\r");
  script::SNAPSHOT("after 12");
  PASS("2", "10", "100", "n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  for (const char* L : {"after 3", "after 12"}) {
    const script::SCREEN* S = R.SHOT(L);
    ASSERT_NE(S, nullptr) << L;
    EXPECT_EQ(S->TEXT(17, 12, 10), "How often ") << L;
    EXPECT_EQ(S->TEXT(34, 15, 11), std::string(11, '\xFA')) << L;   // empty again
  }
  // The expected text stops one character short of the full line, so the final "s" is not
  // compared.
  EXPECT_EQ(R.SHOT("report")->TEXT(15, 7, 44), "You worked a Total of 100.00 hours in 2 week");
}

TEST(PayProgram, RefusedHoursAskAgainWithoutClearing) {
  START();
  script::TYPE("1\r10\r");
  // The period is one week, yet the limit on hours is the same as for two: 336 is refused here and
  // 335.99 is accepted below.
  script::TYPE("336\r");
  script::SNAPSHOT("after 336");
  script::TYPE("400\r0\r\r");
  script::KEY(27, 1);
  script::TYPE("335.99\r");
  script::SNAPSHOT("accepted");
  script::TYPE("  n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* S = R.SHOT("after 336");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->TEXT(34, 16, 11), std::string(11, '\xFA'));
  EXPECT_EQ(S->TEXT(26, 12, 29), "How many hours did you work? ");
  EXPECT_EQ(R.SHOT("accepted")->TEXT(34, 16, 6), "335.99");
}

TEST(PayProgram, FieldMessagesShowBelowTheField) {
  START();
  script::TYPE("-1\r");
  script::SNAPSHOT("period message");
  script::TYPE("x");   // ends the message; the refused text stays
  // The refused "-1" is still in the field, so it takes two Backspaces to empty it before the
  // valid answer.
  script::KEY(8, 14);
  script::KEY(8, 14);
  script::TYPE("1\r-5\r");
  script::SNAPSHOT("rate message");
  script::KEY(27, 1);   // Esc on the message: the field shows the value, 0.00
  script::SNAPSHOT("rate after esc");
  // The first Enter accepts the 0.00 that Esc left as the rate. Then come 40 hours and the space
  // that ends the pause before the report.
  script::TYPE("\r40\r ");
  script::SNAPSHOT("report");
  script::TYPE(" n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* P = R.SHOT("period message");
  ASSERT_NE(P, nullptr);
  // The message is 69 characters long and is centred in a row of 80: 5 blanks before it and 6
  // after, the odd one going to the right.
  EXPECT_EQ(P->TEXT(16), std::string(5, ' ') +
                             "Error value must be in the range 0 to 32767 - press any key to resume" +
                             std::string(6, ' '));
  // Checked on a blank cell at the row's edge, which shows that the message's colour covers the
  // margins as well as the text.
  EXPECT_EQ(P->ATTRIBUTE(1, 16), 0x0C);
  const script::SCREEN* W = R.SHOT("rate message");
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->TEXT(16), " Error value must be in the range 0.00 to 99999999.00 - press any key to resume ");
  EXPECT_EQ(R.SHOT("rate after esc")->TEXT(34, 15, 11), "0.00\xFA\xFA\xFA\xFA\xFA\xFA\xFA");
  EXPECT_EQ(R.SHOT("rate after esc")->CODE(33, 16), 0xC0);   // the box's border is back
  EXPECT_EQ(R.SHOT("report")->TEXT(15, 8, 14), "You make  0.00");
}

TEST(PayProgram, ContinueWithYesEnterOrEscStartsANewPassWithEmptyFields) {
  START();
  PASS("2", "12.5", "90", "y", "1:");
  PASS("1", "10", "30", "\r", "2:");
  script::SNAPSHOT("third period");
  PASS("1", "10", "45", "\x1b", "3:");   // one week after two: the 40-hour threshold again
  // The capital letter ends the program just as the small one does in the other tests.
  PASS("1", "10", "45", "N", "4:");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* C = R.SHOT("1:continue");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->TEXT(28, 5, 25), "Do You wish to Continue??");
  EXPECT_EQ(C->ATTRIBUTE(28, 5), BLUE_ON_CYAN);
  EXPECT_EQ(C->CODE(38, 7), 0xC9);   // double box over columns 38-40, rows 7-9
  EXPECT_EQ(C->CODE(40, 9), 0xBC);
  // The answer field already holds Y, which fits with Enter counting as yes.
  EXPECT_EQ(C->CH(39, 8), 'Y');
  EXPECT_EQ(C->ATTRIBUTE(39, 8), 0x70);
  EXPECT_EQ(R.SHOT("third period")->TEXT(34, 15, 11), std::string(11, '\xFA'));
  EXPECT_EQ(R.SHOT("2:report")->TEXT(15, 9, 21), "You had no overtime. ");   // nothing left over from pass 1
  // 45 hours with a threshold of 80 left over from pass 1 would show no overtime here.
  EXPECT_EQ(R.SHOT("3:report")->TEXT(15, 9, 29), "You had  5.00 hours overtime.");
  EXPECT_EQ(R.SHOT("4:report")->TEXT(15, 9, 29), "You had  5.00 hours overtime.");
}

TEST(PayProgram, TenPassesLookTheSameOnceTheWindowStackIsFull) {
  START();
  // Passes 1 to 9 answer yes and the tenth no. The number in the label keeps the shots of the
  // passes apart.
  for (int I = 1; I <= 10; ++I) PASS("1", "10", "45", I < 10 ? "y" : "n", std::to_string(I) + ":");
  const script::RESULT R = script::RUN(PROGRAM, 40);
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* FIRST = R.SHOT("1:report");
  for (int I = 2; I <= 10; ++I) {
    const script::SCREEN* S = R.SHOT(std::to_string(I) + ":report");
    ASSERT_NE(S, nullptr) << I;
    // Compares characters and colours together, so a shifted window or a changed attribute in a
    // later pass also fails.
    EXPECT_EQ(0, std::memcmp(S->CELLS, FIRST->CELLS, sizeof S->CELLS)) << "report " << I;
  }
}

TEST(PayProgram, OpeningScreens) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  // START is not used because its two keys would end the screens whose full length is measured
  // here.
  script::RESET(true);
  script::SNAPSHOT("splash");   // at the splash's first 100 ms step
  // Delays count from the step before: 100 + 9700 = 9800 ms is still the splash, and 150 more is
  // 9950, just past its end at 9900.
  script::SNAPSHOT_IN("splash late", 9700);
  script::SNAPSHOT_IN("title", 150);
  script::MOUSE_MOVE(0, -3);   // the mouse does not end the title
  script::CLICK(1);
  script::SNAPSHOT_IN("title late", 9500);
  script::AFTER(200);
  script::TYPE("1\r10\r45\r  n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);

  const script::SCREEN* S = R.SHOT("splash");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->TEXT(31, 10, 18), "Tamberlyn Software");
  EXPECT_EQ(S->ATTRIBUTE(31, 10), BLUE_ON_CYAN);
  EXPECT_EQ(S->TEXT(21, 12, 38), "A small, but loveable software company");
  EXPECT_EQ(S->TEXT(27, 14, 26), "is proud to present to you");
  EXPECT_EQ(S->TEXT(27, 16, 27), "for you ShareWare Enjoyment");
  EXPECT_EQ(S->CODE(10, 8), 0xC9);
  EXPECT_EQ(S->CODE(70, 18), 0xBC);
  EXPECT_EQ(S->ATTRIBUTE(1, 1), 0x07);   // the first clear kept the start-up colours
  EXPECT_EQ(S->CODE(9, 19), 0xDB);
  EXPECT_TRUE(S->CURSOR_HIDDEN());

  // The splash lasts 99 steps of 100 ms, 9.9 s, and so does the title.
  EXPECT_EQ(R.SHOT("splash late")->TEXT(31, 10, 18), "Tamberlyn Software");
  EXPECT_EQ(R.SHOT("splash late")->TIME_MS, 9800u);
  const script::SCREEN* T = R.SHOT("title");
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->TIME_MS, 9950u);
  const script::SCREEN* T2 = R.SHOT("title late");
  ASSERT_NE(T2, nullptr);
  // The title runs from 9.9 s to 19.8 s, so a shot inside these bounds is near its end but still
  // before it closes.
  EXPECT_GT(T2->TIME_MS, 19000u);
  EXPECT_LT(T2->TIME_MS, 19800u);
  // Neither the mouse input nor the time that passed may have changed a single cell of the title.
  EXPECT_EQ(0, std::memcmp(T->CELLS, T2->CELLS, sizeof T->CELLS));
  const struct {
    int COL;
    char CH;
    uint8_t FG;
  } LETTERS[] = {{28, 'N', 15}, {30, 'U', 4},  {32, 'M', 2}, {34, 'A', 3}, {38, 'G', 14}, {40, 'R', 12},
                 {42, 'I', 10}, {44, 'S', 15}, {46, 'T', 4}, {48, 'O', 2}, {50, 'L', 3},  {52, 'E', 14}};
  for (const auto& L : LETTERS) {
    EXPECT_EQ(T->CH(L.COL, 10), L.CH);
    // The background is blue for all the letters and only the foreground differs: G has 14, which
    // makes 0x1E.
    EXPECT_EQ(T->ATTRIBUTE(L.COL, 10), 0x10 | L.FG);
  }
  EXPECT_EQ(T->TEXT(13, 12, 54), "For the working stiff to see what will this check be??");
  EXPECT_EQ(T->ATTRIBUTE(1, 1), WHITE_ON_BLUE);
  for (int ROW : {22, 24}) {   // the credit lines: centred, white on blue
    const std::string LINE = T->TEXT(ROW);
    const size_t FIRST = LINE.find_first_not_of(' '), LAST = LINE.find_last_not_of(' ');
    ASSERT_NE(FIRST, std::string::npos) << ROW;
    // String positions count from 0 and columns from 1, hence the + 1. A text of length N starts
    // at 40 - N / 2, so the 54 characters of row 12 start at column 13.
    EXPECT_EQ(int(FIRST) + 1, 40 - int(LAST - FIRST + 1) / 2) << ROW;
    EXPECT_EQ(T->ATTRIBUTE(int(FIRST) + 1, ROW), WHITE_ON_BLUE) << ROW;
  }
}

TEST(PayProgram, AKeyEndsTheSplashAndIsConsumed) {
  START();   // two keys: each ends one screen within one step
  script::SNAPSHOT("period");
  script::TYPE("1\r10\r45\r  n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* P = R.SHOT("period");
  ASSERT_NE(P, nullptr);
  // Two screens of one 100 ms step each. Without the keys each would last 9.9 s.
  EXPECT_EQ(P->TIME_MS, 200u);
  EXPECT_EQ(P->TEXT(34, 15, 11), std::string(11, '\xFA'));   // neither key reached the field
}

TEST(PayProgram, OnlySpaceOrAltDEndsThePause) {
  // The mouse is present, so that the clicks below can be offered to the pause.
  START(true);
  script::TYPE("1\r10\r45\r");
  // The literal is split because a hex escape takes in every hex digit that follows, and "a5"
  // would become part of "\x1b".
  script::TYPE(
      "\r\x1b"
      "a5");
  script::EXTENDED(59);   // F1
  script::EXTENDED(72);   // Up
  script::CLICK(1);
  script::CLICK(2);
  script::SNAPSHOT("still waiting");
  script::EXTENDED(32);   // Alt-D
  script::SNAPSHOT("report");
  // Alt-D has already ended the first pause, so only the report's pause needs a space.
  script::TYPE(" n");
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  EXPECT_EQ(R.SHOT("still waiting")->TEXT(26, 12, 29), "How many hours did you work? ");
  EXPECT_EQ(R.SHOT("report")->TEXT(15, 7, 21), "You worked a Total of");
}

TEST(PayProgram, ClosingScreenAndTheEnd) {
  START();
  PASS("1", "10", "45", "n");
  // Falls 100 ms before the end of the first 5-second wait. The next shot, 5000 ms later, falls
  // just as close to the end of the second.
  script::SNAPSHOT_IN("farewell", 4900);
  script::SNAPSHOT_IN("prosper", 5000);
  script::TYPE("abc");   // keys do not shorten the closing screen
  const script::RESULT R = RUN();
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* F = R.SHOT("farewell");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->CODE(5, 5), 0xC9);
  EXPECT_EQ(F->CODE(75, 19), 0xBC);
  for (int ROW = 10; ROW <= 15; ++ROW) {
    const std::string T = F->TEXT(ROW);
    // The searches start at columns 6 and 74, just inside the frame at 5 and 75, so its sides are
    // not taken for text.
    const size_t FIRST = T.find_first_not_of(' ', 5), LAST = T.find_last_not_of(' ', 73);
    ASSERT_NE(FIRST, std::string::npos) << ROW;
    const int LENGTH = int(LAST - FIRST) + 1;
    EXPECT_EQ(int(FIRST) + 1, 40 - LENGTH / 2) << "row " << ROW << " centred";
  }
  EXPECT_TRUE(F->CURSOR_HIDDEN());
  EXPECT_EQ(F->TEXT(6, 18, 69), std::string(69, ' '));   // the farewell lines stand alone at first
  EXPECT_EQ(F->ATTRIBUTE(40, 12), WHITE_ON_BLUE);
  const script::SCREEN* P = R.SHOT("prosper");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->TEXT(30, 18, 21), "Live Long And Prosper");
  EXPECT_EQ(P->ATTRIBUTE(30, 18), BLUE_ON_CYAN);
  // The end: blank white on blue, normal cursor, after the two 5-second waits.
  for (int ROW = 1; ROW <= 25; ++ROW)
    for (int COL = 1; COL <= 80; ++COL)
      ASSERT_TRUE(R.FINAL.CH(COL, ROW) == ' ' && R.FINAL.ATTRIBUTE(COL, ROW) == WHITE_ON_BLUE);
  EXPECT_EQ(R.FINAL.CURSOR_START, 6);
  EXPECT_EQ(R.FINAL.CURSOR_END, 7);
  // 100 ms of the first wait plus the full 5000 of the second. The keys typed during the second
  // wait took nothing off it.
  EXPECT_EQ(R.TIME_MS - F->TIME_MS, 5100u);
}

TEST(PayProgram, CtrlBreakEndsWith255) {
  START();
  // The break arrives while the rate field holds an unfinished answer, so the program is stopped
  // in the middle of an edit.
  script::TYPE("1\r1");
  script::CTRL_BREAK();
  const script::RESULT R = RUN();
  EXPECT_EQ(R.EXIT_CODE, 255);
  // The rows are joined because the test fixes only that "^C" appears, not where on the screen.
  std::string ALL;
  for (int ROW = 1; ROW <= 25; ++ROW) ALL += R.FINAL.TEXT(ROW);
  EXPECT_NE(ALL.find("^C"), std::string::npos);
}

}   // namespace
