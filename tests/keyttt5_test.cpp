#include "ui/keyttt5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/pc.h"
#include "console/pc_internal.h"
#include "console/script/script.h"
#include "tests/harness.h"

using namespace KEYTTT5;

namespace {

constexpr bool WITH_MOUSE = true;
constexpr bool NO_MOUSE = false;

void POWER(bool MOUSE) { harness::POWER_UP(pc::ADAPTER::VGA, MOUSE); }

// ---- Start-up and driver ---------------------------------------------------

TEST(KeyStartUp, FindsTheMouseAndSetsDefaults) {
  POWER(WITH_MOUSE);
  EXPECT_TRUE(MOUSED);
  EXPECT_EQ(HORIZ_SENSITIVITY, 1);
  EXPECT_EQ(KTTT.IDLE_HOOK, &NO_IDLE_HOOK);
  EXPECT_EQ(KTTT.PRESSED_HOOK, &NO_PRESSED_HOOK);
  EXPECT_FALSE(KTTT.CLICK);

  POWER(NO_MOUSE);
  EXPECT_FALSE(MOUSED);
}

TEST(KeyStartUp, MouseInstalledTrustsTheVectorFirst) {
  POWER(WITH_MOUSE);
  // An empty vector: the driver is not called, so its reset does not
  // re-centre the pointer.
  pc::POKEW(0x0000, 0x00CC, 0);
  pc::MOUSE_X = 5;
  EXPECT_FALSE(MOUSE_INSTALLED());
  EXPECT_EQ(pc::MOUSE_X, 5);

  pc::POKEW(0x0000, 0x00CC, 0x1234);
  EXPECT_TRUE(MOUSE_INSTALLED());
  EXPECT_EQ(pc::MOUSE_X, 320);   // reset by the driver

  // A vector without a driver behind it: the reset answers AX = 0.
  POWER(NO_MOUSE);
  pc::POKEW(0x0000, 0x00CC, 0x1234);
  EXPECT_FALSE(MOUSE_INSTALLED());
}

TEST(KeyMouse, MoveMouseLandsOnTheCellsLastUnit) {
  POWER(WITH_MOUSE);
  MOVE_MOUSE(40, 13);
  EXPECT_EQ(pc::MOUSE_X, 319);
  EXPECT_EQ(pc::MOUSE_Y, 103);
  BUTTON B = BOTHB;
  int16_t X = -1, Y = -1;
  GET_MOUSE_ACTION(B, X, Y);
  EXPECT_EQ(B, NOB);
  EXPECT_EQ(X, 39);
  EXPECT_EQ(Y, 12);

  MOVE_MOUSE(1, 1);
  GET_MOUSE_ACTION(B, X, Y);
  EXPECT_EQ(X, 0);
  EXPECT_EQ(Y, 0);

  const uint8_t BITS[] = {0, 1, 2, 3};
  const BUTTON WANT[] = {NOB, LEFTB, RIGHTB, BOTHB};
  for (int I = 0; I < 4; ++I) {
    pc::MOUSE_SET_BUTTONS(BITS[I]);
    GET_MOUSE_ACTION(B, X, Y);
    EXPECT_EQ(B, WANT[I]) << "bits " << int(BITS[I]);
  }
}

// ---- Keyboard ---------------------------------------------------------------

TEST(KeyRead, PlainKeysKeepTheirCharacter) {
  POWER(NO_MOUSE);
  script::TYPE("a\r\x1b\b\t ~");
  script::KEY(1, 30);    // Ctrl-A
  script::KEY(200, 0);   // typed on the keypad with Alt
  script::KEY(255, 0);
  const uint8_t WANT[] = {'a', 13, 27, 8, 9, ' ', '~', 1, 200, 255};
  for (uint8_t W : WANT) EXPECT_EQ(GETKEY(), W);
  EXPECT_EQ(script::PENDING(), 0);
}

struct SCAN_RANGE {
  int FIRST, LAST;   // scan codes
  int CODE;          // code of FIRST (the rest follow on), or 0: dropped
};

// Every scan code exactly once.
// clang-format off
const SCAN_RANGE SCAN_TABLE[] = {
    {0,   14,  0},     // Ctrl-2 (3), Alt-BackSpace (14), ...
    {15,  15,  143},   // Shift-Tab
    {16,  25,  144},   // Alt-Q .. Alt-P
    {26,  29,  0},     // Alt-Enter (28), ...
    {30,  38,  158},   // Alt-A .. Alt-L
    {39,  43,  0},
    {44,  50,  172},   // Alt-Z .. Alt-M
    {51,  58,  0},
    {59,  68,  187},   // F1 .. F10
    {69,  70,  0},
    {71,  73,  199},   // Home, Up, PgUp
    {74,  74,  0},
    {75,  75,  203},   // Left
    {76,  76,  0},
    {77,  77,  205},   // Right
    {78,  78,  0},
    {79,  127, 207},   // End, Down, ... Alt-8 255
    {128, 140, 134},   // Alt-9 134 .. Alt-F12 146
    {141, 255, 0},     // Ctrl-Up (141), ...
};
// clang-format on

TEST(KeyRead, EveryScanCodeMapsOrIsDropped) {
  POWER(NO_MOUSE);
  int NEXT_SCAN = 0;
  for (const SCAN_RANGE& R : SCAN_TABLE) {
    ASSERT_EQ(R.FIRST, NEXT_SCAN) << "table has a gap or overlap";
    NEXT_SCAN = R.LAST + 1;
    for (int S = R.FIRST; S <= R.LAST; ++S) {
      // Each extended key followed by a plain one: a dropped key gives the
      // plain key in its place, a mapped one leaves it for the next call.
      script::EXTENDED(uint8_t(S));
      script::TYPE("z");
      if (R.CODE != 0) {
        EXPECT_EQ(int(GETKEY()), R.CODE + (S - R.FIRST)) << "scan code " << S;
      }
      EXPECT_EQ(GETKEY(), 'z') << "after scan code " << S;
      EXPECT_EQ(pc::KEYS_QUEUED(), 0);
      EXPECT_FALSE(console::KEYPRESSED()) << "half a key left after scan code " << S;
    }
  }
  EXPECT_EQ(NEXT_SCAN, 256);
}

TEST(KeyRead, NamedKeysAndSharedCodes) {
  POWER(NO_MOUSE);
  struct CASE {
    uint8_t SCAN, CODE;
  };
  const CASE CASES[] = {
      {72, 200},    // Up
      {59, 187},    // F1
      {83, 211},    // Del
      {32, 160},    // Alt-D
      {15, 143},    // Shift-Tab
      {137, 143},   // Ctrl-F11, same as Shift-Tab
      {138, 144},   // Ctrl-F12, same as Alt-Q
      {139, 145},   // Alt-F11, same as Alt-W
      {140, 146},   // Alt-F12, same as Alt-E
      {127, 255},   // Alt-8
      {128, 134},   // Alt-9
  };
  for (const CASE& C : CASES) script::EXTENDED(C.SCAN);
  for (const CASE& C : CASES) EXPECT_EQ(int(GETKEY()), int(C.CODE)) << "scan code " << int(C.SCAN);
}

// The names of the codes, each against the key that gives it: an extended
// key by its scan code, Alt with a letter by the letter's key.
TEST(KeyRead, NamedCodesAreWhatTheKeysGive) {
  POWER(NO_MOUSE);
  struct CASE {
    uint8_t SCAN, NAMED;
  };
  const CASE CASES[] = {
      {15, KEY_SHIFT_TAB}, {71, KEY_HOME},       {72, KEY_UP},         {73, KEY_PGUP},
      {75, KEY_LEFT},      {77, KEY_RIGHT},      {79, KEY_END},        {80, KEY_DOWN},
      {81, KEY_PGDN},      {82, KEY_INS},        {83, KEY_DEL},        {59, KEY_F1},
      {60, KEY_F2},        {61, KEY_F3},         {62, KEY_F4},         {63, KEY_F5},
      {64, KEY_F6},        {65, KEY_F7},         {66, KEY_F8},         {67, KEY_F9},
      {68, KEY_F10},       {133, KEY_F11},       {134, KEY_F12},       {84, KEY_SHIFT_F1},
      {94, KEY_CTRL_F1},   {104, KEY_ALT_F1},    {115, KEY_CTRL_LEFT}, {116, KEY_CTRL_RIGHT},
      {117, KEY_CTRL_END}, {118, KEY_CTRL_PGDN}, {119, KEY_CTRL_HOME}, {132, KEY_CTRL_PGUP},
      {120, KEY_ALT_1},    {128, KEY_ALT_9},     {129, KEY_ALT_0},
  };
  for (const CASE& C : CASES) {
    script::EXTENDED(C.SCAN);
    EXPECT_EQ(int(GETKEY()), int(C.NAMED)) << "scan code " << int(C.SCAN);
  }
  const uint8_t ALT[26] = {KEY_ALT_A, KEY_ALT_B, KEY_ALT_C, KEY_ALT_D, KEY_ALT_E, KEY_ALT_F, KEY_ALT_G,
                           KEY_ALT_H, KEY_ALT_I, KEY_ALT_J, KEY_ALT_K, KEY_ALT_L, KEY_ALT_M, KEY_ALT_N,
                           KEY_ALT_O, KEY_ALT_P, KEY_ALT_Q, KEY_ALT_R, KEY_ALT_S, KEY_ALT_T, KEY_ALT_U,
                           KEY_ALT_V, KEY_ALT_W, KEY_ALT_X, KEY_ALT_Y, KEY_ALT_Z};
  for (char L = 'a'; L <= 'z'; ++L) {
    script::EXTENDED(pc::SCAN_OF_CHARACTER(uint8_t(L)));
    EXPECT_EQ(int(GETKEY()), int(ALT[L - 'a'])) << "Alt-" << L;
  }
  script::TYPE("\b\t\r\x1b ");
  for (uint8_t NAMED : {KEY_BACKSPACE, KEY_TAB, KEY_ENTER, KEY_ESC, KEY_SPACE}) EXPECT_EQ(GETKEY(), NAMED);
}

TEST(KeyRead, DroppedKeysInARowAreAllSkipped) {
  POWER(NO_MOUSE);
  script::EXTENDED(14);
  script::EXTENDED(141);
  script::EXTENDED(0);
  script::TYPE("q");
  EXPECT_EQ(GETKEY(), 'q');
  EXPECT_EQ(script::PENDING(), 0);
}

// ---- Hooks --------------------------------------------------------------------

int IDLE_CALLS = 0;
int KEY_ON_CALL = 0;

// Counts its calls, lets a little time pass so the wait never looks idle to
// the script, and on the chosen call puts a key into the keyboard buffer.
void COUNTING_IDLE() {
  ++IDLE_CALLS;
  console::DELAY(1);
  if (IDLE_CALLS == KEY_ON_CALL) pc::KEY_ARRIVED('x', 45);
}

std::vector<uint8_t> PRESSED_SEEN;

void UPPER_PRESSED(uint8_t& CH) {
  PRESSED_SEEN.push_back(CH);
  if (CH >= 'a' && CH <= 'z') CH = uint8_t(CH - 32);
  if (CH == 200) CH = 0;
}

class KeyHooks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    POWER(GetParam());
    IDLE_CALLS = 0;
    KEY_ON_CALL = 0;
    PRESSED_SEEN.clear();
  }
};

