// The field settings, the layout and the line editor of READTTT5, driven on
// the scripted machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/script/script.h"
#include "tests/harness.h"
#include "tests/key_script.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/readttt5.h"
#include "ui/readttt5_internal.h"
#include "ui/winttt5.h"

using namespace READTTT5;

namespace {

// Every key the editor reads passes the pressed hook; the hook notes the code
// and the screen as it was when the key was read.
using key_script::CODES;
using key_script::NOTE_KEY;
using key_script::QUEUE;
using key_script::SEEN;

// How many tones have sounded, each checked to be the editor's error beep
// (500 Hz for 50 ms).
int ERROR_BEEPS() {
  int N = 0;
  for (const script::TONE& T : script::TONES()) {
    // These are EXPECT checks because gtest's ASSERT macros return without a value, which a
    // function returning int cannot do. A wrong tone is reported and still counted.
    EXPECT_EQ(T.HZ, 500u);
    EXPECT_EQ(T.END_MS - T.START_MS, 50u);
    ++N;
  }
  return N;
}

// The state every key test starts from: a powered-up VGA machine, empty key records and the
// recording hook in place. Tests that run several cases call SetUp again for each one, so anything
// a case may leave behind has to be cleared here.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::POWER_UP(pc::ADAPTER::VGA, true);
    // SEEN and CODES outlive a test, and the tests index SEEN from 0 or take its last entry, so
    // records of an earlier edit would be checked in place of the new ones.
    SEEN.clear();
    CODES.clear();
    KEYTTT5::KTTT.PRESSED_HOOK = NOTE_KEY;
  }
};

// An attribute holds the background in its high four bits and the foreground in its low four: 7 *
// 16 + 0 = 0x70, the colours 0, 7 that most edits below pass.
const uint8_t FIELD = 0x70;   // black on light grey
const char DOT = char(250);

// ---- Settings -------------------------------------------------------------------

TEST(Settings, DefaultsOnColourAndMonochromeDisplays) {
  for (pc::ADAPTER A : harness::ALL_ADAPTERS) {
    harness::POWER_UP(A);
    const bool MONO = A == pc::ADAPTER::MONO;
    // Stops the test if the machine did not come up with the kind of display that the expected
    // colours below are chosen by; 0xB000 is the monochrome video segment.
    ASSERT_EQ(FASTTTT5::BASEOFSCREEN == 0xB000, MONO);
    // Scramble, then restore: the defaults come from DEFAULT_SETTINGS alone.
    RTTT.WHITESPACE = 1;
    // Each flag is set to the opposite of its default and each number to a value that is not its
    // default, so a setting that DEFAULT_SETTINGS leaves alone fails its check below.
    RTTT.ALLOWESC = RTTT.BEEP = RTTT.ALLOWNULL = RTTT.SUPPRESSZERO = false;
    RTTT.INSERT = RTTT.BEGCURSOR = RTTT.RIGHTJUSTIFY = RTTT.ERASEDEFAULT = true;
    RTTT.FCOL = RTTT.BCOL = RTTT.HIFCOL = RTTT.HIBCOL = RTTT.LOFCOL = RTTT.LOBCOL = 99;
    RTTT.PFCOL = RTTT.PBCOL = RTTT.BOXFCOL = RTTT.BOXBCOL = RTTT.MSG_FCOL = RTTT.MSG_BCOL = 99;
    RTTT.MSG_LINE = 9;
    // With all the codes set, the count of 2 below also proves that the others were cleared.
    RTTT.END_CHARS.set();
    RTTT.REALDP = 7;
    DEFAULT_SETTINGS();
    EXPECT_EQ(RTTT.WHITESPACE, 250);
    EXPECT_TRUE(RTTT.ALLOWESC);
    EXPECT_TRUE(RTTT.BEEP);
    EXPECT_FALSE(RTTT.INSERT);
    EXPECT_FALSE(RTTT.BEGCURSOR);
    EXPECT_TRUE(RTTT.ALLOWNULL);
    EXPECT_FALSE(RTTT.RIGHTJUSTIFY);
    EXPECT_FALSE(RTTT.ERASEDEFAULT);
    EXPECT_TRUE(RTTT.SUPPRESSZERO);
    EXPECT_EQ(RTTT.FCOL, 0);
    EXPECT_EQ(RTTT.BCOL, 7);
    EXPECT_EQ(RTTT.HIFCOL, MONO ? 15 : 0);
    EXPECT_EQ(RTTT.HIBCOL, MONO ? 0 : 7);
    EXPECT_EQ(RTTT.LOFCOL, 7);
    EXPECT_EQ(RTTT.LOBCOL, 0);
    EXPECT_EQ(RTTT.PFCOL, 15);
    EXPECT_EQ(RTTT.PBCOL, 0);
    EXPECT_EQ(RTTT.BOXFCOL, 15);
    EXPECT_EQ(RTTT.BOXBCOL, 0);
    EXPECT_EQ(RTTT.MSG_FCOL, MONO ? 15 : 12);
    EXPECT_EQ(RTTT.MSG_BCOL, 0);
    EXPECT_EQ(RTTT.MSG_LINE, 0);
    // The count and the two tests together fix the whole set: 13 is Enter and 133 the left button,
    // as the key table below uses them.
    EXPECT_EQ(RTTT.END_CHARS.count(), 2u);
    EXPECT_TRUE(RTTT.END_CHARS.test(13));
    EXPECT_TRUE(RTTT.END_CHARS.test(133));
    EXPECT_EQ(RTTT.REALDP, 2);
  }
}

