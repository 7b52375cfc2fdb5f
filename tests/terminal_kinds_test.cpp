// The program on a pseudo-terminal as different terminals see it: which
// modes it sets and puts back for each kind (told by TERM, by what tmux and
// GNU screen put in the environment, and by what the terminal answers when
// asked what it is), and the key and mouse strings that particular
// terminals send.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/sequences/term_input.h"
#include "console/sequences/term_output.h"
#include "console/terminal/term_kinds.h"
#include "tests/support/pty_harness.h"

// After the rest: the terminal description's own names.
#include <term.h>

namespace {

using namespace pty_harness;

const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
const char META_ON[] = "\x1b[?1036;1039s\x1b[?1036;1039h";
const char META_BACK[] = "\x1b[?1036;1039r";
const char KEYPAD_ON[] = "\x1b=";   // of the description's smkx and rmkx, the keypad part
const char KEYPAD_OFF[] = "\x1b>";
// The questions of what the terminal is: its name and version, its
// secondary and its primary device attributes.
const char QUERIES[] = "\x1b[>q\x1b[>c\x1b[?4m\x1b[?67$p\x1b[c";

// What terminals answered those questions, as they sent it.
const char XTERM_ANSWERS[] = "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const char KITTY_ANSWERS[] = "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c";
const char VTE_ANSWERS[] = "\x1b[>65;7006;1c\x1b[?65;1;9c";
const char RXVT_ANSWERS[] = "\x1b[>85;95;0c\x1b[?1;2c";
const char TMUX_ANSWERS[] = "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c";
const char SCREEN_ANSWERS[] = "\x1b[>83;40900;0c\x1b[?1;2c";
const char MOSH_ANSWERS[] = "\x1b[>1;10;0c\x1b[?62c";
// zutty 0.14 and mlterm 3.9, which send no name; and what mlterm answers
// xterm's questions of its keyboard (no modifyOtherKeys level, BackSpace
// sending 127).
const char ZUTTY_ANSWERS[] = "\x1b[>64;0;0c\x1b[?64;1;9;15;21;22c";
const char MLTERM_ANSWERS[] = "\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
const char KONSOLE_ANSWERS[] = "\x1bP>|Konsole 22.12.3\x1b\\\x1b[>1;115;0c\x1b[?62;1;4c";
const char ALACRITTY_ANSWERS[] = "\x1b[>0;1700;1c\x1b[?6c";
// With the kitty keyboard protocol's flags first, as terminals that offer
// it answer; foot, one that the program knows by nothing else.
const char KITTY_FLAGS_ANSWERS[] = "\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c";
const char FOOT_ANSWERS[] = "\x1b[?0u\x1bP>|foot(1.13.1)\x1b\\\x1b[>1;11301;0c\x1b[?62;4;22c";
const char TMUX_FLAGS_ANSWERS[] = "\x1b[?0u\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c";
const char SCREEN_FLAGS_ANSWERS[] = "\x1b[?0u\x1b[>83;40900;0c\x1b[?1;2c";
const char MOSH_FLAGS_ANSWERS[] = "\x1b[?0u\x1b[>1;10;0c\x1b[?62c";

// A case's label as a test name: letters and digits, the rest '_'.
std::string TEST_NAME(const char* LABEL) {
  std::string N;
  for (const char* P = LABEL; *P; ++P) N += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
  return N;
}

bool HAS(const std::string& OUT, const std::string& WHAT) { return OUT.find(WHAT) != std::string::npos; }

struct KIND {
  const char* LABEL;
  const char* TERM;
  std::vector<std::pair<std::string, std::string>> ENV;
  const char* LANG;
  bool MOUSE, META, KEYPAD;
  const char* INSERT_SHAPE;         // what Ins sends for the taller cursor
  const char* ALSO;                 // more that must be sent, or ""
  const char* ANSWERS = "";         // what the terminal answers when asked what it is
  bool ASKED = true;                // whether it is asked
  const char* KEYBOARD = "";        // the keyboard mode set for the session, "" for none
  const char* KEYBOARD_BACK = "";   // and what puts it back
  const char* NEVER = "";           // what must not be sent, or ""
};

// The keyboard modes that tell keys apart, as the program sets them.
const char KITTY_KEYS[] = "\x1b[>25u";
const char KITTY_KEYS_BACK[] = "\x1b[<u";
const char XTERM_KEYS[] = "\x1b[>4;2m";
const char XTERM_KEYS_INITIAL[] = "\x1b[>4m";   // xterm not asked what level it had: its initial one
// xterm's NumLock handling, turned off for the session: xterm's alone.
const char XTERM_NUMLOCK[] = "\x1b[?1035s\x1b[?1035l";
const char XTERM_NUMLOCK_ANY[] = "\x1b[?1035";

// What the program asks of each kind of terminal: mouse reporting in every
// mode a terminal may honour (none inside GNU screen, which then holds a
// lone Esc back, nor on the Linux console); xterm's meta as an Esc prefix
// (not inside a multiplexer, which sends its own, nor through mosh); the
// keypad in application mode; never the repeat (CSI n b); the cursor
// shape beyond what descriptions announce; line drawing enabled where it
// is used. The multiplexers are told by their variables and TERM, and by
// their answers where neither came through (over ssh).
// clang-format off
const KIND KINDS[] = {
    {"xterm-256color", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", ""},
    {"xterm (8 colours)", "xterm", {}, "C.UTF-8", true, true, true, "\x1b[1 q", ""},
    {"GNU screen", "screen", {{"STY", "1.pts-0.host"}}, "C.UTF-8", false, false, true,
     "\x1bP\x1b[1 q\x1b\\", ""},
    {"GNU screen with TERM=xterm-256color", "xterm-256color", {{"STY", "1.pts-0.host"}}, "C.UTF-8", false, false,
     true, "\x1bP\x1b[1 q\x1b\\", ""},
    {"screen-256color without STY (over ssh)", "screen-256color", {}, "C.UTF-8", false, false, true,
     "\x1bP\x1b[1 q\x1b\\", ""},
    {"tmux with screen-256color", "screen-256color", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, "C.UTF-8", true,
     false, true, "\x1b[1 q", ""},
    {"tmux-256color, no UTF-8", "tmux-256color", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, "C", true, false, true, "\x1b[1 q", "\x1b(B\x1b)0"},
    {"rxvt-unicode", "rxvt-unicode-256color", {{"COLORTERM", "rxvt-xpm"}}, "C.UTF-8", true, true, true,
     "\x1b[1 q", ""},
    {"rxvt-unicode with TERM=xterm-256color", "xterm-256color", {{"COLORTERM", "rxvt-xpm"}}, "C.UTF-8", true,
     true, true, "\x1b[1 q", ""},
    {"st", "st-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", ""},
    {"Linux console", "linux", {}, "C.UTF-8", false, false, false, "\x1b[?25h\x1b[?8c", "", "", false},
    {"xterm 379 by its answers", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", XTERM_NUMLOCK,
     XTERM_ANSWERS, true, XTERM_KEYS, XTERM_KEYS_INITIAL},
    {"xterm 379 by its answers, no UTF-8", "xterm-256color", {}, "C", true, true, true, "\x1b[1 q", "",
     XTERM_ANSWERS, true, XTERM_KEYS, XTERM_KEYS_INITIAL},
    {"kitty by its answers", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "", KITTY_ANSWERS},
    {"VTE by its answers", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "", VTE_ANSWERS},
    {"rxvt-unicode by its answers", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "",
     RXVT_ANSWERS},
    {"tmux by its answers alone", "xterm-256color", {}, "C.UTF-8", true, false, true, "\x1b[1 q", "",
     TMUX_ANSWERS},
    {"GNU screen by its answers alone", "xterm-256color", {}, "C.UTF-8", false, false, true,
     "\x1bP\x1b[1 q\x1b\\", "", SCREEN_ANSWERS},
    {"mosh by its answers", "xterm-256color", {}, "C.UTF-8", true, false, true, "\x1b[1 q", "", MOSH_ANSWERS},
    {"tmux answering where screen's variable came through", "screen-256color", {{"STY", "1.pts-0.host"}}, "C.UTF-8",
     true, false, true, "\x1b[1 q", "", TMUX_ANSWERS},
    {"xterm answering under a TMUX variable left over", "xterm-256color", {{"TMUX", "/tmp/tmux-0/default,1,0"}},
     "C.UTF-8", true, false, true, "\x1b[1 q", "", XTERM_ANSWERS},
    {"kitty answering its keyboard flags", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "",
     KITTY_FLAGS_ANSWERS, true, KITTY_KEYS, KITTY_KEYS_BACK},
    {"foot, by its keyboard flags alone", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "",
     FOOT_ANSWERS, true, KITTY_KEYS, KITTY_KEYS_BACK},
    {"keyboard flags through tmux", "tmux-256color", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, "C.UTF-8", true, false,
     true, "\x1b[1 q", "", TMUX_FLAGS_ANSWERS},
    {"keyboard flags through GNU screen", "screen", {{"STY", "1.pts-0.host"}}, "C.UTF-8", false, false, true, "\x1bP\x1b[1 q\x1b\\", "", SCREEN_FLAGS_ANSWERS},
    {"keyboard flags through mosh", "xterm-256color", {}, "C.UTF-8", true, false, true, "\x1b[1 q", "",
     MOSH_FLAGS_ANSWERS},
    // zutty and mlterm do xterm's modifyOtherKeys, but have no NumLock
    // handling of xterm's to turn off; mlterm also by its TERM where
    // nothing answered. Terminals that answer otherwise get no keyboard mode.
    {"zutty by its answers", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "",
     ZUTTY_ANSWERS, true, XTERM_KEYS, XTERM_KEYS_INITIAL, XTERM_NUMLOCK_ANY},
    {"mlterm by its answers", "mlterm", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "", MLTERM_ANSWERS,
     true, XTERM_KEYS, XTERM_KEYS_INITIAL, XTERM_NUMLOCK_ANY},
    {"mlterm by its answers with TERM=xterm-256color", "xterm-256color", {}, "C.UTF-8", true, true, true,
     "\x1b[1 q", "", MLTERM_ANSWERS, true, XTERM_KEYS, XTERM_KEYS_INITIAL, XTERM_NUMLOCK_ANY},
    {"mlterm by TERM, nothing answering", "mlterm", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "", "",
     true, XTERM_KEYS, XTERM_KEYS_INITIAL, XTERM_NUMLOCK_ANY},
    {"TERM=mlterm answered by VTE", "mlterm", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "", VTE_ANSWERS},
    {"zutty answering under a TMUX variable left over", "xterm-256color", {{"TMUX", "/tmp/tmux-0/default,1,0"}},
     "C.UTF-8", true, false, true, "\x1b[1 q", "", ZUTTY_ANSWERS},
    {"Konsole by its answers", "xterm-256color", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "",
     KONSOLE_ANSWERS},
    {"alacritty by its answers", "alacritty", {}, "C.UTF-8", true, true, true, "\x1b[1 q", "",
     ALACRITTY_ANSWERS},
};
// clang-format on

void PrintTo(const KIND& K, std::ostream* OS) { *OS << K.LABEL; }

class TerminalKind : public ::testing::TestWithParam<KIND> {};

TEST_P(TerminalKind, SetsWhatWorksThereAndPutsItBack) {
  const KIND& K = GetParam();
  OPTIONS O;
  O.TERM = K.TERM;
  O.ENV = K.ENV;
  O.LANG = K.LANG;
  // The terminal answers once it was asked, as a terminal does; the
  // program waits as long as over a remote login, so that a busy machine
  // does not make the answers late.
  if (*K.ANSWERS) O.ENV.push_back({"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"});
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  if (*K.ANSWERS) {
    ASSERT_TRUE(READ(R, SCREEN_MS, QUERIES)) << "not asked what it is";
    SEND(R, K.ANSWERS);
  }
  if (!SHOWS_SPLASH(R)) {
    STOP(R);
    FAIL() << "the program shows no splash screen";
  }
  ASSERT_TRUE(GO_TO(R, PERIOD));
  const size_t BEFORE_INS = R.OUT.size();
  SEND(R, "\x1b[2~");   // Ins: insert mode, the taller cursor
  READ(R, 3000, K.INSERT_SHAPE);
  EXPECT_TRUE(HAS(R.OUT.substr(BEFORE_INS), K.INSERT_SHAPE)) << "no taller cursor";
  SEND(R, "\x03");
  ASSERT_NE(FINISH(R, 5000), -1) << "did not end";
  const std::string& OUT = R.OUT;
  EXPECT_EQ(HAS(OUT, MOUSE_ON), K.MOUSE);
  EXPECT_EQ(HAS(OUT, MOUSE_OFF), K.MOUSE);
  EXPECT_EQ(HAS(OUT, "\x1b[?100"), K.MOUSE) << "a mouse mode asked where none is wanted";
  EXPECT_EQ(HAS(OUT, META_ON), K.META);
  EXPECT_EQ(HAS(OUT, META_BACK), K.META);
  EXPECT_EQ(HAS(OUT, KEYPAD_ON), K.KEYPAD);
  EXPECT_EQ(HAS(OUT, KEYPAD_OFF), K.KEYPAD);
  EXPECT_FALSE(HAS_REPEAT(OUT)) << "a repeat sent";
  EXPECT_EQ(HAS(OUT, QUERIES), K.ASKED);
  // The keyboard mode only where the terminal itself offers it, and put
  // back after it was last set.
  for (const char* MODE : {KITTY_KEYS, XTERM_KEYS}) {
    if (MODE != std::string(K.KEYBOARD)) {
      EXPECT_FALSE(HAS(OUT, MODE)) << "a keyboard mode asked for where not wanted";
    }
  }
  if (*K.KEYBOARD) {
    EXPECT_TRUE(HAS(OUT, K.KEYBOARD)) << "no keyboard mode";
    EXPECT_GT(OUT.rfind(K.KEYBOARD_BACK), OUT.rfind(K.KEYBOARD)) << "the keyboard mode not put back";
    EXPECT_NE(OUT.rfind(K.KEYBOARD_BACK), std::string::npos);
  }
  if (*K.ALSO) {
    EXPECT_TRUE(HAS(OUT, K.ALSO));
  }
  if (*K.NEVER) {
    EXPECT_FALSE(HAS(OUT, K.NEVER));
  }
  STOP(R);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalKind, ::testing::ValuesIn(KINDS),
                         [](const ::testing::TestParamInfo<KIND>& I) { return TEST_NAME(I.param.LABEL); });

// How the keys that share bytes in some terminal and not in another are
// read in each, as the program finds it out at start-up from TERM, the
// terminal's description and its answers (those to xterm's keyboard
// questions too, where it is asked them): the keypad's application forms
// as its digits or its editing keys, 8 as Ctrl-H where BackSpace sends 127,
// or as Ctrl-BackSpace where Ctrl-H comes as a sequence. The bytes are those
// the terminals sent for the keys.
struct READING {
  const char* LABEL;
  const char* TERM;
  const char* COLORTERM;   // or null
  std::string HEARD;       // the answers, as the decoder took them in
  std::string BYTES;
  const char* KEYS;
};

// clang-format off
const READING READINGS[] = {
    // The keypad's 7 and 0 with NumLock on (its NumLock handling off),
    // Ctrl-BackSpace, Ctrl-H.
    {"xterm", "xterm-256color", nullptr,
     std::string(XTERM_ANSWERS) + "\x1b[>4;0m\x1b[?67;2$y\x1b[?64c", "\x1bOw\x1bOp\x08\x1b[27;5;104~",
     "55/71 48/82 127/14 8/35"},
    {"xterm whose BackSpace sends 8", "xterm-256color", nullptr,
     std::string(XTERM_ANSWERS) + "\x1b[>4;0m\x1b[?67;1$y\x1b[?64c", "\x08\x7f", "8/14 127/14"},
    // The keypad's Home, Up, PgUp, the middle key, Ins and Del with NumLock
    // off; Ctrl-BackSpace, Ctrl-H and BackSpace.
    {"zutty", "xterm-256color", nullptr, ZUTTY_ANSWERS,
     "\x1bOw\x1bOx\x1bOy\x1bOu\x1bOp\x1bOn\x1b[27;5;127~\x1b[27;5;104~\x7f",
     "0/71 0/72 0/73 0/76 0/82 0/83 127/14 8/35 8/14"},
    // The keypad's Home and End, Ctrl-BackSpace, Ctrl-H and Ctrl with the
    // keypad's + (NumLock off).
    {"mlterm", "mlterm", nullptr, std::string(MLTERM_ANSWERS) + "\x1b[?67;2$y\x1b[?63c",
     "\x1bOw\x1bOq\x1b[8;5u\x1b[104;5u\x1bO0;5k", "0/71 0/79 127/14 8/35 0/144"},
    {"mlterm by TERM, nothing answering", "mlterm", nullptr, "", "\x1bOw\x1bOs", "0/71 0/81"},
    // The keypad's arrows with NumLock off; its 7, 5, 0 and point with st's
    // own NumLock mode off; its Home and middle key; Ctrl-H and BackSpace.
    {"st", "st-256color", nullptr, "\x1b[?6c",
     "\x1bOx\x1bOt\x1bOv\x1bOr\x1bOw\x1bOu\x1bOp\x1bOn\x1b[1~\x1b[E\x08\x7f",
     "0/72 0/75 0/77 0/80 55/71 53/76 48/82 46/83 0/71 0/76 8/35 8/14"},
    {"rxvt-unicode", "rxvt-unicode-256color", "rxvt-xpm", RXVT_ANSWERS, "\x1bOw\x1bOn\x08",
     "0/71 0/83 8/35"},
    {"rxvt-unicode with TERM=xterm-256color", "xterm-256color", "rxvt-xpm", RXVT_ANSWERS, "\x1bOw",
     "0/71"},
    {"VTE", "xterm-256color", nullptr, VTE_ANSWERS, "\x1bOw\x08\x7f", "55/71 8/35 8/14"},
    // Shift-Enter, Enter (the keypad's too), Ctrl-H.
    {"Konsole", "xterm-256color", nullptr, KONSOLE_ANSWERS, "\x1bOM\r\x08", "13/28 13/28 8/35"},
    {"the keypad's Enter elsewhere", "xterm-256color", nullptr, VTE_ANSWERS, "\x1bOM", "13/224"},
    {"alacritty", "alacritty", nullptr, ALACRITTY_ANSWERS, "\x08", "8/35"},
    // Through tmux the keys are tmux's, whoever answers.
    {"zutty answering through tmux", "tmux-256color", nullptr, ZUTTY_ANSWERS, "\x1bOw", "55/71"},
    // A description whose BackSpace sends 8: 8 is BackSpace, 127 unknown.
    {"vt220", "vt220", nullptr, "\x1b[?62c", "\x08\x7f", "8/14 8/14"},
};
// clang-format on

void PrintTo(const READING& R, std::ostream* OS) { *OS << R.LABEL; }

class TerminalReading : public ::testing::TestWithParam<READING> {};

TEST_P(TerminalReading, KeysAreReadAsThatTerminalSendsThem) {
  const READING& R = GetParam();
  for (const char* NAME : {"TMUX", "STY", "COLORTERM", "TERMINFO", "TERMINFO_DIRS", "ESCDELAY"})
    unsetenv(NAME);
  if (R.COLORTERM) setenv("COLORTERM", R.COLORTERM, 1);
  setenv("TERM", R.TERM, 1);
  term_output::CAPS CAPS;
  ASSERT_TRUE(term_kinds::READ_CAPS(CAPS));
  term_input::DECODER D;
  term_input::RESET(D, true);
  term_kinds::READ_KEYS(D);
  std::vector<term_input::EVENT> OUT;
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(R.HEARD.data()), R.HEARD.size(), 1000, OUT);
  const term_kinds::HOST H = term_kinds::FIND_HOST(R.TERM, D.HEARD);
  term_kinds::FIT_TO_HOST(H, CAPS, D);
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(R.BYTES.data()), R.BYTES.size(), 2000, OUT);
  term_input::TIME_PASSED(D, 5000, OUT);
  std::string GOT;
  for (const term_input::EVENT& E : OUT)
    GOT += (GOT.empty() ? "" : " ") + std::to_string(E.CH) + "/" + std::to_string(E.SCAN);
  EXPECT_EQ(GOT, R.KEYS);
  del_curterm(cur_term);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalReading, ::testing::ValuesIn(READINGS),
                         [](const ::testing::TestParamInfo<READING>& I) { return TEST_NAME(I.param.LABEL); });