TEST_P(KeyHooks, IdleHookRunsOnEveryPassOfTheWait) {
  KTTT.IDLE_HOOK = COUNTING_IDLE;
  KEY_ON_CALL = 10;
  EXPECT_EQ(GETKEY(), 'x');
  EXPECT_EQ(IDLE_CALLS, 10);
}

TEST_P(KeyHooks, IdleHookIsNotRunAgainAfterADroppedKey) {
  KTTT.IDLE_HOOK = COUNTING_IDLE;
  script::EXTENDED(14);
  script::AFTER(500);
  script::TYPE("q");
  EXPECT_EQ(GETKEY(), 'q');
  EXPECT_EQ(IDLE_CALLS, 1);
}

TEST_P(KeyHooks, PressedHookSeesAndChangesTheCode) {
  KTTT.PRESSED_HOOK = UPPER_PRESSED;
  script::TYPE("a");
  script::EXTENDED(14);   // dropped: the hook never sees it
  script::TYPE("b");
  script::EXTENDED(72);   // Up, turned into 0 by the hook
  EXPECT_EQ(GETKEY(), 'A');
  EXPECT_EQ(GETKEY(), 'B');
  EXPECT_EQ(GETKEY(), 0);
  EXPECT_EQ(PRESSED_SEEN, (std::vector<uint8_t>{'a', 'b', 200}));
}

