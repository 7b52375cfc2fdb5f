// The typed prompts of READTTT5: yes/no answers, whole numbers and reals,
// with their checks and error messages, driven on the scripted machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/script/script.h"
#include "tests/harness.h"
#include "tests/key_script.h"
#include "ui/keyttt5.h"
#include "ui/readttt5.h"
#include "ui/readttt5_internal.h"
#include "ui/strnttt5.h"
#include "ui/winttt5.h"

using namespace READTTT5;

namespace {

using key_script::CODES;
using key_script::NOTE_KEY;
using key_script::QUEUE;
using key_script::SEEN;

// How many tones have sounded, of any pitch and length.
int TONES_SOUNDED() { return int(script::TONES().size()); }

const std::string INVALID = "Invalid number - press any key to resume";
std::string RANGE(const std::string& LO, const std::string& HI) {
  return ("Error value must be in the range " + LO + " to " + HI + " - press any key to resume")
      .substr(0, 80);
}
std::string CENTRED(const std::string& M) { return STRNTTT5::PADCENTER(M, 80, ' '); }

// The messages shown on ROW, in order, each as the key that ended it found it.
std::vector<std::string> MESSAGES(int ROW) {
  std::vector<std::string> OUT;
  for (const script::SCREEN& S : SEEN)
    if (S.TEXT(ROW).find("Invalid number") != std::string::npos ||
        S.TEXT(ROW).find("Error value") != std::string::npos)
      OUT.push_back(S.TEXT(ROW));
  return OUT;
}

class Prompt : public ::testing::Test {
 protected:
  void SetUp() override { START(pc::ADAPTER::VGA, true); }
  void START(pc::ADAPTER A, bool MOUSE) {
    harness::POWER_UP(A, MOUSE);
    SEEN.clear();
    CODES.clear();
    KEYTTT5::KTTT.PRESSED_HOOK = NOTE_KEY;
  }
};

const char DOT = char(250);

// ---- Whole numbers ---------------------------------------------------------------

TEST_F(Prompt, ApplicationsWholeNumberField) {
  QUEUE("2\r");
  int16_t N = 0;
  READ_INT(33, 15, 11, "", 1, N, 0, 0);
  EXPECT_EQ(N, 2);
  EXPECT_EQ(R_CHAR, 13);
  EXPECT_FALSE(R_NULL);
  const script::SCREEN S = script::SCREEN_NOW();
  EXPECT_EQ(S.CODE(33, 14), 0xDA);
  EXPECT_EQ(S.CODE(45, 14), 0xBF);
  EXPECT_EQ(S.CODE(33, 16), 0xC0);
  EXPECT_EQ(S.CODE(45, 16), 0xD9);
  EXPECT_EQ(S.ATTRIBUTE(33, 15), 0x0F);
  EXPECT_TRUE(harness::ROW_IS(S, 15, 34, "2" + std::string(10, DOT)));
  for (int COL = 34; COL <= 44; ++COL) EXPECT_EQ(S.ATTRIBUTE(COL, 15), 0x70);
  // The field starts empty for zero, with the cursor on its first place.
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 15, 34, std::string(11, DOT)));
  EXPECT_EQ(SEEN[0].CURSOR_COL, 34);
  EXPECT_EQ(SEEN[0].CURSOR_ROW, 15);
  EXPECT_EQ(S.CURSOR_COL, 1);   // the cursor is back where it was
  EXPECT_EQ(S.CURSOR_ROW, 1);
  EXPECT_EQ(TONES_SOUNDED(), 0);
}

// Each text is typed into an empty field and taken with Enter; a refused one
// brings a message, which Esc ends, and Esc then leaves the prompt.
struct SYNTAX_CASE {
  std::string KEYS;
  enum { VALUE, NOT_A_NUMBER, OUT_OF_RANGE } WHAT;
  double VALUE_WANTED;
};

// After one case, Enter and two spare Esc keys: a number is taken at once,
// leaving both Esc keys; anything else keeps the starting value and brings
// one message, which the first Esc ends and the second leaves the prompt by.
void EXPECT_SYNTAX_OUTCOME(const SYNTAX_CASE& C, double N, double START, const std::string& RANGE_TEXT) {
  const std::vector<std::string> SHOWN = MESSAGES(6);
  if (C.WHAT == SYNTAX_CASE::VALUE) {
    EXPECT_EQ(N, C.VALUE_WANTED);
    EXPECT_EQ(script::PENDING(), 2);
    EXPECT_TRUE(SHOWN.empty());
    EXPECT_EQ(TONES_SOUNDED(), 0);
    return;
  }
  EXPECT_EQ(N, START);
  EXPECT_EQ(script::PENDING(), 0);
  ASSERT_EQ(SHOWN.size(), 1u);
  EXPECT_EQ(SHOWN[0], CENTRED(C.WHAT == SYNTAX_CASE::NOT_A_NUMBER ? INVALID : RANGE_TEXT));
  EXPECT_EQ(TONES_SOUNDED(), 1);
}