TEST(Settings, ErrorBeepSoundsOnlyWhenBeepIsSet) {
  harness::POWER_UP();
  ERROR_BEEP();
  ASSERT_EQ(script::TONES().size(), 1u);
  EXPECT_EQ(script::TONES()[0].HZ, 500u);
  EXPECT_EQ(script::TONES()[0].END_MS - script::TONES()[0].START_MS, 50u);
  // The tone count must stay at 1: the second call adds nothing.
  RTTT.BEEP = false;
  ERROR_BEEP();
  EXPECT_EQ(script::TONES().size(), 1u);
}

// ---- Layout ---------------------------------------------------------------------

struct LAYOUT_CASE {
  const char* NAME;
  // BOX is 0 for no box, 1 for a single border and 2 for a double one.
  uint8_t X, Y, BOX;
  std::string PROMPT;
  uint8_t L;
  // LAYOUT_FIELD moves the caller's X and Y to this place. "Name: " in a box at column 10 starts
  // in column 11 and takes 6 places, so the field begins in 17.
  uint8_t WANT_X, WANT_Y;    // the field's first place
  int BOX_LEFT, BOX_RIGHT;   // border columns (boxed only)
  // Both are 0 and go unchecked when PROMPT_SHOWN is empty.
  int PROMPT_COL, PROMPT_ROW;
  // The prompt as drawn: in a box, a leading ^ or _ followed by more text selects the top or
  // bottom edge and is not shown itself.
  std::string PROMPT_SHOWN;
};

// Two rules worth tracing. A box is as wide as the longer of field and edge prompt: "^Title" over
// 3 places gives 5 columns, 11 to 15, and the right border in 16. What runs too far right moves
// left: a boxed field of 10 at column 75 would have its border in 86, so everything moves 6
// columns, to 69 to 80. Without a box the limit is column 79.
const LAYOUT_CASE LAYOUTS[] = {
    {"application number field", 33, 15, 1, "", 11, 34, 15, 33, 45, 0, 0, ""},
    {"application yes/no field", 38, 8, 2, "", 1, 39, 8, 38, 40, 0, 0, ""},
    {"boxed, prompt on the left", 10, 5, 1, "Name: ", 6, 17, 5, 10, 23, 11, 5, "Name: "},
    {"boxed, prompt on the top edge", 10, 5, 1, "^Title", 3, 11, 5, 10, 16, 11, 4, "Title"},
    {"boxed, top prompt shorter than the field", 10, 5, 1, "^Ab", 6, 11, 5, 10, 17, 11, 4, "Ab"},
    {"boxed, prompt on the bottom edge", 10, 5, 1, "_Bot", 8, 11, 5, 10, 19, 16, 6, "Bot"},
    {"boxed, one-character prompt stays left", 10, 5, 1, "^", 3, 12, 5, 10, 15, 11, 5, "^"},
    {"unboxed, edge mark is part of the prompt", 10, 5, 0, "^Ab", 4, 13, 5, 0, 0, 10, 5, "^Ab"},
    {"unboxed, prompt on the left", 5, 3, 0, "Pay ", 5, 9, 3, 0, 0, 5, 3, "Pay "},
    {"unboxed, no prompt", 5, 3, 0, "", 5, 5, 3, 0, 0, 0, 0, ""},
    {"boxed on row 1: top border off the display", 10, 1, 1, "", 3, 11, 2, 10, 14, 0, 0, ""},
    {"unboxed on row 1 stays", 10, 1, 0, "", 3, 10, 1, 0, 0, 0, 0, ""},
    {"unboxed on row 26 moves to row 2", 10, 26, 0, "", 3, 10, 2, 0, 0, 0, 0, ""},
    {"boxed on row 26: top border on the last row", 10, 26, 1, "", 3, 11, 26, 10, 14, 0, 0, ""},
    {"row 0 moves to row 2", 10, 0, 1, "", 3, 11, 2, 10, 14, 0, 0, ""},
    {"column 0 moves to column 2", 0, 5, 1, "", 3, 3, 5, 2, 6, 0, 0, ""},
    {"boxed past column 80: right border in 80", 75, 5, 1, "", 10, 70, 5, 69, 80, 0, 0, ""},
    {"boxed just fitting stays", 69, 5, 1, "", 10, 70, 5, 69, 80, 0, 0, ""},
    {"boxed with edge prompt past 80", 75, 5, 1, "_Long prompt", 4, 69, 5, 68, 80, 69, 6, "Long prompt"},
    {"unboxed past column 80: ends in 79", 75, 5, 0, "ab", 10, 70, 5, 0, 0, 68, 5, "ab"},
    {"unboxed just fitting stays", 68, 5, 0, "ab", 10, 70, 5, 0, 0, 68, 5, "ab"},
};