INSTANTIATE_TEST_SUITE_P(MouseOrNot, KeyHooks, ::testing::Bool());

TEST(KeyHooksMouse, PressedHookSeesMouseCodes) {
  POWER(WITH_MOUSE);
  PRESSED_SEEN.clear();
  KTTT.PRESSED_HOOK = UPPER_PRESSED;
  script::MOUSE_MOVE(0, -1);
  EXPECT_EQ(GETKEY(), 128);
  EXPECT_EQ(PRESSED_SEEN, (std::vector<uint8_t>{128}));
}

// ---- Click ----------------------------------------------------------------------

// Checks that TONES holds COUNT clicks: 1000 Hz replaced at once by 50 Hz for 5 ms.
::testing::AssertionResult CLICKS_ARE(int COUNT) {
  const std::vector<script::TONE>& T = script::TONES();
  if (T.size() != size_t(COUNT) * 2)
    return ::testing::AssertionFailure() << T.size() << " tones, want " << COUNT * 2;
  for (int I = 0; I < COUNT; ++I) {
    const script::TONE& HIGH = T[size_t(I) * 2];
    const script::TONE& LOW = T[size_t(I) * 2 + 1];
    if (HIGH.HZ != 1000 || LOW.HZ != 50)
      return ::testing::AssertionFailure() << "click " << I << ": " << HIGH.HZ << " then " << LOW.HZ << " Hz";
    if (LOW.START_MS != HIGH.START_MS || LOW.END_MS != LOW.START_MS + 5)
      return ::testing::AssertionFailure() << "click " << I << ": 50 Hz from " << LOW.START_MS << " to "
                                           << LOW.END_MS << ", 1000 Hz from " << HIGH.START_MS;
  }
  if (pc::SPEAKER_HZ != 0) return ::testing::AssertionFailure() << "speaker left on";
  return ::testing::AssertionSuccess();
}