TEST_F(Prompt, WholeNumberSyntax) {
  const SYNTAX_CASE CASES[] = {
      {"0", SYNTAX_CASE::VALUE, 0},
      {"-0", SYNTAX_CASE::VALUE, 0},
      {"+12", SYNTAX_CASE::VALUE, 12},
      {"007", SYNTAX_CASE::VALUE, 7},
      {"-32768", SYNTAX_CASE::VALUE, -32768},
      {"32767", SYNTAX_CASE::VALUE, 32767},
      {"32768", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"40000", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"-32769", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"2147483647", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"-2147483647", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"2147483648", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"99999999999", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"000000000002147483648", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"000000000000000000001", SYNTAX_CASE::VALUE, 1},
      {"-", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"+", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"-3~H~I5", SYNTAX_CASE::NOT_A_NUMBER, 0},   // 5 put in front of a sign
      {"-3~H~I-", SYNTAX_CASE::NOT_A_NUMBER, 0},   // two signs
  };
  for (const SYNTAX_CASE& C : CASES) {
    SCOPED_TRACE(C.KEYS);
    SetUp();
    QUEUE("~A" + C.KEYS + "\r\x1b\x1b");
    int16_t N = 99;
    READ_INT(10, 5, 21, "", 0, N, -32768, 32767);
    EXPECT_SYNTAX_OUTCOME(C, double(N), 99, RANGE("-32768", "32767"));
  }
}

TEST_F(Prompt, RealNumberSyntax) {
  const SYNTAX_CASE CASES[] = {
      {"5.", SYNTAX_CASE::VALUE, 5},
      {".5", SYNTAX_CASE::VALUE, 0.5},
      {".", SYNTAX_CASE::VALUE, 0},
      {"-.", SYNTAX_CASE::VALUE, 0},
      {"+.", SYNTAX_CASE::VALUE, 0},
      {"-1.25", SYNTAX_CASE::VALUE, -1.25},
      {"12.345", SYNTAX_CASE::VALUE, 12.345},
      {"0000.1000", SYNTAX_CASE::VALUE, 0.1},
      {"99999999", SYNTAX_CASE::VALUE, 99999999},
      {"99999999.01", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"-99999999.5", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"123456789012345678", SYNTAX_CASE::OUT_OF_RANGE, 0},
      {"-", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"+", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"1~H~I-", SYNTAX_CASE::VALUE, -1},
      {"-3~H~I5", SYNTAX_CASE::NOT_A_NUMBER, 0},
      {"-.~H~I5", SYNTAX_CASE::NOT_A_NUMBER, 0},
  };
  for (const SYNTAX_CASE& C : CASES) {
    SCOPED_TRACE(C.KEYS);
    SetUp();
    QUEUE("~A" + C.KEYS + "\r\x1b\x1b");
    double N = 7;
    READ_REAL(10, 5, 20, "", 0, N, -99999999, 99999999);
    EXPECT_SYNTAX_OUTCOME(C, N, 7, RANGE("-99999999.00", "99999999.00"));
  }
}