TEST(Layout, PlacesBoxPromptAndField) {
  for (const LAYOUT_CASE& C : LAYOUTS) {
    SCOPED_TRACE(C.NAME);
    harness::POWER_UP();
    // The prompt becomes 1 * 16 + 14 = 0x1E and the box 4 * 16 + 11 = 0x4B. Both differ from each
    // other and from the 0x07 of an untouched screen, so the attributes tell what drew a cell.
    RTTT.PFCOL = 14;
    RTTT.PBCOL = 1;
    RTTT.BOXFCOL = 11;
    RTTT.BOXBCOL = 4;
    // Copies, because LAYOUT_FIELD changes both in place and the table is constant.
    uint8_t X = C.X, Y = C.Y;
    LAYOUT_FIELD(X, Y, C.BOX, C.PROMPT, C.L);
    EXPECT_EQ(X, C.WANT_X);
    EXPECT_EQ(Y, C.WANT_Y);
    const script::SCREEN S = script::SCREEN_NOW();
    // The bottom border is in row Y + 1, so a field whose box does not fit in the 25 rows is left
    // to the check for row 26 below.
    if (C.BOX && Y + 1 <= 25) {
      const bool DOUBLE = C.BOX == 2;
      EXPECT_EQ(S.CODE(C.BOX_LEFT, Y - 1), DOUBLE ? 0xC9 : 0xDA);
      EXPECT_EQ(S.CODE(C.BOX_RIGHT, Y - 1), DOUBLE ? 0xBB : 0xBF);
      EXPECT_EQ(S.CODE(C.BOX_LEFT, Y + 1), DOUBLE ? 0xC8 : 0xC0);
      EXPECT_EQ(S.CODE(C.BOX_RIGHT, Y + 1), DOUBLE ? 0xBC : 0xD9);
      EXPECT_EQ(S.ATTRIBUTE(C.BOX_LEFT, Y), 0x4B);
      EXPECT_EQ(S.ATTRIBUTE(C.BOX_RIGHT, Y), 0x4B);
      // The cells next to the borders must be untouched, which shows that the box is no wider than
      // expected. The guards keep the look-ups within columns 1 to 80; some cases do have their
      // right border in 80.
      if (C.BOX_LEFT > 1) {
        EXPECT_EQ(S.ATTRIBUTE(C.BOX_LEFT - 1, Y), 0x07);
      }
      if (C.BOX_RIGHT < 80) {
        EXPECT_EQ(S.ATTRIBUTE(C.BOX_RIGHT + 1, Y), 0x07);
      }
      // The field's places are inside the box, cleared in the box colours.
      for (int COL = X; COL < X + C.L; ++COL) EXPECT_EQ(S.ATTRIBUTE(COL, Y), 0x4B) << COL;
    }
    // With the field in row 26, the top border in row 25 is the one part of the box left on the
    // screen.
    if (C.BOX && Y == 26) {
      EXPECT_EQ(S.CODE(C.BOX_LEFT, 25), 0xDA);
    }
    if (!C.PROMPT_SHOWN.empty()) {
      EXPECT_TRUE(harness::ROW_IS(S, C.PROMPT_ROW, C.PROMPT_COL, C.PROMPT_SHOWN));
      for (int I = 0; I < int(C.PROMPT_SHOWN.size()); ++I)
        EXPECT_EQ(S.ATTRIBUTE(C.PROMPT_COL + I, C.PROMPT_ROW), 0x1E);
    }
    if (!C.BOX) {
      // Nothing but the prompt is drawn.
      int CHANGED = 0;
      // Counting attributes rather than characters also catches blanks: "Pay " has to change 4
      // cells, its last blank included.
      for (int ROW = 1; ROW <= 25; ++ROW)
        for (int COL = 1; COL <= 80; ++COL) CHANGED += S.ATTRIBUTE(COL, ROW) != 0x07;
      EXPECT_EQ(CHANGED, int(C.PROMPT_SHOWN.size()));
    }
  }
}