TEST(KeyClick, EachKeyboardReadClicks) {
  POWER(WITH_MOUSE);
  KTTT.CLICK = true;
  script::TYPE("a");
  EXPECT_EQ(GETKEY(), 'a');
  EXPECT_TRUE(CLICKS_ARE(1));
  EXPECT_EQ(pc::NOW_MS(), 5u);

  // The scan-code half of an extended key does not click.
  script::EXTENDED(59);
  EXPECT_EQ(GETKEY(), 187);
  EXPECT_TRUE(CLICKS_ARE(2));

  // A dropped key clicks, and so does the key read after it.
  script::EXTENDED(14);
  script::TYPE("b");
  EXPECT_EQ(GETKEY(), 'b');
  EXPECT_TRUE(CLICKS_ARE(4));

  // A mouse code reads no key and so does not click.
  script::MOUSE_MOVE(0, -1);
  EXPECT_EQ(GETKEY(), 128);
  EXPECT_TRUE(CLICKS_ARE(4));
}

TEST(KeyClick, NoClickByDefault) {
  POWER(NO_MOUSE);
  script::TYPE("a");
  script::EXTENDED(14);
  script::TYPE("b");
  EXPECT_EQ(GETKEY(), 'a');
  EXPECT_EQ(GETKEY(), 'b');
  EXPECT_TRUE(script::TONES().empty());
  EXPECT_EQ(pc::NOW_MS(), 0u);
}

// ---- Mouse codes ------------------------------------------------------------------

struct MOTION {
  int DCOL, DROW;
  int CODE;   // 0: no code, the key typed after the motion comes instead
};

TEST(KeyMouse, DeadZonesAroundTheCentre) {
  const MOTION CASES[] = {
      {0, 0, 0},    {0, -1, 128},  {0, -5, 128},                  // up: from row 11
      {0, 1, 0},    {0, 2, 0},     {0, 3, 129},                   // down: only from row 15
      {-1, 0, 130}, {-10, 0, 130},                                // left: from column 38
      {1, 0, 0},    {2, 0, 0},     {3, 0, 131},                   // right: only from column 42
      {3, 3, 129},  {-3, -3, 128}, {3, -1, 128},  {-1, 3, 129},   // vertical first
      {2, 2, 0},    {-40, 0, 130}, {40, 12, 129},                 // to the screen's edges
  };
  for (const MOTION& M : CASES) {
    POWER(WITH_MOUSE);
    script::MOUSE_MOVE(M.DCOL, M.DROW);
    script::TYPE("k");
    const int WANT = M.CODE ? M.CODE : 'k';
    EXPECT_EQ(int(GETKEY()), WANT) << "motion " << M.DCOL << "," << M.DROW;
    if (M.CODE) {
      EXPECT_EQ(pc::KEYS_QUEUED() + script::PENDING(), 1) << "the key is left for the next call";
      EXPECT_EQ(GETKEY(), 'k');
    }
    EXPECT_EQ(pc::NOW_MS(), 0u);
  }
}