TEST_F(Prompt, MessagesLookAndPlace) {
  // Default range 0..32767: -1 is out of it; the message (69 characters) is
  // centred with 5 blanks before it, light red on black, over the box's
  // bottom border, which comes back afterwards.
  QUEUE("-1\rx~A5\r");
  int16_t N = 0;
  READ_INT(33, 15, 11, "", 1, N, 0, 0);
  EXPECT_EQ(N, 5);
  const std::vector<std::string> SHOWN = MESSAGES(16);
  ASSERT_EQ(SHOWN.size(), 1u);
  const std::string WANT = RANGE("0", "32767");
  EXPECT_EQ(WANT.size(), 69u);
  EXPECT_EQ(SHOWN[0], std::string(5, ' ') + WANT + std::string(6, ' '));
  const script::SCREEN* AT = nullptr;
  for (const script::SCREEN& S : SEEN)
    if (S.TEXT(16) == SHOWN[0]) AT = &S;
  ASSERT_NE(AT, nullptr);
  for (int COL = 1; COL <= 80; ++COL) EXPECT_EQ(AT->ATTRIBUTE(COL, 16), 0x0C) << COL;
  EXPECT_EQ(AT->CURSOR_COL, 1);   // the editor has put the cursor back meanwhile
  const script::SCREEN NOW = script::SCREEN_NOW();
  EXPECT_EQ(NOW.CODE(33, 16), 0xC0);
  EXPECT_EQ(NOW.CODE(34, 16), 0xC4);
  EXPECT_EQ(NOW.ATTRIBUTE(1, 16), 0x07);
  EXPECT_EQ(NOW.CODE(1, 16), ' ');
  EXPECT_EQ(TONES_SOUNDED(), 1);

  // A real range message with 0.00 and 99999999.00: 78 characters.
  START(pc::ADAPTER::VGA, true);
  QUEUE("-5\r\x1b\x1b");
  double R = 0;
  READ_REAL(33, 15, 11, "", 1, R, 0, 0);
  const std::vector<std::string> REAL_SHOWN = MESSAGES(16);
  ASSERT_EQ(REAL_SHOWN.size(), 1u);
  EXPECT_EQ(REAL_SHOWN[0], " " + RANGE("0.00", "99999999.00") + " ");

  // The invalid-number message: 20 blanks on each side; white on a
  // monochrome display.
  START(pc::ADAPTER::MONO, false);
  QUEUE("~A-\r\x1b\x1b");
  READ_INT(33, 15, 11, "", 1, N, 0, 0);
  ASSERT_EQ(MESSAGES(16).size(), 1u);
  EXPECT_EQ(MESSAGES(16)[0], std::string(20, ' ') + INVALID + std::string(20, ' '));
  for (const script::SCREEN& S : SEEN) {
    if (S.TEXT(16) == MESSAGES(16)[0]) {
      EXPECT_EQ(S.ATTRIBUTE(40, 16), 0x0F);
    }
  }
}

TEST_F(Prompt, MessageRow) {
  // Last display line: the row above. MSG_LINE within the display: there.
  QUEUE("-\r\x1b\x1b");
  int16_t N = 0;
  READ_INT(10, 25, 5, "", 0, N, 0, 0);
  EXPECT_EQ(MESSAGES(24).size(), 1u);

  SetUp();
  RTTT.MSG_LINE = 3;
  QUEUE("-\r\x1b\x1b");
  READ_INT(10, 25, 5, "", 0, N, 0, 0);
  EXPECT_EQ(MESSAGES(3).size(), 1u);

  SetUp();
  RTTT.MSG_LINE = 26;   // off the display: next to the field again
  QUEUE("-\r\x1b\x1b");
  READ_INT(10, 8, 5, "", 0, N, 0, 0);
  EXPECT_EQ(MESSAGES(9).size(), 1u);

  harness::POWER_UP();
  EXPECT_EQ(MESSAGE_ROW(1), 2);
  EXPECT_EQ(MESSAGE_ROW(24), 25);
  EXPECT_EQ(MESSAGE_ROW(25), 24);
  EXPECT_EQ(MESSAGE_ROW(26), 25);
  WINTTT5::DISPLAYLINES = 20;
  EXPECT_EQ(MESSAGE_ROW(20), 19);
  RTTT.MSG_LINE = 21;
  EXPECT_EQ(MESSAGE_ROW(12), 13);
  RTTT.MSG_LINE = 20;
  EXPECT_EQ(MESSAGE_ROW(12), 20);
  WINTTT5::DISPLAYLINES = 25;
}

TEST_F(Prompt, RangeMessageIsCutTo80) {
  uint8_t KEY = 0;
  QUEUE("q");
  RANGE_ERROR_MSG(4, std::string(30, '1'), std::string(100, '2'), KEY);
  EXPECT_EQ(KEY, 'q');
  ASSERT_EQ(SEEN.size(), 1u);
  EXPECT_EQ(SEEN[0].TEXT(4),
            ("Error value must be in the range " + std::string(30, '1') + " to " + std::string(100, '2'))
                .substr(0, 80));
  EXPECT_EQ(script::SCREEN_NOW().TEXT(4), std::string(80, ' '));
  EXPECT_EQ(TONES_SOUNDED(), 1);
}