TEST(Layout, RowTestUsesTheDisplayLines) {
  harness::POWER_UP();
  // The limit applies to the topmost row drawn, which is Y - 1 with a box and Y without. With 20
  // lines a boxed field may therefore be in row 21 but not in 22, while an unboxed one in row 21
  // already goes to row 2.
  WINTTT5::DISPLAYLINES = 20;
  uint8_t X = 10, Y = 21;
  LAYOUT_FIELD(X, Y, 1, "", 3);   // top border on row 20: within the display
  EXPECT_EQ(Y, 21);
  // Both are set again before each call, since the call before may have moved them.
  X = 10, Y = 22;
  LAYOUT_FIELD(X, Y, 1, "", 3);
  EXPECT_EQ(Y, 2);
  X = 10, Y = 21;
  LAYOUT_FIELD(X, Y, 0, "", 3);
  EXPECT_EQ(Y, 2);
  // DISPLAYLINES is a global that outlives this test, so the usual 25 lines are put back.
  WINTTT5::DISPLAYLINES = 25;
}

// ---- The key table ----------------------------------------------------------------

void NO_SETUP() {}
// This and the functions after it are the SETUP column of EDITS: each changes RTTT after SetUp and
// before the edit starts.
void NO_ESC() { RTTT.ALLOWESC = false; }
void ESC_ENDS() {
  // Esc is refused as a key of its own but stands in the set of end codes. The edit then ends with
  // 27 and still leaves the caller's text as it was.
  RTTT.ALLOWESC = false;
  RTTT.END_CHARS.set(27);
}
void TAB_ENDS() { RTTT.END_CHARS.set(9); }
// Enter and the left button must end an edit even when the set of end codes is empty.
void NO_END_CODES() { RTTT.END_CHARS.reset(); }
// Only the capital is an end code. A typed "a" therefore ends a yes/no field, where letters are
// upper-cased first, and is refused with a beep in a number field.
void A_ENDS() { RTTT.END_CHARS.set('A'); }
void ERASE() { RTTT.ERASEDEFAULT = true; }
void ERASE_AT_START() {
  RTTT.ERASEDEFAULT = true;
  // A sign is accepted on the first place only, so the erasing by a sign can be seen only when the
  // cursor starts there.
  RTTT.BEGCURSOR = true;
}
void AT_START() { RTTT.BEGCURSOR = true; }
void INSERTING() { RTTT.INSERT = true; }

// One edit: the field and its starting text, the keys typed, and what the editor must leave behind
// in text, ending code, beeps and cursor.
struct EDIT_CASE {
  const char* NAME;
  FIELD_KIND KIND;
  uint8_t L;
  std::string START, KEYS, WANT;
  // The code that ended the edit, as left in R_CHAR: 13 for Enter, 27 for Esc, 132 and 133 for the
  // right and left button, or the upper-cased letter in a yes/no field.
  uint8_t WANT_CHAR;
  int WANT_BEEPS;
  // Places count from 1. The last key is noted before it acts, so this is where the keys before it
  // left the cursor.
  int WANT_PLACE;   // the cursor's place in the field when the last key was read
  void (*SETUP)();
};

