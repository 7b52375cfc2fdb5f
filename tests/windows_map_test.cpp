// The Windows console front end's pure parts: key records as PC BIOS
// entries, cells as console attributes, the cursor's size, the notice of a
// window too small.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/windows/windows_cells.h"
#include "console/windows/windows_keys.h"

namespace {

using namespace windows_keys;

constexpr uint32_t ALT = LEFT_ALT, CTRL = LEFT_CTRL;

struct KEY_CASE {
  const char* LABEL;
  uint16_t VK, CHAR;
  uint32_t STATE;
  bool ANY;
  uint8_t CH, SCAN;
};

// What a PC BIOS gives for each key, in each form the console reports it.
const KEY_CASE KEYS[] = {
    {"a", 'A', 'a', 0, true, 'a', 30},
    {"A with Shift", 'A', 'A', SHIFT, true, 'A', 30},
    {"Ctrl-A", 'A', 1, CTRL, true, 1, 30},
    {"Alt-D", 'D', 'd', ALT, true, 0, 32},
    {"Alt-D, no character given", 'D', 0, RIGHT_ALT, true, 0, 32},
    {"Alt-Shift-D", 'D', 'D', ALT | SHIFT, true, 0, 32},
    {"Alt-1", '1', '1', ALT, true, 0, 120},
    {"Alt-0", '0', '0', ALT, true, 0, 129},
    {"Alt-minus", VKEY_OEM_MINUS, '-', ALT, true, 0, 130},
    {"Alt-equals, no character", VKEY_OEM_PLUS, 0, ALT, true, 0, 131},
    {"AltGr-Q typing @", 'Q', '@', RIGHT_ALT | LEFT_CTRL, true, '@', 3},
    {"Ctrl-2", '2', 0, CTRL, true, 0, 3},
    {"Ctrl-6", '6', 30, CTRL | SHIFT, true, 30, 7},
    {"Ctrl-[", 0xDB, 27, CTRL, true, 27, 26},
    {"Enter", VKEY_RETURN, 13, 0, true, 13, 28},
    {"Ctrl-Enter", VKEY_RETURN, 10, CTRL, true, 10, 28},
    {"gray Enter", VKEY_RETURN, 13, ENHANCED, true, 13, 28},
    {"Alt with gray Enter", VKEY_RETURN, 0, ALT | ENHANCED, true, 0, 166},
    {"Esc", VKEY_ESCAPE, 27, 0, true, 27, 1},
    {"Esc with no character (wine)", VKEY_ESCAPE, 0, 0, true, 27, 1},
    {"BackSpace", VKEY_BACK, 8, 0, true, 8, 14},
    {"Ctrl-BackSpace", VKEY_BACK, 127, CTRL, true, 127, 14},
    {"Alt-BackSpace", VKEY_BACK, 0, ALT, true, 0, 14},
    {"Tab", VKEY_TAB, 9, 0, true, 9, 15},
    {"Shift-Tab", VKEY_TAB, 9, SHIFT, true, 0, 15},
    {"Ctrl-Tab", VKEY_TAB, 0, CTRL, true, 0, 148},
    {"space", VKEY_SPACE, ' ', 0, true, ' ', 57},
    {"Alt-space", VKEY_SPACE, ' ', ALT, true, ' ', 57},
    {"gray Up", VKEY_UP, 0, ENHANCED, true, 0, 72},
    {"keypad Up, NumLock off", VKEY_UP, 0, 0, true, 0, 72},
    {"Ctrl-Left", VKEY_LEFT, 0, CTRL | ENHANCED, true, 0, 115},
    {"Ctrl-Right", VKEY_RIGHT, 0, CTRL, true, 0, 116},
    {"Alt with gray Home", VKEY_HOME, 0, ALT | ENHANCED, true, 0, 151},
    {"Alt with keypad Home: a code being typed", VKEY_HOME, 0, ALT, false, 0, 0},
    {"Del", VKEY_DELETE, 0, ENHANCED, true, 0, 83},
    {"Ins", VKEY_INSERT, 0, 0, true, 0, 82},
    {"Ctrl-PgUp", VKEY_PRIOR, 0, CTRL, true, 0, 132},
    {"keypad 5, NumLock off", VKEY_CLEAR, 0, 0, true, 0, 76},
    {"keypad 7, NumLock on", VKEY_NUMPAD0 + 7, '7', NUMLOCK, true, '7', 71},
    {"keypad 0, NumLock on", VKEY_NUMPAD0, '0', NUMLOCK, true, '0', 82},
    {"Ctrl with keypad 7", VKEY_NUMPAD0 + 7, 0, CTRL | NUMLOCK, true, 0, 119},
    {"Alt with keypad 6: a code being typed", VKEY_NUMPAD0 + 6, 0, ALT | NUMLOCK, false, 0, 0},
    {"keypad point", VKEY_DECIMAL, '.', NUMLOCK, true, '.', 83},
    {"gray slash", VKEY_DIVIDE, '/', ENHANCED, true, '/', 53},
    {"keypad minus", VKEY_SUBTRACT, '-', 0, true, '-', 74},
    {"F1", VKEY_F1, 0, 0, true, 0, 59},
    {"Shift-F1", VKEY_F1, 0, SHIFT, true, 0, 84},
    {"Ctrl-F10", VKEY_F1 + 9, 0, CTRL, true, 0, 103},
    {"Alt-F10", VKEY_F1 + 9, 0, ALT, true, 0, 113},
    {"F11", VKEY_F1 + 10, 0, 0, true, 0, 133},
    {"Alt-F12", VKEY_F12, 0, ALT, true, 0, 140},
    {"Shift alone", VKEY_SHIFT, 0, SHIFT, false, 0, 0},
    {"Alt alone", VKEY_MENU, 0, ALT, false, 0, 0},
    {"e acute, typed", 0, 0xE9, 0, true, 0x82, 0},
    {"a character the code page lacks", 0, 0x20AC, 0, false, 0, 0},
    {"half of a surrogate pair", 0, 0xD83D, 0, false, 0, 0},
    {"Ctrl-C as a key", 'C', 3, CTRL, true, 3, 46},
};

TEST(WindowsKeys, KeyRecordsGiveWhatThePcBiosGives) {
  for (const KEY_CASE& K : KEYS) {
    SCOPED_TRACE(K.LABEL);
    const ENTRY E = KEY_DOWN(K.VK, K.CHAR, K.STATE);
    EXPECT_EQ(E.ANY, K.ANY);
    if (!K.ANY) continue;
    EXPECT_EQ(int(E.CH), int(K.CH));
    EXPECT_EQ(int(E.SCAN), int(K.SCAN));
  }
}

// Alt and the keypad's digits: the console hands the character over as
// Alt is released; the BIOS gives it with no scan code.
TEST(WindowsKeys, AltReleasedGivesTheCharacterTypedInDecimal) {
  const ENTRY BOX = ALT_RELEASED(0x2554);   // 201, the double top-left corner
  EXPECT_TRUE(BOX.ANY);
  EXPECT_EQ(int(BOX.CH), 201);
  EXPECT_EQ(int(BOX.SCAN), 0);
  EXPECT_FALSE(ALT_RELEASED(0).ANY);        // Alt released after an Alt key
  EXPECT_FALSE(ALT_RELEASED(0x20AC).ANY);   // not in the code page
}

// A key record as the console gives it.
struct RECORD {
  bool DOWN;
  uint16_t VK, CHAR;
  uint32_t STATE;
};

constexpr RECORD ALT_DOWN{true, VKEY_MENU, 0, ALT};
constexpr RECORD ALT_UP{false, VKEY_MENU, 0, 0};
// Alt going up with the character the console read from the digits.
RECORD ALT_UP_WITH(uint16_t CHAR) { return RECORD{false, VKEY_MENU, CHAR, 0}; }
// A keypad digit going down and up with Alt held and NumLock on; CHAR is
// what the console puts in the record going down (wine: the digit,
// Windows: nothing).
std::vector<RECORD> PAD(int DIGIT, bool WITH_CHARACTER) {
  const uint16_t VK = uint16_t(VKEY_NUMPAD0 + DIGIT), C = WITH_CHARACTER ? uint16_t('0' + DIGIT) : 0;
  return {{true, VK, C, ALT | NUMLOCK}, {false, VK, 0, ALT | NUMLOCK}};
}
std::vector<RECORD> JOIN(std::initializer_list<std::vector<RECORD>> PARTS) {
  std::vector<RECORD> ALL;
  for (const std::vector<RECORD>& P : PARTS) ALL.insert(ALL.end(), P.begin(), P.end());
  return ALL;
}

struct TYPED_CASE {
  const char* LABEL;
  std::vector<RECORD> RECORDS;
  std::vector<std::pair<int, int>> WANT;   // (character, scan code) of each entry given
};

// Alt with the keypad's digits, as the BIOS gives it: the number typed,
// modulo 256, as a character with scan code 0 when Alt goes up, whatever
// the console puts in the records.
const TYPED_CASE TYPED[] = {
    {"wine: the digits carry characters, the release none, NumLock pressed between (xdotool)",
     JOIN({{ALT_DOWN},
           PAD(5, true),
           {{true, VKEY_NUMLOCK, 0, ALT | NUMLOCK | ENHANCED}, {false, VKEY_NUMLOCK, '5', ALT | ENHANCED}},
           {{true, VKEY_NUMPAD0 + 3, '3', ALT | NUMLOCK}, {false, VKEY_NEXT, 0, ALT}},
           {ALT_UP}}),
     {{53, 0}}},
    {"Windows: the release carries the character, given once",
     JOIN({{ALT_DOWN}, PAD(5, false), PAD(3, false), {ALT_UP_WITH('5')}}),
     {{53, 0}}},
    {"NumLock off: the keypad's cursor keys",
     {ALT_DOWN, {true, VKEY_CLEAR, 0, ALT}, {true, VKEY_NEXT, 0, ALT}, ALT_UP},
     {{53, 0}}},
    {"309 is 53 modulo 256",
     JOIN({{ALT_DOWN}, PAD(3, false), PAD(0, false), PAD(9, false), {ALT_UP}}),
     {{53, 0}}},
    {"201, the double top-left corner",
     JOIN({{ALT_DOWN}, PAD(2, false), PAD(0, false), PAD(1, false), {ALT_UP_WITH(0x2554)}}),
     {{201, 0}}},
    {"0201: Windows reads it in another code page (E acute), the BIOS does not",
     JOIN({{ALT_DOWN}, PAD(0, false), PAD(2, false), PAD(0, false), PAD(1, false), {ALT_UP_WITH(0xC9)}}),
     {{201, 0}}},
    {"256 is 0: nothing", JOIN({{ALT_DOWN}, PAD(2, true), PAD(5, true), PAD(6, true), {ALT_UP}}), {}},
    {"two numbers, each from its own digits",
     JOIN({{ALT_DOWN},
           PAD(6, true),
           PAD(5, true),
           {ALT_UP},
           {ALT_DOWN},
           PAD(6, true),
           PAD(6, true),
           {ALT_UP}}),
     {{65, 0}, {66, 0}}},
    {"Alt-D between digits: the number starts anew",
     JOIN({{ALT_DOWN}, PAD(5, true), {{true, 'D', 'd', ALT}}, PAD(3, true), {ALT_UP}}),
     {{0, 32}, {3, 0}}},
    {"Alt with the gray Home is no digit",
     {ALT_DOWN, {true, VKEY_HOME, 0, ALT | ENHANCED}, ALT_UP},
     {{0, 151}}},
    {"Alt alone", {ALT_DOWN, ALT_DOWN, ALT_UP}, {}},
    {"Alt going up with a character and no digits typed", {ALT_DOWN, ALT_UP_WITH(0x2554)}, {{201, 0}}},
    {"keys without Alt pass as they are",
     {{true, 'A', 'a', 0}, {false, 'A', 'a', 0}, {true, VKEY_NUMPAD0 + 7, '7', NUMLOCK}},
     {{'a', 30}, {'7', 71}}},
};

TEST(WindowsKeys, AltWithKeypadDigitsTypesTheNumberOnRelease) {
  for (const TYPED_CASE& T : TYPED) {
    SCOPED_TRACE(T.LABEL);
    KEYS_LEFT();
    std::vector<std::pair<int, int>> GOT;
    for (const RECORD& R : T.RECORDS) {
      const ENTRY E = KEY_RECORD(R.DOWN, R.VK, R.CHAR, R.STATE);
      if (E.ANY) GOT.push_back({E.CH, E.SCAN});
    }
    EXPECT_EQ(GOT, T.WANT);
  }
}

// A number typed while the window had the keys, with Alt let go elsewhere:
// the next Alt released here gives nothing of it.
TEST(WindowsKeys, NumberDroppedWhenTheKeysGoElsewhere) {
  KEYS_LEFT();
  for (const RECORD& R : JOIN({{ALT_DOWN}, PAD(6, true), PAD(5, true)}))
    EXPECT_FALSE(KEY_RECORD(R.DOWN, R.VK, R.CHAR, R.STATE).ANY);
  KEYS_LEFT();
  EXPECT_FALSE(KEY_RECORD(true, VKEY_MENU, 0, ALT).ANY);
  EXPECT_FALSE(KEY_RECORD(false, VKEY_MENU, 0, 0).ANY);
}

struct CELL_CASE {
  const char* LABEL;
  uint8_t ATTR;
  bool MONO, BLINK_OFF;
  uint16_t WANT;
};

// The console's attribute has the colour adapter's layout but for bit 7,
// which it takes for a bright background.
const CELL_CASE CELLS[] = {
    {"white on blue", 0x1F, false, false, 0x1F},
    {"blue on cyan", 0x31, false, false, 0x31},
    {"blinking: the background stays dark", 0x9E, false, false, 0x1E},
    {"blinking, off phase: the glyph hides", 0x9E, false, true, 0x11},
    {"not blinking, off phase", 0x1E, false, true, 0x1E},
    {"monochrome normal", 0x07, true, false, 0x07},
    {"monochrome bright", 0x0F, true, false, 0x0F},
    {"monochrome underline", 0x01, true, false, 0x07 | windows_cells::UNDERSCORE},
    {"monochrome reverse", 0x70, true, false, 0x70},
    {"monochrome invisible", 0x00, true, false, 0x00},
    {"monochrome colour bits fold to normal", 0x1E, true, false, 0x0F},
};

TEST(WindowsCells, AttributesAsTheConsoleShowsThem) {
  for (const CELL_CASE& C : CELLS) {
    SCOPED_TRACE(C.LABEL);
    EXPECT_EQ(windows_cells::ATTRIBUTE_OF(C.ATTR, C.MONO, C.BLINK_OFF), C.WANT);
  }
  EXPECT_FALSE(windows_cells::BLINKS(0x80, true)) << "an invisible monochrome cell blinks to nothing";
  EXPECT_TRUE(windows_cells::BLINKS(0x8F, true));
}

// The normal cursor, the taller one of insert mode, a hidden one, and
// shapes beyond the cell.
TEST(WindowsCells, CursorSizes) {
  EXPECT_EQ(windows_cells::CURSOR_SIZE(6, 7, false), 25);
  EXPECT_EQ(windows_cells::CURSOR_SIZE(4, 7, false), 50);
  EXPECT_EQ(windows_cells::CURSOR_SIZE(14, 0, false), 0);
  EXPECT_EQ(windows_cells::CURSOR_SIZE(12, 13, true), 14);
  EXPECT_GT(windows_cells::CURSOR_SIZE(8, 13, true), windows_cells::CURSOR_SIZE(12, 13, true));
  EXPECT_EQ(windows_cells::CURSOR_SIZE(0, 15, false), 100);
  EXPECT_EQ(windows_cells::CURSOR_SIZE(9, 9, false), 12);   // below the cell: its last line
}

// The longest form that fits, the last column left free.
TEST(WindowsCells, TooSmallNoticeFitsTheWindow) {
  EXPECT_EQ(windows_cells::TOO_SMALL_LINE(79, 25, "pay"),
            "pay needs a console window of at least 80 x 25; this one is 79 x 25.");
  EXPECT_EQ(windows_cells::TOO_SMALL_LINE(60, 25, "pay"), "pay needs at least 80 x 25; this one is 60 x 25.");
  EXPECT_EQ(windows_cells::TOO_SMALL_LINE(40, 10, "pay"), "At least 80 x 25 needed, not 40 x 10.");
  for (int W = 1; W < 80; ++W) {
    const std::string L = windows_cells::TOO_SMALL_LINE(W, 20, "pay");
    EXPECT_FALSE(L.empty());
    EXPECT_LE(int(L.size()), W > 1 ? W - 1 : 1) << "width " << W;
  }
}

}   // namespace