TEST_F(Prompt, WholeNumberRangeDefaults) {
  struct CASE {
    int16_t MIN, MAX, START;
    std::string KEYS;
    int16_t WANT;
    std::string LO, HI;   // texts of the message the first entry brings
  };
  const CASE CASES[] = {
      {0, 0, 0, "~A-1\r\x1b~A3\r", 3, "0", "32767"},
      {5, 5, 0, "~A6\r\x1b~A-32768\r", -32768, "-32768", "5"},
      {10, 0, 10, "~A9\r\x1b~A32767\r", 32767, "10", "32767"},
      {-5, 5, 0, "~A-6\r\x1b~A-5\r", -5, "-5", "5"},
      {20, 10, 0, "~A11\r\x1b~A-32768\r", -32768, "-32768", "10"},
  };
  for (const CASE& C : CASES) {
    SCOPED_TRACE(C.KEYS);
    SetUp();
    RTTT.SUPPRESSZERO = false;
    QUEUE(C.KEYS);
    int16_t N = C.START;
    READ_INT(10, 5, 6, "", 0, N, C.MIN, C.MAX);
    EXPECT_EQ(N, C.WANT);
    ASSERT_EQ(MESSAGES(6).size(), 1u);
    EXPECT_EQ(MESSAGES(6)[0], CENTRED(RANGE(C.LO, C.HI)));
    EXPECT_EQ(script::PENDING(), 0);
  }
}

TEST_F(Prompt, RealNumberRangeDefaults) {
  QUEUE(
      "-1\r\x1b"
      "5\r");
  double N = 0;
  READ_REAL(10, 5, 11, "", 0, N, 5, 5);   // -99999999 to 5
  EXPECT_EQ(N, -1);
  EXPECT_TRUE(MESSAGES(6).empty());
  EXPECT_EQ(script::PENDING(), 3);

  SetUp();
  QUEUE("~A6\r\x1b\x1b");
  READ_REAL(10, 5, 11, "", 0, N, 5, 5);
  ASSERT_EQ(MESSAGES(6).size(), 1u);
  EXPECT_EQ(MESSAGES(6)[0], CENTRED(RANGE("-99999999.00", "5.00")));
}

TEST_F(Prompt, StartingValueOutsideTheRangeBecomesMin) {
  QUEUE("\x1b");
  int16_t N = 50;
  READ_INT(10, 5, 5, "", 0, N, 1, 10);
  EXPECT_EQ(N, 1);
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 5, 10, std::string("1") + DOT + DOT + DOT + DOT));

  SetUp();
  QUEUE("\x1b");
  double R = -3;
  READ_REAL(10, 5, 5, "", 0, R, 0, 0);
  EXPECT_EQ(R, 0);
  EXPECT_TRUE(R_NULL);   // zero shows as an empty field
}

TEST_F(Prompt, NegativeMinLengthensOnlyARealField) {
  QUEUE("\r");
  double R = 1;
  READ_REAL(10, 5, 4, "", 1, R, -10, 10);
  EXPECT_EQ(script::SCREEN_NOW().CODE(16, 4), 0xBF);   // inside 5 wide
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 11, "1.00" + std::string(1, DOT)));

  SetUp();
  QUEUE("\r");
  int16_t N = 1;
  READ_INT(10, 5, 4, "", 1, N, -10, 10);
  EXPECT_EQ(script::SCREEN_NOW().CODE(15, 4), 0xBF);   // inside 4 wide
}

TEST_F(Prompt, ZeroShowsAsEmptyOrAsDigits) {
  QUEUE("\r");
  int16_t N = 0;
  READ_INT(10, 5, 5, "", 0, N, -5, 5);
  EXPECT_TRUE(R_NULL);
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 5, 10, std::string(5, DOT)));

  SetUp();
  RTTT.SUPPRESSZERO = false;
  QUEUE("\r");
  READ_INT(10, 5, 5, "", 0, N, -5, 5);
  EXPECT_FALSE(R_NULL);
  EXPECT_EQ(N, 0);
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 5, 10, "0" + std::string(4, DOT)));

  SetUp();
  RTTT.SUPPRESSZERO = false;
  QUEUE("\r");
  double R = 0;
  READ_REAL(10, 5, 6, "", 0, R, 0, 0);
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 5, 10, "0.00" + std::string(2, DOT)));
}