// The cursor rests one place after the text, but never beyond place L. In a field of 3, "12345"
// puts 3 on the last place, then 4 and 5 each overwrite it, giving "125"; in insert mode the full
// field drops 4 and 5 and keeps "123". Backspace on a full "123" acts from place 3, so it removes
// the 2 and leaves "13".
const EDIT_CASE EDITS[] = {
    {"empty field, cursor on the first place", INTEGER_FIELD, 5, "", "\r", "", 13, 0, 1, NO_SETUP},
    {"long text cut, cursor on its last place", INTEGER_FIELD, 3, "12345", "\r", "123", 13, 0, 3, NO_SETUP},
    {"typing appends", INTEGER_FIELD, 5, "", "123\r", "123", 13, 0, 4, NO_SETUP},
    {"insert mode, full field ignores silently", INTEGER_FIELD, 3, "", "~I12345\r", "123", 13, 0, 3,
     NO_SETUP},
    {"overwrite on the last place replaces it", INTEGER_FIELD, 3, "", "12345\r", "125", 13, 0, 3, NO_SETUP},
    {"overwrite in the middle", INTEGER_FIELD, 5, "123", "~L~L9\r", "193", 13, 0, 3, NO_SETUP},
    {"no-op movements and deletes are silent", INTEGER_FIELD, 5, "12", "~H\b~L~E~D~R\r", "12", 13, 0, 3,
     NO_SETUP},
    {"right stops at L", INTEGER_FIELD, 3, "123", "~H~R~R~R~R\r", "123", 13, 0, 3, NO_SETUP},
    {"right stops after the text", INTEGER_FIELD, 6, "12", "~H~R~R~R~R\r", "12", 13, 0, 3, NO_SETUP},
    {"end on L stays", INTEGER_FIELD, 3, "123", "~E\r", "123", 13, 0, 3, NO_SETUP},
    {"end goes after the text", INTEGER_FIELD, 5, "12", "~H~E\r", "12", 13, 0, 3, NO_SETUP},
    {"home", INTEGER_FIELD, 5, "12", "~H\r", "12", 13, 0, 1, NO_SETUP},
    {"del removes at the cursor", INTEGER_FIELD, 5, "123", "~H~D\r", "23", 13, 0, 1, NO_SETUP},
    {"backspace removes before the cursor", INTEGER_FIELD, 5, "123", "\b\r", "12", 13, 0, 3, NO_SETUP},
    {"backspace on a full field's last place", INTEGER_FIELD, 3, "123", "\b\r", "13", 13, 0, 2, NO_SETUP},
    {"alt-d clears", INTEGER_FIELD, 5, "123", "~A\r", "", 13, 0, 1, NO_SETUP},
    {"sign away from the first place beeps", INTEGER_FIELD, 5, "12", "-+\r", "12", 13, 2, 3, NO_SETUP},
    {"sign put in front in insert mode", INTEGER_FIELD, 5, "12", "~H~I-\r", "-12", 13, 0, 2, NO_SETUP},
    {"sign overwrites the first place", INTEGER_FIELD, 5, "12", "~H+\r", "+2", 13, 0, 2, NO_SETUP},
    {"sign in a real field", REAL_FIELD, 5, "", "-1\r", "-1", 13, 0, 3, NO_SETUP},
    {"point in a real field", REAL_FIELD, 5, "", "1.5\r", "1.5", 13, 0, 4, NO_SETUP},
    {"second point beeps, also over the first", REAL_FIELD, 6, "1.5", ".~L~L.\r", "1.5", 13, 2, 2, NO_SETUP},
    {"point in an integer field beeps", INTEGER_FIELD, 5, "", "1.\r", "1", 13, 1, 2, NO_SETUP},
    {"letters, blanks and symbols beep in numbers", INTEGER_FIELD, 5, "", "a ,*YN\r", "", 13, 6, 1, NO_SETUP},
    {"yes/no field: other characters beep", YES_NO_FIELD, 1, "N", "1x -.\r", "N", 13, 5, 1, NO_SETUP},
    {"yes/no field: y ends at once", YES_NO_FIELD, 1, "N", "y", "Y", 'Y', 0, 1, NO_SETUP},
    {"yes/no field: n ends at once", YES_NO_FIELD, 1, "Y", "n", "N", 'N', 0, 1, NO_SETUP},
    {"yes/no field: Y ends at once", YES_NO_FIELD, 1, "N", "Y", "Y", 'Y', 0, 1, NO_SETUP},
    {"yes/no field: Enter keeps the letter", YES_NO_FIELD, 1, "Y", "\r", "Y", 13, 0, 1, NO_SETUP},
    {"yes/no field: del empties", YES_NO_FIELD, 1, "Y", "~D\r", "", 13, 0, 1, NO_SETUP},
    {"yes/no field: ins does nothing", YES_NO_FIELD, 1, "Y", "~Iy", "Y", 'Y', 0, 1, NO_SETUP},
    {"esc ends without taking the text", INTEGER_FIELD, 5, "1", "23\x1b", "1", 27, 0, 4, NO_SETUP},
    // clang-format off
    {"esc beeps when not allowed", INTEGER_FIELD, 5, "1", "2\x1b" "3\r", "123", 13, 1, 4, NO_ESC},
    // clang-format on
    {"esc as an end code still leaves the text", INTEGER_FIELD, 5, "1", "23\x1b", "1", 27, 0, 4, ESC_ENDS},
    {"an added end code takes the text", INTEGER_FIELD, 5, "1", "23\t", "123", 9, 0, 4, TAB_ENDS},
    {"enter ends through the table too", INTEGER_FIELD, 5, "1", "2\r", "12", 13, 0, 3, NO_END_CODES},
    {"no upper-casing in a number field", INTEGER_FIELD, 5, "5", "a\r", "5", 13, 1, 2, A_ENDS},
    {"upper-casing before the end test in yes/no", YES_NO_FIELD, 1, "N", "a", "N", 'A', 0, 1, A_ENDS},
    {"right button ends like esc", INTEGER_FIELD, 5, "1", "2~[", "1", 132, 0, 3, NO_SETUP},
    {"right button beeps when esc is not allowed", INTEGER_FIELD, 5, "1", "~r\r", "1", 13, 1, 2, NO_ESC},
    {"left button ends like enter", INTEGER_FIELD, 5, "1", "2~]", "12", 133, 0, 3, NO_SETUP},
    {"left button ends through the table too", INTEGER_FIELD, 5, "1", "2~]", "12", 133, 0, 3, NO_END_CODES},
    {"pointer up and down are silent", INTEGER_FIELD, 5, "", "~u~d1\r", "1", 13, 0, 2, NO_SETUP},
    {"pointer left and right move", INTEGER_FIELD, 5, "123", "~<~<~>5\r", "125", 13, 0, 4, NO_SETUP},
    {"arrows up and down, pages, tab and F1 beep", INTEGER_FIELD, 5, "", "~U~W~P~N\t~1\r", "", 13, 6, 1,
     NO_SETUP},
    {"erase default: first character clears", INTEGER_FIELD, 5, "123", "4\r", "4", 13, 0, 2, ERASE},
    {"erase default: only the first key clears", INTEGER_FIELD, 5, "123", "45\r", "45", 13, 0, 3, ERASE},
    {"erase default: a movement first keeps the text", INTEGER_FIELD, 5, "123", "~L4\r", "124", 13, 0, 4,
     ERASE},
    {"erase default: a refused key first keeps the text", INTEGER_FIELD, 5, "123", "x4\r", "1234", 13, 1, 5,
     ERASE},
    {"erase default: del first keeps clearing off", INTEGER_FIELD, 5, "123", "\b4\r", "124", 13, 0, 4, ERASE},
    {"erase default: point refused on a text with one", REAL_FIELD, 5, "1.5", ".2\r", "1.52", 13, 1, 5,
     ERASE},
    {"erase default: point clears a text without one", REAL_FIELD, 5, "15", ".2\r", ".2", 13, 0, 3, ERASE},
    {"erase default: sign refused away from the start", INTEGER_FIELD, 5, "12", "-\r", "12", 13, 1, 3, ERASE},
    {"erase default: sign clears from the start", INTEGER_FIELD, 5, "12", "-\r", "-", 13, 0, 2,
     ERASE_AT_START},
    {"erase default: never in yes/no", YES_NO_FIELD, 1, "N", "y", "Y", 'Y', 0, 1, ERASE},
    {"cursor may start on the first place", INTEGER_FIELD, 5, "123", "9\r", "923", 13, 0, 2, AT_START},
    {"editing may start in insert mode", INTEGER_FIELD, 5, "123", "~H9\r", "9123", 13, 0, 2, INSERTING},
    {"ins flips the mode", INTEGER_FIELD, 5, "123", "~I~H9~I8\r", "9823", 13, 0, 3, NO_SETUP},
};