TEST(KeyMouse, HorizontalSensitivityWidensTheSideZones) {
  POWER(WITH_MOUSE);
  HORIZ_SENSITIVITY = 3;
  script::MOUSE_MOVE(-2, 0);   // column 37: inside
  script::TYPE("k");
  script::MOUSE_MOVE(-3, 0);   // column 36, measured from the centre again
  EXPECT_EQ(GETKEY(), 'k');
  EXPECT_EQ(GETKEY(), 130);
}

TEST(KeyMouse, EveryCallMeasuresFromTheCentre) {
  POWER(WITH_MOUSE);
  script::MOUSE_MOVE(0, -1);
  script::TYPE("k");
  EXPECT_EQ(GETKEY(), 128);
  EXPECT_EQ(GETKEY(), 'k');   // the pointer was put back, so no second 128
  BUTTON B = BOTHB;
  int16_t X = 0, Y = 0;
  GET_MOUSE_ACTION(B, X, Y);
  EXPECT_EQ(X, 39);
  EXPECT_EQ(Y, 12);
}

TEST(KeyMouse, HeldLeftButtonRepeatsAbout200MsApart) {
  POWER(WITH_MOUSE);
  script::MOUSE_BUTTONS(1);
  const uint64_t WANT_MS[] = {200, 400, 600};
  for (uint64_t W : WANT_MS) {
    EXPECT_EQ(GETKEY(), 133);
    EXPECT_EQ(pc::NOW_MS(), W);
    EXPECT_EQ(pc::MOUSE_PRESSES[0], 0) << "press count emptied";
  }
}

TEST(KeyMouse, RightButtonGives132AndEmptiesItsCount) {
  POWER(WITH_MOUSE);
  script::CLICK(2);
  script::TYPE("k");
  pc::MOUSE_PRESSES[0] = 7;   // the left count is not the right button's business
  EXPECT_EQ(GETKEY(), 132);
  EXPECT_EQ(pc::NOW_MS(), 200u);
  EXPECT_EQ(pc::MOUSE_PRESSES[1], 0);
  EXPECT_EQ(pc::MOUSE_PRESSES[0], 7);
  // The release arrives on the next call's query; it gives no code.
  EXPECT_EQ(GETKEY(), 'k');
  EXPECT_EQ(pc::NOW_MS(), 200u);
}

TEST(KeyMouse, BothButtonsGiveNoCodeAndNoPause) {
  POWER(WITH_MOUSE);
  script::MOUSE_BUTTONS(3);
  script::TYPE("k");
  EXPECT_EQ(GETKEY(), 'k');
  EXPECT_EQ(pc::NOW_MS(), 0u);
}

TEST(KeyMouse, MotionBeyondTheDeadZoneBeatsAButtonOfTheSamePass) {
  POWER(WITH_MOUSE);
  script::MOUSE_MOVE(-2, 0);
  script::TOGETHER();
  script::MOUSE_BUTTONS(1);
  EXPECT_EQ(GETKEY(), 130);
  EXPECT_EQ(pc::NOW_MS(), 200u);   // the button's pause was still taken
  EXPECT_EQ(pc::MOUSE_PRESSES[0], 0);

  // Within the dead zone the button wins.
  POWER(WITH_MOUSE);
  script::MOUSE_MOVE(1, 1);
  script::TOGETHER();
  script::MOUSE_BUTTONS(1);
  EXPECT_EQ(GETKEY(), 133);
}

TEST(KeyMouse, KeyAndMouseTogetherMouseFirstKeyStaysWaiting) {
  POWER(WITH_MOUSE);
  script::TYPE("k");
  script::TOGETHER();
  script::MOUSE_MOVE(3, 0);
  EXPECT_EQ(GETKEY(), 131);
  EXPECT_EQ(pc::KEYS_QUEUED(), 1);
  EXPECT_EQ(GETKEY(), 'k');
}