TEST_F(Prompt, EmptyFieldAndEsc) {
  // An empty field taken with Enter: unchanged, R_NULL set.
  QUEUE("~A\r");
  int16_t N = 7;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 7);
  EXPECT_TRUE(R_NULL);
  EXPECT_EQ(R_CHAR, 13);

  // Not allowed: the invalid-number message.
  SetUp();
  RTTT.ALLOWNULL = false;
  QUEUE("~A\rx4\r");
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 4);
  EXPECT_FALSE(R_NULL);
  ASSERT_EQ(MESSAGES(6).size(), 1u);
  EXPECT_EQ(MESSAGES(6)[0], CENTRED(INVALID));

  // Esc keeps the value; R_NULL tells whether the field started empty.
  SetUp();
  QUEUE("12\x1b");
  N = 7;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 7);
  EXPECT_FALSE(R_NULL);
  EXPECT_EQ(R_CHAR, 27);
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 10, "7" + std::string(4, DOT)));

  SetUp();
  QUEUE("12\x1b");
  N = 0;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 0);
  EXPECT_TRUE(R_NULL);

  // Esc not allowed: it only beeps, and Esc on a message still resets the text.
  SetUp();
  RTTT.ALLOWESC = false;
  QUEUE(
      "\x1b"
      "500\r\x1b\r");
  N = 7;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 7);
  EXPECT_EQ(TONES_SOUNDED(), 2);
  EXPECT_EQ(MESSAGES(6).size(), 1u);
}

TEST_F(Prompt, RightButtonChecksTheTextOfThatPass) {
  // A valid text at the start of the pass is stored.
  QUEUE("50~[");
  int16_t N = 7;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 7);
  EXPECT_EQ(R_CHAR, 132);
  EXPECT_FALSE(R_NULL);

  // A refused text brings its message again.
  SetUp();
  QUEUE("500\rx1~r\x1b\x1b");
  N = 7;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 7);
  const std::vector<std::string> SHOWN = MESSAGES(6);
  ASSERT_EQ(SHOWN.size(), 2u);
  EXPECT_EQ(SHOWN[1], CENTRED(RANGE("0", "100")));
  EXPECT_EQ(R_CHAR, 27);

  // An empty field ends the prompt with R_NULL set.
  SetUp();
  QUEUE("5~[");
  N = 0;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 0);
  EXPECT_TRUE(R_NULL);
  EXPECT_EQ(R_CHAR, 132);

  // A valid real in range, as shown at the start of the pass.
  SetUp();
  QUEUE("9~[");
  double R = 2.5;
  READ_REAL(10, 5, 6, "", 0, R, 0, 0);
  EXPECT_EQ(R, 2.5);
}

TEST_F(Prompt, AfterAMessage) {
  // Esc puts the current value back as digits, even zero; another key keeps
  // the refused text.
  QUEUE("500\r\x1b");   // then the field holds "0"
  QUEUE("\r");
  int16_t N = 0;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 0);
  EXPECT_FALSE(R_NULL);
  ASSERT_EQ(SEEN.size(), 6u);
  EXPECT_TRUE(harness::ROW_IS(SEEN[5], 5, 10, "0" + std::string(4, DOT)));

  SetUp();
  QUEUE("-1\r\x1b\r");
  double R = 0;
  READ_REAL(10, 5, 6, "", 0, R, 0, 0);
  EXPECT_EQ(R, 0);
  EXPECT_TRUE(harness::ROW_IS(SEEN.back(), 5, 10, "0.00" + std::string(2, DOT)));

  SetUp();
  QUEUE("~A500\rx\b\r");
  N = 3;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 50);

  // Every pass is a new edit: the cursor after the text, the mode and the
  // first-key erase from the settings.
  SetUp();
  RTTT.ERASEDEFAULT = true;
  QUEUE(
      "~I500\rx"
      "9\r");
  N = 3;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 9);
  EXPECT_EQ(SEEN[6].CURSOR_COL, 14);
  EXPECT_EQ(SEEN[6].CURSOR_START, 6);   // overwrite again: the normal cursor

  SetUp();
  QUEUE("~I500\rx~H1\r");   // overwrite again: 1 replaces the 5
  N = 0;
  READ_INT(10, 5, 5, "", 0, N, 0, 100);
  EXPECT_EQ(N, 100);
}