TEST_F(Editor, KeyTable) {
  for (const EDIT_CASE& C : EDITS) {
    SCOPED_TRACE(C.NAME);
    // Each row needs a fresh machine, so that beeps, noted keys and settings do not carry over. It
    // must come before C.SETUP, whose changes are made on top of the defaults.
    SetUp();
    C.SETUP();
    QUEUE(C.KEYS);
    std::string S = C.START;
    // Set to the wrong value beforehand, so that the check below shows the editor clears it.
    R_NULL = true;
    EDIT_FIELD(10, 5, C.L, 0, 7, C.KIND, S);
    EXPECT_EQ(S, C.WANT);
    EXPECT_EQ(R_CHAR, C.WANT_CHAR);
    EXPECT_FALSE(R_NULL);
    EXPECT_EQ(ERROR_BEEPS(), C.WANT_BEEPS);
    // No key may be left over: an edit that ended too early would leave some in the buffer.
    EXPECT_EQ(script::PENDING(), 0);
    // Calling back() on an empty vector is undefined, so the case stops here if no key was noted.
    ASSERT_FALSE(SEEN.empty());
    // Place 1 is column 10, hence the - 1.
    EXPECT_EQ(SEEN.back().CURSOR_COL, 10 + C.WANT_PLACE - 1);
    EXPECT_EQ(SEEN.back().CURSOR_ROW, 5);
    // The field as the editor leaves it: the final text padded with dots.
    std::string SHOWN = S.substr(0, C.L);
    // SHOWN was cut to at most L characters, so this unsigned subtraction cannot wrap round.
    SHOWN += std::string(C.L - SHOWN.size(), DOT);
    EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 10, SHOWN));
  }
}