// Keys and mouse reports as particular terminals send them, at the period
// question: what the field shows after, or the question that shows next
// (a click of the left button takes the field).
struct INPUT {
  const char* LABEL;
  const char* TERM;
  std::string BYTES;
  const char* FIELD;   // the field's digits after, or null
  const char* NEXT;    // a text of the next screen, or null
};

const INPUT INPUTS[] = {
    {"st Delete outside application keypad", "st-256color", "12\x1b[H\x1b[P", "2", nullptr},
    {"st Insert outside application keypad", "st-256color",
     "12\x1b[H\x1b[4h"
     "3",
     "312", nullptr},
    {"xterm Alt-d with meta as Esc", "xterm-256color",
     "12\x1b"
     "d",
     "", nullptr},
    {"a click sent as press and release in one read (SGR)", "xterm-256color", "1\x1b[<0;40;13M\x1b[<0;40;13m",
     nullptr, "Hourly Pay Rate?"},
    {"a click in the older CSI M form", "xterm-256color", "1\x1b[M\x20\x48\x2d\x1b[M\x23\x48\x2d", nullptr,
     "Hourly Pay Rate?"},
    {"a click in rxvt's decimal form", "rxvt-unicode-256color", "1\x1b[32;40;13M\x1b[35;40;13M", nullptr,
     "Hourly Pay Rate?"},
};

void PrintTo(const INPUT& I, std::ostream* OS) { *OS << I.LABEL; }

class TerminalInput : public ::testing::TestWithParam<INPUT> {};

TEST_P(TerminalInput, ReachesTheField) {
  const INPUT& I = GetParam();
  OPTIONS O;
  O.TERM = I.TERM;
  START_PROGRAM(R, O);
  ASSERT_TRUE(GO_TO(R, PERIOD));
  SEND(R, I.BYTES);
  if (I.NEXT) {
    EXPECT_TRUE(UNTIL_SHOWN(R, I.NEXT, 5000)) << ALL_TEXT(R.SHOWN);
  } else {
    SETTLE(R, 200);
    EXPECT_EQ(FIELD_TEXT(R, STAGES[PERIOD].TEXT), I.FIELD) << ALL_TEXT(R.SHOWN);
  }
  STOP(R);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalInput, ::testing::ValuesIn(INPUTS),
                         [](const ::testing::TestParamInfo<INPUT>& I) { return TEST_NAME(I.param.LABEL); });

}   // namespace