TEST_F(Prompt, RealsAreShownWithRealdpDecimals) {
  QUEUE("\r");
  double R = 12.3456;
  READ_REAL(10, 5, 11, "", 0, R, 0, 0);
  EXPECT_EQ(R, 12.35);
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 5, 10, "12.35"));

  SetUp();
  RTTT.REALDP = 0;
  QUEUE("\r");
  R = 12.5;
  READ_REAL(10, 5, 11, "", 0, R, 0, 0);
  EXPECT_EQ(R, 13);

  SetUp();
  RTTT.REALDP = STRNTTT5::FLOATING;
  QUEUE("\r-1\r\x1b\x1b");
  R = 2.5;
  READ_REAL(10, 5, 11, "", 0, R, 0, 0);
  EXPECT_EQ(R, 2.5);
  EXPECT_TRUE(harness::ROW_IS(SEEN[0], 5, 10, "2.5" + std::string(1, DOT)));
  ASSERT_EQ(script::PENDING(), 5);

  SetUp();
  RTTT.REALDP = STRNTTT5::FLOATING;
  QUEUE("~A-1\r\x1b\x1b");
  READ_REAL(10, 5, 11, "", 0, R, 0, 0);
  ASSERT_EQ(MESSAGES(6).size(), 1u);
  EXPECT_EQ(MESSAGES(6)[0], CENTRED(RANGE("0", "99999999")));
}

TEST_F(Prompt, RightJustifiedNumberAfterThePrompt) {
  RTTT.RIGHTJUSTIFY = true;
  QUEUE("42\r");
  int16_t N = 0;
  READ_INT(10, 5, 5, "Count: ", 1, N, 0, 0);
  EXPECT_EQ(N, 42);
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 11, "Count: " + std::string(3, DOT) + "42"));
}

TEST_F(Prompt, LimitsCanBeWiderThanTheField) {
  // The starting text is cut to the field; a cancelled edit then shows the
  // cut text and nothing outside the field changes.
  QUEUE("\x1b");
  double R = 123456.5;
  READ_REAL(10, 5, 4, "", 0, R, 0, 0);
  EXPECT_EQ(R, 123456.5);
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 10, "1234 "));
}

// ---- Yes/no -----------------------------------------------------------------------

TEST_F(Prompt, ApplicationsYesNoField) {
  QUEUE("\r");
  bool OK = true;
  READ_YN(38, 8, "", 2, OK);
  EXPECT_TRUE(OK);
  const script::SCREEN S = script::SCREEN_NOW();
  EXPECT_EQ(S.CODE(38, 7), 0xC9);
  EXPECT_EQ(S.CODE(40, 9), 0xBC);
  EXPECT_EQ(S.CH(39, 8), 'Y');
  EXPECT_EQ(S.ATTRIBUTE(39, 8), 0x70);
  EXPECT_EQ(SEEN[0].CURSOR_COL, 39);
  EXPECT_EQ(SEEN[0].CURSOR_ROW, 8);
}

TEST_F(Prompt, YesNoAnswers) {
  struct CASE {
    bool START;
    std::string KEYS;
    bool WANT;
    uint8_t CHAR;
    int TONES;
  };
  const CASE CASES[] = {
      {false, "y", true, 'Y', 0},    {true, "n", false, 'N', 0},   {false, "Y", true, 'Y', 0},
      {true, "\r", true, 13, 0},     {false, "\r", false, 13, 0},  {true, "\x1b", true, 27, 0},
      {false, "\x1b", false, 27, 0}, {true, "~D\r", false, 13, 0}, {true, "~A\r", false, 13, 0},
      {true, "x1 \r", true, 13, 3},  {false, "~[", false, 132, 0}, {false, "~I~Hy", true, 'Y', 0},
  };
  for (const CASE& C : CASES) {
    SCOPED_TRACE(C.KEYS);
    SetUp();
    QUEUE(C.KEYS);
    bool ANSWER = C.START;
    READ_YN(20, 10, "Go on? ", 0, ANSWER);
    EXPECT_EQ(ANSWER, C.WANT);
    EXPECT_EQ(R_CHAR, C.CHAR);
    EXPECT_FALSE(R_NULL);
    EXPECT_EQ(TONES_SOUNDED(), C.TONES);
    EXPECT_TRUE(harness::ROW_IS(SEEN[0], 10, 20, std::string("Go on? ") + (C.START ? "Y" : "N")));
  }
}

TEST_F(Prompt, YesNoEditsInOverwriteModeAndGivesInsertBack) {
  RTTT.INSERT = true;
  QUEUE("n");
  bool ANSWER = true;
  READ_YN(20, 10, "", 1, ANSWER);
  EXPECT_FALSE(ANSWER);
  EXPECT_TRUE(RTTT.INSERT);
  EXPECT_EQ(SEEN[0].CURSOR_START, 6);
  EXPECT_EQ(SEEN[0].CURSOR_END, 7);
}

// ---- Random key streams --------------------------------------------------------------

// Fills the page with a pattern that no prompt writes.
void FILL_PAGE() {
  uint8_t* P = pc::VISIBLE_PAGE();
  for (int I = 0; I < 2000; ++I) {
    P[2 * I] = uint8_t('!' + I % 90);
    P[2 * I + 1] = uint8_t(0x01 + I % 0x6F);
  }
}