// Refused keys typed ahead (a paste: the keys in the buffer together) each
// sound their beep, but none holds up the keys behind it; keys typed one by
// one, as a person types, have their beeps whole.
TEST_F(Editor, BeepsHoldUpNoKeysTypedAhead) {
  struct CASE {
    bool TOGETHER;
    // Three refused keys at 50 ms a beep make 150 ms when each beep is waited for, and 0 when none
    // is.
    uint64_t WANT_MS;
  } CASES[] = {{true, 0}, {false, 150}};
  for (const CASE& C : CASES) {
    SCOPED_TRACE(C.TOGETHER ? "typed ahead" : "one by one");
    SetUp();
    for (char K : std::string("1abc\r")) {
      // Each key after the first joins the one before it, so the whole string is in the buffer at
      // once.
      if (C.TOGETHER && K != '1') script::TOGETHER();
      script::TYPE(std::string(1, K));
    }
    std::string S;
    EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
    EXPECT_EQ(S, "1");
    // The number of tones is the same both ways; only the time on the clock differs.
    EXPECT_EQ(script::TONES().size(), 3u);
    EXPECT_EQ(pc::NOW_MS(), C.WANT_MS);
  }
}

// ---- Drawing and the cursor --------------------------------------------------------

TEST_F(Editor, DrawsThePaddedTextInTheFieldColours) {
  QUEUE("7\r");
  std::string S = "12";
  EDIT_FIELD(10, 5, 5, 14, 1, INTEGER_FIELD, S);
  // One screen for each key read: the first before the 7 acts, the second before Enter does.
  ASSERT_EQ(SEEN.size(), 2u);
  const script::SCREEN& FIRST = SEEN[0];
  EXPECT_TRUE(harness::ROW_IS(FIRST, 5, 10, std::string("12") + DOT + DOT + DOT));
  for (int COL = 10; COL < 15; ++COL) EXPECT_EQ(FIRST.ATTRIBUTE(COL, 5), 0x1E);
  EXPECT_EQ(FIRST.ATTRIBUTE(15, 5), 0x07);
  EXPECT_EQ(FIRST.ATTRIBUTE(9, 5), 0x07);
  EXPECT_TRUE(harness::ROW_IS(SEEN[1], 5, 10, std::string("127") + DOT + DOT));
  EXPECT_EQ(SEEN[1].CURSOR_COL, 13);
}

TEST_F(Editor, AnyWhitespaceCharacter) {
  RTTT.WHITESPACE = '_';
  QUEUE("\r");
  std::string S = "1";
  EDIT_FIELD(10, 5, 4, 0, 7, INTEGER_FIELD, S);
  // The blank at the end of the expected text shows that the padding stops after the field's 4
  // places.
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 10, "1___ "));
}

TEST_F(Editor, CancelledEditShowsTheCallersText) {
  // The text is cleared and 99 typed before Esc, so the screen differs from the caller's text and
  // has to be drawn again on the way out.
  QUEUE("~A99\x1b");
  std::string S = "45";
  EDIT_FIELD(10, 5, 4, 0, 7, INTEGER_FIELD, S);
  EXPECT_EQ(S, "45");
  EXPECT_TRUE(harness::ROW_IS(SEEN.back(), 5, 10, std::string("99") + DOT + DOT));
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 10, std::string("45") + DOT + DOT));
}

TEST_F(Editor, FieldPastColumn80MovesLeft) {
  QUEUE("1\r");
  std::string S;
  // Columns 75 to 84 would pass the edge by 4, so the field moves to 71 to 80.
  EDIT_FIELD(75, 5, 10, 0, 7, INTEGER_FIELD, S);
  const script::SCREEN N = script::SCREEN_NOW();
  EXPECT_TRUE(harness::ROW_IS(N, 5, 71, "1" + std::string(9, DOT)));
  EXPECT_EQ(N.ATTRIBUTE(70, 5), 0x07);
  // The first cell of the next row must be untouched: nothing wrapped round past column 80.
  EXPECT_EQ(N.ATTRIBUTE(1, 6), 0x07);
  EXPECT_EQ(SEEN[0].CURSOR_COL, 71);
}

TEST_F(Editor, RightJustifiedAfterEditingNumbersOnly) {
  RTTT.RIGHTJUSTIFY = true;
  QUEUE("42\r");
  std::string S;
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  EXPECT_TRUE(harness::ROW_IS(SEEN.back(), 5, 10, std::string("42") + DOT + DOT + DOT));   // while editing
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 10, std::string() + DOT + DOT + DOT + "42"));
  for (int COL = 10; COL < 15; ++COL) EXPECT_EQ(script::SCREEN_NOW().ATTRIBUTE(COL, 5), FIELD);

  // The 1 and the 5 are taken and the second point is refused; Esc then drops the edit, and the
  // caller's "3.25" is what gets justified in the 6 places.
  QUEUE("1.5\x1b");
  S = "3.25";
  EDIT_FIELD(10, 7, 6, 0, 7, REAL_FIELD, S);   // a cancelled edit too
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 7, 10, std::string() + DOT + DOT + "3.25"));

  QUEUE("\r");
  S = "Y";
  EDIT_FIELD(10, 9, 3, 0, 7, YES_NO_FIELD, S);
  EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 9, 10, std::string("Y") + DOT + DOT));
}

