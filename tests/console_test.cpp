// The emulated PC and the console services on the scripted front end.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/pc.h"
#include "console/pc_internal.h"
#include "console/script/script.h"
#include "tests/harness.h"

namespace {

using harness::POWER_UP;

// The adapter is chosen before the reset and the console started after it. A test may call this
// again to begin afresh: the tone test expects the clock to count from 0 in each of its cases.
void ONLY_CONSOLE(pc::ADAPTER A = pc::ADAPTER::VGA, bool MOUSE = false) {
  pc::ADAPTER_KIND = A;
  script::RESET(MOUSE);
  console::START();
}

// The attribute has to be in display memory between the reset and the start, so this test does not
// use ONLY_CONSOLE. Byte 0 of the page is the first cell's character and byte 1 its attribute;
// 0x9E without bit 7, the blink, is 0x1E.
TEST(Console, StartsWithTheAttributeUnderTheCursorWithoutBlink) {
  script::RESET();
  pc::VISIBLE_PAGE()[1] = 0x9E;   // blinking yellow on blue at the cursor
  console::START();
  EXPECT_EQ(console::TEXTATTR, 0x1E);
}

// The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and the
// blink in bit 7. Background 9 becomes 1, so with foreground 7 it gives 0x17; foreground 20
// becomes 4 with blink, so on black it gives 0x84.
TEST(Console, ColourRules) {
  ONLY_CONSOLE();
  struct CASE {
    uint8_t BG, FG, WANT;
  } CASES[] = {
      {1, 15, 0x1F},                 // white on blue
      {4, 14, 0x4E}, {9, 7, 0x17},   // background mod 8
      {0, 20, 0x84},                 // foreground mod 16, blink above 15
      {0, 31, 0x8F}, {7, 0, 0x70},
  };
  for (const CASE& C : CASES) {
    // Put back for each case, since both calls change only their own part of the attribute and
    // would carry over bits from the case before.
    console::TEXTATTR = 0x07;
    console::TEXTBACKGROUND(C.BG);
    console::TEXTCOLOR(C.FG);
    EXPECT_EQ(console::TEXTATTR, C.WANT) << int(C.BG) << "/" << int(C.FG);
  }
  console::TEXTATTR = 0x8F;     // blinking white on black
  console::TEXTBACKGROUND(2);   // keeps the blink
  EXPECT_EQ(console::TEXTATTR, 0xAF);
  console::TEXTCOLOR(14);   // clears it
  EXPECT_EQ(console::TEXTATTR, 0x2E);
}

TEST(Console, ClearScreenFillsInTheCurrentAttributeAndHomesTheCursor) {
  ONLY_CONSOLE();
  console::SET_CURSOR(30, 12);
  console::TEXTBACKGROUND(1);
  console::TEXTCOLOR(15);
  console::CLRSCR();
  const script::SCREEN S = script::SCREEN_NOW();
  // ASSERT stops at the first wrong cell, where EXPECT could report up to 2000 of them.
  for (int R = 1; R <= 25; ++R)
    for (int C = 1; C <= 80; ++C) ASSERT_TRUE(S.CH(C, R) == ' ' && S.ATTRIBUTE(C, R) == 0x1F);
  EXPECT_EQ(S.CURSOR_COL, 1);
  EXPECT_EQ(S.CURSOR_ROW, 1);
}

TEST(Console, WriteWrapsAfterColumn80AndLineEndGoesToColumn1) {
  ONLY_CONSOLE();
  console::TEXTATTR = 0x1F;
  // From column 79, "a" and "b" fill the row and "c" wraps to row 4. "d" follows it at column 2,
  // then the line end leads to row 5, where "e" leaves the cursor at column 2.
  console::SET_CURSOR(79, 3);
  console::WRITE("abc");
  console::WRITELN("d");
  console::WRITE("e");
  const script::SCREEN S = script::SCREEN_NOW();
  EXPECT_EQ(S.TEXT(79, 3, 2), "ab");
  EXPECT_EQ(S.TEXT(1, 4, 2), "cd");
  EXPECT_EQ(S.CH(1, 5), 'e');
  EXPECT_EQ(S.ATTRIBUTE(1, 5), 0x1F);
  EXPECT_EQ(S.CURSOR_COL, 2);
  EXPECT_EQ(S.CURSOR_ROW, 5);
}

TEST(Console, BottomRowScrollsWithANewBlankRowInTheCurrentAttribute) {
  ONLY_CONSOLE();
  console::SET_CURSOR(1, 1);
  console::WRITE("top");
  console::SET_CURSOR(1, 25);
  // Set after "top" was written and before the scroll, so the blank row can only have 0x4E by
  // taking the attribute current when it scrolls in.
  console::TEXTATTR = 0x4E;
  console::WRITELN("last");
  const script::SCREEN S = script::SCREEN_NOW();
  EXPECT_EQ(S.TEXT(1, 24, 4), "last");
  EXPECT_EQ(S.TEXT(1, 1, 3), "   ");   // "top" scrolled off
  EXPECT_EQ(S.CH(1, 25), ' ');
  EXPECT_EQ(S.ATTRIBUTE(1, 25), 0x4E);
  EXPECT_EQ(S.CURSOR_ROW, 25);
  // Writing into the last cell of the screen wraps and scrolls too.
  console::SET_CURSOR(80, 25);
  console::WRITE("z");
  EXPECT_EQ(script::SCREEN_NOW().CH(80, 24), 'z');
}

TEST(Console, CursorOffTheScreenIsIgnored) {
  ONLY_CONSOLE();
  console::SET_CURSOR(15, 7);
  // One step past each of the four edges, then both coordinates negative. A refused move must
  // leave column and row as they were, not clamp them.
  for (auto [C, R] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) console::SET_CURSOR(C, R);
  EXPECT_EQ(console::WHERE_COL(), 15);
  EXPECT_EQ(console::WHERE_ROW(), 7);
}

TEST(Console, ExtendedKeyIsZeroThenItsScanCode) {
  ONLY_CONSOLE();
  script::EXTENDED(72);   // Up
  script::TYPE("a");
  EXPECT_EQ(console::READKEY(), 0);
  EXPECT_TRUE(console::KEYPRESSED());   // the second half waits
  EXPECT_EQ(console::READKEY(), 72);
  EXPECT_EQ(console::READKEY(), 'a');
}

TEST(Console, KeyAvailableConsumesNothing) {
  ONLY_CONSOLE();
  script::TYPE("q");
  EXPECT_TRUE(console::KEYPRESSED());
  EXPECT_TRUE(console::KEYPRESSED());
  EXPECT_EQ(console::READKEY(), 'q');
}

TEST(Console, WaitAdvancesTheVirtualClock) {
  ONLY_CONSOLE();
  // Zero and negative waits must leave the clock alone; a negative count taken as unsigned would
  // be an enormous wait.
  console::DELAY(0);
  console::DELAY(-3);
  EXPECT_EQ(pc::NOW_MS(), 0u);
  console::DELAY(250);
  EXPECT_EQ(pc::NOW_MS(), 250u);
}

TEST(Console, ToneAndSilenceAreRecorded) {
  ONLY_CONSOLE();
  console::SOUND(500);
  console::DELAY(50);
  console::NOSOUND();
  // ASSERT, because the lines below index the first tone and must not run on an empty list.
  ASSERT_EQ(script::TONES().size(), 1u);
  EXPECT_EQ(script::TONES()[0].HZ, 500u);
  EXPECT_EQ(script::TONES()[0].END_MS - script::TONES()[0].START_MS, 50u);
}

// A wait while the speaker sounds ends at once when a key is already
// waiting; any other wait takes its whole time.
TEST(Console, ToneWaitEndsAtOnceWhenAKeyWaits) {
  struct CASE {
    bool TONE, KEY_WAITING;
    uint64_t WANT_MS;
  } CASES[] = {{true, true, 0}, {true, false, 50}, {false, true, 50}, {false, false, 50}};
  for (const CASE& C : CASES) {
    SCOPED_TRACE(std::string(C.TONE ? "tone" : "silence") + (C.KEY_WAITING ? ", a key waiting" : ", no key"));
    ONLY_CONSOLE();
    // The key goes straight into the queue, not through the script, so it is there before the wait
    // begins. The count at the end shows that the wait leaves it unread.
    if (C.KEY_WAITING) pc::KEY_ARRIVED('a', pc::SCAN_OF_CHARACTER('a'));
    if (C.TONE) console::SOUND(500);
    console::DELAY(50);
    console::NOSOUND();
    EXPECT_EQ(pc::NOW_MS(), C.WANT_MS);
    EXPECT_EQ(pc::KEYS_QUEUED(), C.KEY_WAITING ? 1 : 0);
  }
}

TEST(Console, ScreenRowsComeFromTheBiosOr25) {
  for (pc::ADAPTER A : harness::ALL_ADAPTERS) {
    ONLY_CONSOLE(A);
    EXPECT_EQ(console::SCREEN_ROWS(), 25);
  }
  ONLY_CONSOLE();
  // The count is kept less one, so 25 rows are stored as 24. A plain 0 + 1 would give a screen of
  // one row, hence 0 is taken as no count.
  pc::BIOS_ROWS_LESS_ONE = 0;   // a BIOS that keeps no count
  EXPECT_EQ(console::SCREEN_ROWS(), 25);
}

// Run under script::RUN, as the break ends the program inside the second READKEY. The write after
// it must not be reached, which the test sees from console text holding nothing but ^C and its
// line end.
void BREAK_WHILE_READING() {
  ONLY_CONSOLE();
  script::TYPE("x");
  script::CTRL_BREAK();
  script::TYPE("yz");
  console::TEXTATTR = 0x1F;
  console::READKEY();   // x
  console::READKEY();   // the break
  console::WRITE("never");
}

TEST(Console, CtrlBreakShowsCaretCAndEndsWith255) {
  const script::RESULT R = script::RUN(BREAK_WHILE_READING);
  EXPECT_EQ(R.EXIT_CODE, 255);
  EXPECT_EQ(R.CONSOLE_TEXT, "^C\r\n");
  EXPECT_EQ(R.FINAL.TEXT(1, 1, 2), "^C");
  EXPECT_EQ(R.FINAL.CURSOR_ROW, 2);
}

void BREAK_WHILE_WRITING() {
  ONLY_CONSOLE();
  script::CTRL_BREAK();
  console::KEYPRESSED();   // the break arrives
  console::WRITE("never");
}

TEST(Console, CtrlBreakIsMetByTheNextConsoleWrite) {
  const script::RESULT R = script::RUN(BREAK_WHILE_WRITING);
  EXPECT_EQ(R.EXIT_CODE, 255);
  EXPECT_EQ(R.CONSOLE_TEXT, "^C\r\n");
}

void ENDS_WITH_11() { console::HALT(11); }
// The second read finds the script empty. It ends the run with SCRIPT_ENDED instead of waiting for
// a key that cannot come.
void RUNS_OUT_OF_SCRIPT() {
  ONLY_CONSOLE();
  script::TYPE("a");
  console::READKEY();
  console::READKEY();
}

TEST(Script, RunGivesTheExitCode) {
  EXPECT_EQ(script::RUN(ENDS_WITH_11).EXIT_CODE, 11);
  EXPECT_EQ(script::RUN(RUNS_OUT_OF_SCRIPT).EXIT_CODE, script::SCRIPT_ENDED);
}

bool KEEP_ONLY_B(const script::SCREEN& S) { return S.LABEL == "b"; }
// Each time counts from when the snapshot before it was due: a at 10, b at 30, c at 60, all within
// the wait of 100. A refused snapshot still moves the schedule on, so b is at 30 and not at 20.
void TIMED_SHOTS_DURING_A_WAIT() {
  ONLY_CONSOLE();
  script::ON_SNAPSHOT(KEEP_ONLY_B);
  script::SNAPSHOT_IN("a", 10);   // refused by the check
  script::SNAPSHOT_IN("b", 20);
  script::SNAPSHOT_IN("c", 30);   // refused
  console::DELAY(100);
}

TEST(Script, TimedSnapshotsInAWaitKeepTheirOwnTimes) {
  const script::RESULT R = script::RUN(TIMED_SHOTS_DURING_A_WAIT);
  EXPECT_EQ(R.EXIT_CODE, 0);
  ASSERT_EQ(R.SHOTS.size(), 1u);
  EXPECT_EQ(R.SHOTS[0].LABEL, "b");
  EXPECT_EQ(R.SHOTS[0].TIME_MS, 30u);   // due 10 + 20 after the one before
}

TEST(Script, DelayedKeyArrivesWhenTheProgramIdlesOrWaits) {
  ONLY_CONSOLE();
  script::AFTER(3000);
  script::TYPE("k");
  console::DELAY(1000);
  // Only 1000 of the 3000 ms have passed, so the key is not due. READKEY then has nothing to wait
  // for but the key and moves the clock to its time.
  EXPECT_FALSE(console::KEYPRESSED());
  EXPECT_EQ(console::READKEY(), 'k');   // idling jumps the clock
  EXPECT_EQ(pc::NOW_MS(), 3000u);
}

// ---- Video BIOS, display memory, port and mouse driver ----------------------------

struct PROBES {
  uint8_t MODE;
  bool ANSWERS_1C, ANSWERS_12_32, ANSWERS_12_10;
};

// Each probe clears the registers, puts the function number in the high byte of AX and calls the
// video interrupt. Support shows in what comes back: AL repeats the function number for 1C and
// 12/32, while 12/10 is known by CX no longer holding the 0xFFFF put there beforehand.
PROBES ASK_BIOS() {
  PROBES P{};
  pc::REGISTERS R{};
  R.AX = 0x0F00;
  pc::INTR(0x10, R);
  P.MODE = pc::LO(R.AX);
  R = {};
  R.AX = 0x1C00;
  R.CX = 7;
  pc::INTR(0x10, R);
  P.ANSWERS_1C = pc::LO(R.AX) == 0x1C;
  R = {};
  R.AX = 0x1200;
  R.BX = 0x32;
  pc::INTR(0x10, R);
  P.ANSWERS_12_32 = pc::LO(R.AX) == 0x12;
  R = {};
  R.AX = 0x1200;
  R.BX = 0x10;
  R.CX = 0xFFFF;
  pc::INTR(0x10, R);
  P.ANSWERS_12_10 = R.CX != 0xFFFF;
  return P;
}

TEST(Bios, EachAdapterAnswersTheProbesAsItWould) {
  struct CASE {
    pc::ADAPTER A;
    PROBES WANT;
  } CASES[] = {
      {pc::ADAPTER::VGA, {3, true, true, true}},
      {pc::ADAPTER::EGA, {3, false, false, true}},
      {pc::ADAPTER::CGA, {3, false, false, false}},
      {pc::ADAPTER::MONO, {7, false, false, false}},
  };
  for (const CASE& C : CASES) {
    ONLY_CONSOLE(C.A);
    const PROBES P = ASK_BIOS();
    EXPECT_EQ(P.MODE, C.WANT.MODE);
    EXPECT_EQ(P.ANSWERS_1C, C.WANT.ANSWERS_1C);
    EXPECT_EQ(P.ANSWERS_12_32, C.WANT.ANSWERS_12_32);
    EXPECT_EQ(P.ANSWERS_12_10, C.WANT.ANSWERS_12_10);
  }
}

// Function 1 sets the shape, 2 the position, and 3 gives both back, the shape in CX and the
// position in DX with the row in the high byte. The registers are cleared in between, so the
// values read can only come from the BIOS.
TEST(Bios, CursorShapeIsStoredUnchangedAndPositionReadBack) {
  ONLY_CONSOLE();
  pc::REGISTERS R{};
  R.AX = 0x0100;
  R.CX = 0x2E30;   // out-of-range values pass through
  pc::INTR(0x10, R);
  R = {};
  R.AX = 0x0200;
  R.DX = 0x0604;   // row 6, column 4 (from 0)
  pc::INTR(0x10, R);
  R = {};
  R.AX = 0x0300;
  pc::INTR(0x10, R);
  EXPECT_EQ(R.CX, 0x2E30);
  EXPECT_EQ(R.DX, 0x0604);
}

TEST(Memory, OnlyPageZeroOfEachBufferIsWritten) {
  ONLY_CONSOLE();
  // A word is stored low byte first: 0x41 lands on the character and 0x1F on the attribute. Offset
  // 4000 below is 80 * 25 * 2, the first byte past page 0, where a write is dropped and reads give
  // 0.
  pc::POKEW(0xB800, 0, 0x1F41);
  EXPECT_EQ(pc::VISIBLE_PAGE()[0], 'A');
  EXPECT_EQ(pc::VISIBLE_PAGE()[1], 0x1F);
  pc::POKEW(0xB800, 4000, 0x1F42);   // page 1
  EXPECT_EQ(pc::PEEKW(0xB800, 4000), 0);
  pc::POKE(0x1000, 0, 1);   // ordinary memory the machine does not keep
  EXPECT_EQ(pc::PEEK(0x1000, 0), 0);
  pc::POKEW(0xB000, 2, 0x0758);   // monochrome buffer, not shown in mode 3
  EXPECT_EQ(pc::PEEKW(0xB000, 2), 0x0758);
  EXPECT_EQ(pc::VISIBLE_PAGE()[2], ' ');
}

// The front end compares only the rows marked written with what it drew:
// a write left unmarked would never reach the screen.
TEST(Memory, DisplayWritesMarkTheirRows) {
  // ROWS has one bit for each row, bit 0 for the top one, and a row takes 160 bytes. Offset 12 *
  // 160 + 78 is in row 12; a word at 159 has its second byte at 160, so it marks rows 0 and 1.
  // Writes to the monochrome buffer mark rows even while it is not shown.
  struct CASE {
    const char* WHAT;
    void (*WRITE)();
    uint32_t ROWS;
  };
  const CASE CASES[] = {
      {"a byte at the start", [] { pc::POKE(0xB800, 0, 'x'); }, 1u << 0},
      {"a word in row 12", [] { pc::POKEW(0xB800, 12 * 160 + 78, 0x0741); }, 1u << 12},
      {"a word across rows 0 and 1", [] { pc::POKEW(0xB800, 159, 0x0741); }, 1u << 0 | 1u << 1},
      {"the last cell", [] { pc::POKEW(0xB800, 3998, 0x0741); }, 1u << 24},
      {"the monochrome buffer", [] { pc::POKEW(0xB000, 160, 0x0741); }, 1u << 1},
      {"past the page", [] { pc::POKEW(0xB800, 4000, 0x0741); }, 0},
      {"the console's own writes", [] { console::WRITE("x"); }, pc::ALL_ROWS},
      {"a clear screen", [] { console::CLRSCR(); }, pc::ALL_ROWS},
  };
  for (const CASE& C : CASES) {
    ONLY_CONSOLE();
    // Cleared after the start, so that only marks made by the case's own write are compared.
    pc::DISPLAY_ROWS_WRITTEN = 0;
    pc::DISPLAY_CHANGED = false;
    C.WRITE();
    EXPECT_EQ(pc::DISPLAY_ROWS_WRITTEN, C.ROWS) << C.WHAT;
    EXPECT_EQ(pc::DISPLAY_CHANGED, C.ROWS != 0) << C.WHAT;
  }
}

// 0xCC is 0x33 * 4, the place of the mouse interrupt's vector in the table at segment 0. Programs
// look for a vector there before they call the driver, so without a mouse the word must be 0.
TEST(Memory, VectorWordTellsWhetherAMouseIsAttached) {
  ONLY_CONSOLE(pc::ADAPTER::VGA, false);
  EXPECT_EQ(pc::PEEKW(0, 0xCC), 0);
  ONLY_CONSOLE(pc::ADAPTER::VGA, true);
  EXPECT_NE(pc::PEEKW(0, 0xCC), 0);
}

// Programs poll this port in loops until a bit changes, and would hang if it stayed the same. Bit
// 0 must be seen both clear and set, and bit 3 set, within ten reads.
TEST(Port, RetraceBitsCycle) {
  ONLY_CONSOLE(pc::ADAPTER::CGA);
  bool SEEN_0_CLEAR = false, SEEN_0_SET = false, SEEN_3 = false;
  for (int I = 0; I < 10; ++I) {
    const uint8_t V = pc::PORT_IN(0x3DA);
    SEEN_0_CLEAR |= !(V & 1);
    SEEN_0_SET |= (V & 1) != 0;
    SEEN_3 |= (V & 8) != 0;
  }
  EXPECT_TRUE(SEEN_0_CLEAR && SEEN_0_SET && SEEN_3);
}

TEST(MouseDriver, ResetPositionButtonsAndPressCounts) {
  ONLY_CONSOLE(pc::ADAPTER::VGA, true);
  pc::REGISTERS R{};
  // The cleared AX selects function 0, and a nonzero AX in return says that a driver is there.
  pc::INTR(0x33, R);   // reset
  EXPECT_NE(R.AX, 0);
  R = {};
  R.AX = 4;
  R.CX = 319;
  R.DX = 103;
  pc::INTR(0x33, R);
  // The script moves in character cells of 8 units: 319 - 8 is 311 and 103 + 2 * 8 is 119. Each
  // call of function 3 lets in one scripted event, so the first still shows no button down.
  script::MOUSE_MOVE(-1, 2);
  script::MOUSE_BUTTONS(1);
  R = {};
  R.AX = 3;
  pc::INTR(0x33, R);   // the move arrives
  EXPECT_EQ(R.CX, 311);
  EXPECT_EQ(R.DX, 119);
  EXPECT_EQ(R.BX, 0);
  R = {};
  R.AX = 3;
  pc::INTR(0x33, R);   // the press arrives
  EXPECT_EQ(R.BX, 1);
  R = {};
  R.AX = 5;
  R.BX = 0;
  pc::INTR(0x33, R);
  EXPECT_EQ(R.BX, 1);
  R = {};
  R.AX = 5;
  R.BX = 0;
  pc::INTR(0x33, R);
  EXPECT_EQ(R.BX, 0);   // the count was emptied
  R = {};
  R.AX = 4;
  // The registers are unsigned, so the driver must read 0xFFFF as -1 and clamp it to 0. The lowest
  // row clamps to 25 * 8 - 1, that is 199.
  R.CX = 0xFFFF;   // -1: kept on the screen
  R.DX = 5000;
  pc::INTR(0x33, R);
  EXPECT_EQ(pc::MOUSE_X, 0);
  EXPECT_EQ(pc::MOUSE_Y, 199);
}

// The code belongs to the key and not to the character, so 'a' and 'A' both give 30.
TEST(Keyboard, ScanCodesOfTypedCharacters) {
  // clang-format off
  struct CASE {
    char CH;
    uint8_t SCAN;
  } CASES[] = {{'a', 30}, {'A', 30}, {'y', 21}, {'N', 49},
               {'1', 2}, {'0', 11}, {'-', 12}, {'+', 13}, {'.', 52},
               {' ', 57}, {'\r', 28}, {'\b', 14}, {'\t', 15}, {'\x1b', 1}};
  // clang-format on
  for (const CASE& C : CASES) EXPECT_EQ(pc::SCAN_OF_CHARACTER(uint8_t(C.CH)), C.SCAN) << C.CH;
}

TEST(Memory, BlocksComeFromTheFreeMemory) {
  POWER_UP();
  // The first 60 leaves 40, too little for the second. That request gives null and must take
  // nothing, so 40 are still free at the end.
  pc::HEAP_FREE = 100;
  EXPECT_EQ(pc::MAXAVAIL(), 100u);
  EXPECT_NE(pc::GETMEM(60), nullptr);
  EXPECT_EQ(pc::GETMEM(60), nullptr);
  EXPECT_EQ(pc::MAXAVAIL(), 40u);
}

}   // namespace