TEST(KeyMouse, MouseLaterThanAWaitingKeyIsNotSeen) {
  POWER(WITH_MOUSE);
  script::TYPE("k");
  script::AFTER(1000);
  script::MOUSE_MOVE(0, -1);
  EXPECT_EQ(GETKEY(), 'k');
  EXPECT_EQ(GETKEY(), 128);
  EXPECT_EQ(pc::NOW_MS(), 1000u);
}

TEST(KeyMouse, WithoutADriverTheMouseIsIgnored) {
  POWER(NO_MOUSE);
  script::MOUSE_MOVE(0, -5);
  script::MOUSE_BUTTONS(1);
  script::TYPE("k");
  EXPECT_EQ(GETKEY(), 'k');
}

// ---- DELAYKEY ---------------------------------------------------------------------

TEST(KeyDelay, StepsWithoutAKey) {
  struct CASE {
    int16_t MS;
    uint64_t WAITED;
  };
  const CASE CASES[] = {
      {10000, 9900}, {250, 100}, {200, 100}, {299, 100}, {300, 200},  {199, 0},
      {150, 0},      {0, 0},     {-5, 0},    {-250, 0},  {-32768, 0}, {32767, 32600},
  };
  for (bool MOUSE : {false, true}) {
    for (const CASE& C : CASES) {
      POWER(MOUSE);
      DELAYKEY(C.MS);
      EXPECT_EQ(pc::NOW_MS(), C.WAITED) << "DELAYKEY(" << C.MS << ")";
    }
  }
}

TEST(KeyDelay, ShortDelaysDoNotLookAtTheKeyboard) {
  for (int16_t MS : {int16_t(150), int16_t(0), int16_t(-5), int16_t(199)}) {
    POWER(NO_MOUSE);
    script::TYPE("k");
    DELAYKEY(MS);
    EXPECT_EQ(pc::NOW_MS(), 0u);
    EXPECT_EQ(script::PENDING(), 1) << "DELAYKEY(" << MS << ") polled the keyboard";
  }
}

TEST(KeyDelay, AKeyEndsTheWaitWithinOneStepAndIsConsumed) {
  for (bool MOUSE : {false, true}) {
    POWER(MOUSE);
    script::AFTER(3000);
    script::TYPE("k");
    DELAYKEY(10000);
    EXPECT_EQ(pc::NOW_MS(), 3000u);
    EXPECT_EQ(script::PENDING(), 0);
    EXPECT_EQ(pc::KEYS_QUEUED(), 0);

    // A key between two steps is noticed at the next one.
    POWER(MOUSE);
    script::AFTER(3050);
    script::TYPE("k");
    DELAYKEY(10000);
    EXPECT_EQ(pc::NOW_MS(), 3100u);
    EXPECT_EQ(pc::KEYS_QUEUED(), 0);
  }
}

TEST(KeyDelay, TheKeyPassesThroughGetkeyWithHooksAndClick) {
  POWER(NO_MOUSE);
  PRESSED_SEEN.clear();
  KTTT.PRESSED_HOOK = UPPER_PRESSED;
  KTTT.CLICK = true;
  script::AFTER(500);
  script::EXTENDED(59);
  DELAYKEY(10000);
  EXPECT_EQ(PRESSED_SEEN, (std::vector<uint8_t>{187}));
  EXPECT_EQ(script::TONES().size(), 2u);
  EXPECT_EQ(pc::NOW_MS(), 505u);
}

TEST(KeyDelay, ADroppedKeyMakesItWaitForTheNextOne) {
  POWER(NO_MOUSE);
  script::AFTER(1000);
  script::EXTENDED(14);
  script::AFTER(20000);
  script::TYPE("k");
  DELAYKEY(10000);
  EXPECT_EQ(pc::NOW_MS(), 21000u);
  EXPECT_EQ(script::PENDING(), 0);
  EXPECT_EQ(pc::KEYS_QUEUED(), 0);
}

TEST(KeyDelay, MouseActionsDoNotEndIt) {
  POWER(WITH_MOUSE);
  script::AFTER(1000);
  script::MOUSE_MOVE(0, -3);
  script::AFTER(1000);
  script::CLICK(1);
  DELAYKEY(10000);
  EXPECT_EQ(pc::NOW_MS(), 9900u);
  EXPECT_EQ(script::PENDING(), 0) << "the mouse events were delivered";
}

}   // namespace