void QUEUE_RANDOM_KEYS(std::mt19937& RNG) {
  // clang-format off
  static const char* const PLAIN[] = {"0", "1", "2", "3", "5", "7", "9", "-", "+", ".",
                                      "\b", "\r", "\x1b", "a", "Y", " ", "\t", "9", "0", "4"};
  // clang-format on
  static const uint8_t EXTENDED[] = {71, 72, 75, 77, 79, 80, 82, 83, 32, 59};
  const int COUNT = int(RNG() % 60);
  for (int I = 0; I < COUNT; ++I) {
    if (RNG() % 4 == 0)
      script::EXTENDED(EXTENDED[RNG() % std::size(EXTENDED)]);
    else
      script::TYPE(PLAIN[RNG() % std::size(PLAIN)]);
  }
  // Whatever state the stream left: Alt-D ends a message or clears the
  // field, a second one clears the field; the valid text then ends it.
  script::EXTENDED(32);
  script::EXTENDED(32);
}

struct SETTINGS_DRAW {
  uint8_t X, Y, BOX;
};

void RANDOM_SETTINGS(std::mt19937& RNG) {
  RTTT.ALLOWESC = RNG() % 2;
  RTTT.ALLOWNULL = RNG() % 2;
  RTTT.INSERT = RNG() % 2;
  RTTT.BEGCURSOR = RNG() % 2;
  RTTT.ERASEDEFAULT = RNG() % 2;
  RTTT.RIGHTJUSTIFY = RNG() % 2;
  RTTT.SUPPRESSZERO = RNG() % 2;
  RTTT.BEEP = RNG() % 2;
  RTTT.MSG_LINE = uint8_t(RNG() % 30);
}

// Draws a place for a field of length L with no prompt so that the layout fits
// unmoved, and checks afterwards that only the box (or field) changed.
SETTINGS_DRAW RANDOM_PLACE(std::mt19937& RNG, int L) {
  SETTINGS_DRAW D;
  D.BOX = uint8_t(RNG() % 3);
  if (D.BOX) {
    D.X = uint8_t(1 + RNG() % (80 - (L + 1)));
    D.Y = uint8_t(2 + RNG() % 23);
  } else {
    D.X = uint8_t(1 + RNG() % (80 - L));   // an unboxed layout is kept to column 79
    D.Y = uint8_t(1 + RNG() % 25);
  }
  return D;
}

void EXPECT_ONLY_LAYOUT_CHANGED(const uint8_t* BEFORE, const SETTINGS_DRAW& D, int L) {
  const uint8_t* P = pc::VISIBLE_PAGE();
  const int LEFT = D.X, RIGHT = D.BOX ? D.X + L + 1 : D.X + L - 1;
  const int TOP = D.BOX ? D.Y - 1 : D.Y, BOTTOM = D.BOX ? D.Y + 1 : D.Y;
  int OUTSIDE = 0;
  for (int ROW = 1; ROW <= 25; ++ROW)
    for (int COL = 1; COL <= 80; ++COL) {
      if (COL >= LEFT && COL <= RIGHT && ROW >= TOP && ROW <= BOTTOM) continue;
      const int AT = ((ROW - 1) * 80 + COL - 1) * 2;
      if (BEFORE[AT] != P[AT] || BEFORE[AT + 1] != P[AT + 1]) {
        ++OUTSIDE;
        ADD_FAILURE() << "cell (" << COL << ", " << ROW << ") changed; layout at " << int(D.X) << ", "
                      << int(D.Y) << " box " << int(D.BOX) << " length " << L;
      }
    }
  EXPECT_EQ(OUTSIDE, 0);
}

// Before a random round: the page filled and kept in BEFORE, the cursor at
// (3, 3), the random stream queued and then the valid text with Enter.
void START_ROUND(std::mt19937& RNG, const std::string& TAIL, uint8_t (&BEFORE)[4000]) {
  FILL_PAGE();
  std::memcpy(BEFORE, pc::VISIBLE_PAGE(), sizeof BEFORE);
  WINTTT5::GOTOXY(3, 3);
  QUEUE_RANDOM_KEYS(RNG);
  script::TYPE(TAIL + "\r");
}