TEST_F(Editor, CursorShapesAndTheSavedCursor) {
  // A position and a shape that the editor does not use itself, so that finding them afterwards
  // proves they were restored.
  WINTTT5::GOTOXY(60, 20);
  WINTTT5::SIZECURSOR(1, 3);
  QUEUE("~I1~I\r");
  std::string S;
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  // The four keys are ins, 1, ins and Enter. Each entry shows the cursor before its key acts, so
  // the effect of the first ins is in SEEN[1] and that of the second in SEEN[3].
  ASSERT_EQ(SEEN.size(), 4u);
  EXPECT_EQ(SEEN[0].CURSOR_START, 6);   // overwrite: the normal cursor
  EXPECT_EQ(SEEN[0].CURSOR_END, 7);
  EXPECT_EQ(SEEN[1].CURSOR_START, 4);   // insert: the half-height block
  EXPECT_EQ(SEEN[1].CURSOR_END, 7);
  EXPECT_EQ(SEEN[3].CURSOR_START, 6);
  const script::SCREEN AFTER = script::SCREEN_NOW();
  EXPECT_EQ(AFTER.CURSOR_COL, 60);
  EXPECT_EQ(AFTER.CURSOR_ROW, 20);
  EXPECT_EQ(AFTER.CURSOR_START, 1);
  EXPECT_EQ(AFTER.CURSOR_END, 3);

  // Ending in insert mode still gives the saved shape back.
  SEEN.clear();
  RTTT.INSERT = true;
  QUEUE("\x1b");
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  EXPECT_EQ(SEEN[0].CURSOR_START, 4);
  EXPECT_EQ(script::SCREEN_NOW().CURSOR_START, 1);
  EXPECT_EQ(script::SCREEN_NOW().CURSOR_COL, 60);
}

TEST_F(Editor, InsInAYesNoFieldKeepsTheCursor) {
  QUEUE("~I\r");
  std::string S = "N";
  EDIT_FIELD(10, 5, 1, 0, 7, YES_NO_FIELD, S);
  // SEEN[1] is the read after ins, and the cursor is still the overwrite shape.
  EXPECT_EQ(SEEN[1].CURSOR_START, 6);
  EXPECT_EQ(SEEN[1].CURSOR_END, 7);
}

TEST(EditorMono, CursorShapesOnAMonochromeDisplay) {
  // This test does not use the Editor fixture, whose SetUp powers up a VGA machine, so it clears
  // SEEN and sets the hook itself.
  harness::POWER_UP(pc::ADAPTER::MONO);
  SEEN.clear();
  KEYTTT5::KTTT.PRESSED_HOOK = NOTE_KEY;
  QUEUE("~I\r");
  std::string S;
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  EXPECT_EQ(SEEN[0].CURSOR_START, 12);
  EXPECT_EQ(SEEN[0].CURSOR_END, 13);
  EXPECT_EQ(SEEN[1].CURSOR_START, 8);
  EXPECT_EQ(SEEN[1].CURSOR_END, 13);
}

TEST_F(Editor, EveryEditStartsFromTheSettings) {
  // Ins and the erase of the first key last for one edit only.
  RTTT.ERASEDEFAULT = true;
  // Ins is the first key, so it uses up the erasing and "12" stays.
  QUEUE("~I\r");
  std::string S = "12";
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  // Ins changed the mode of that edit and not the setting.
  EXPECT_FALSE(RTTT.INSERT);
  // Had insert mode lasted, the 9 would have gone in front and given "912".
  QUEUE("~H9\r");
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  EXPECT_EQ(S, "92");   // overwrite again, and Home as first key kept the text
  // The erasing is armed again for this edit: without it the 7 would be appended, giving "927".
  QUEUE("7\r");
  EDIT_FIELD(10, 5, 5, 0, 7, INTEGER_FIELD, S);
  EXPECT_EQ(S, "7");
}

// A field of length 0 has no place for the cursor; every key must leave it
// harmless, Del included (it once removed from before the text's start).
TEST_F(Editor, FieldOfLengthZeroTakesNothing) {
  for (const char* KEYS : {"~D\b~E5\r", "~D5~D~E~R~D~L~H~D\b~A-\r"}) {
    SCOPED_TRACE(KEYS);
    SetUp();
    QUEUE(KEYS);
    std::string S = "12";
    // The starting text is cut to the field's length, here to nothing, and Enter then hands the
    // empty text back.
    EDIT_FIELD(10, 5, 0, 0, 7, INTEGER_FIELD, S);
    EXPECT_EQ(S, "");
    EXPECT_EQ(R_CHAR, 13);
    // Columns 9 to 11 surround the place where the field would be; all three must stay blank.
    EXPECT_TRUE(harness::ROW_IS(script::SCREEN_NOW(), 5, 9, "   "));
  }
}

}   // namespace