// After a random round: the variable within LO..HI, and the valid text taken
// with Enter when the prompt read every key; only the layout changed and the
// cursor is back at (3, 3).
void EXPECT_ROUND_END(double N, double LO, double HI, const std::string& TAIL, double VALID,
                      const uint8_t* BEFORE, const SETTINGS_DRAW& D, int L) {
  EXPECT_GE(N, LO);
  EXPECT_LE(N, HI);
  if (script::PENDING() == 0) {
    EXPECT_EQ(N, VALID) << TAIL;
    EXPECT_EQ(R_CHAR, 13);
  }
  EXPECT_ONLY_LAYOUT_CHANGED(BEFORE, D, L);
  EXPECT_EQ(script::SCREEN_NOW().CURSOR_COL, 3);
  EXPECT_EQ(script::SCREEN_NOW().CURSOR_ROW, 3);
}

TEST(PromptProperty, RandomStreamsIntoWholeNumbers) {
  std::mt19937 RNG(20240611);
  for (int ROUND = 0; ROUND < 1000; ++ROUND) {
    SCOPED_TRACE(ROUND);
    harness::POWER_UP();
    RANDOM_SETTINGS(RNG);
    int16_t MIN = int16_t(RNG() % 4 == 0 ? 0 : int(RNG() % 65536) - 32768);
    int16_t MAX = int16_t(RNG() % 4 == 0 ? 0 : int(RNG() % 65536) - 32768);
    const int HI = MAX == 0 ? 32767 : MAX;
    const int LO = MIN >= HI ? -32768 : MIN;
    int16_t N = int16_t(int(RNG() % 65536) - 32768);
    const int VALID = LO + int(RNG() % uint32_t(HI - LO + 1));
    const std::string TAIL = STRNTTT5::INT_TO_STR(VALID);
    const int L = int(TAIL.size()) + int(RNG() % 4);
    const SETTINGS_DRAW D = RANDOM_PLACE(RNG, L);
    uint8_t BEFORE[4000];
    START_ROUND(RNG, TAIL, BEFORE);
    READ_INT(D.X, D.Y, uint8_t(L), "", D.BOX, N, MIN, MAX);
    EXPECT_ROUND_END(N, LO, HI, TAIL, VALID, BEFORE, D, L);
    if (HasFailure()) break;
  }
}

TEST(PromptProperty, RandomStreamsIntoReals) {
  std::mt19937 RNG(19870412);
  for (int ROUND = 0; ROUND < 1000; ++ROUND) {
    SCOPED_TRACE(ROUND);
    harness::POWER_UP();
    RANDOM_SETTINGS(RNG);
    RTTT.REALDP = uint8_t(RNG() % 5 == 0 ? STRNTTT5::FLOATING : RNG() % 4);
    // Bounds in whole cents, so that a two-decimal text lies exactly within.
    auto CENTS = [&RNG]() -> int64_t {
      switch (RNG() % 4) {
        case 0: return 0;
        case 1: return int64_t(RNG() % 20001) - 10000;
        default: return int64_t(RNG() % 19999999801ull) - 9999999900ll;
      }
    };
    const int64_t MIN_C = CENTS(), MAX_C = CENTS();
    const double MIN = double(MIN_C) / 100, MAX = double(MAX_C) / 100;
    const int64_t HI_C = MAX_C == 0 ? 9999999900 : MAX_C;
    const int64_t LO_C = MIN_C >= HI_C ? -9999999900 : MIN_C;
    const double LO = double(LO_C) / 100, HI = double(HI_C) / 100;
    const int64_t VALID_C = LO_C + int64_t(RNG() % uint64_t(HI_C - LO_C + 1));
    const int64_t ABS_C = VALID_C < 0 ? -VALID_C : VALID_C;
    std::string TAIL = (VALID_C < 0 ? "-" : "") + std::to_string(ABS_C / 100) + "." +
                       std::string(ABS_C % 100 < 10 ? "0" : "") + std::to_string(ABS_C % 100);
    double N = double(int64_t(RNG() % 400000001) - 200000000) / 3;
    int L = int(TAIL.size()) + int(RNG() % 4);
    if (LO < 0) --L;   // the prompt lengthens the field by one
    const int SHOWN_L = LO < 0 ? L + 1 : L;
    const SETTINGS_DRAW D = RANDOM_PLACE(RNG, SHOWN_L);
    uint8_t BEFORE[4000];
    START_ROUND(RNG, TAIL, BEFORE);
    READ_REAL(D.X, D.Y, uint8_t(L), "", D.BOX, N, MIN, MAX);
    EXPECT_ROUND_END(N, LO, HI, TAIL, double(VALID_C) / 100, BEFORE, D, SHOWN_L);
    if (HasFailure()) break;
  }
}

}   // namespace
