// The terminal input decoder on real sequences of xterm, tmux/screen, rxvt
// and the Linux console.
#include "console/terminal/term_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using term_input::EVENT;
using term_input::KIND;

std::vector<EVENT> DECODE(const std::string& BYTES, uint64_t NOW = 1000, bool FLUSH = true) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  std::vector<EVENT> OUT;
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(BYTES.data()), BYTES.size(), NOW, OUT);
  if (FLUSH) term_input::TIME_PASSED(D, NOW + 1000, OUT);
  return OUT;
}

// The events as "ch/scan" pairs (mouse reports as M col,row b buttons),
// blank-separated.
std::string KEYS(const std::vector<EVENT>& EVENTS) {
  std::string S;
  for (const EVENT& E : EVENTS) {
    if (!S.empty()) S += ' ';
    if (E.KIND_OF == KIND::BREAK)
      S += "BREAK";
    else if (E.KIND_OF == KIND::MOUSE)
      S += "M" + std::to_string(E.COL) + "," + std::to_string(E.ROW) + "b" + std::to_string(E.BUTTONS);
    else
      S += std::to_string(E.CH) + "/" + std::to_string(E.SCAN);
  }
  return S;
}

struct CASE {
  const char* LABEL;
  std::string BYTES;
  const char* KEYS;
};

TEST(TermInput, RealSequencesGiveBiosKeys) {
  const CASE CASES[] = {
      {"letter", "a", "97/30"},
      {"capital", "Q", "81/16"},
      {"digit", "7", "55/8"},
      {"space", " ", "32/57"},
      {"Enter", "\r", "13/28"},
      {"BackSpace as DEL", "\x7f", "8/14"},
      {"BackSpace as ^H", "\b", "8/14"},
      {"Tab", "\t", "9/15"},
      {"Ctrl-A", "\x01", "1/30"},
      {"Ctrl-C is the break", "\x03", "BREAK"},
      {"Esc alone, after the timeout", "\x1b", "27/1"},
      {"xterm Shift-Tab", "\x1b[Z", "0/15"},
      {"xterm Up", "\x1b[A", "0/72"},
      {"xterm app Up", "\x1bOA", "0/72"},
      {"xterm Down Right Left", "\x1b[B\x1b[C\x1b[D", "0/80 0/77 0/75"},
      {"xterm Home End", "\x1b[H\x1b[F", "0/71 0/79"},
      {"xterm app Home End", "\x1bOH\x1bOF", "0/71 0/79"},
      {"vt220/tmux/screen Home End Ins Del PgUp PgDn", "\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       "0/71 0/79 0/82 0/83 0/73 0/81"},
      {"rxvt Home End", "\x1b[7~\x1b[8~", "0/71 0/79"},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "0/59 0/60 0/61 0/62"},
      {"vt220 F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "0/59 0/60 0/61 0/62"},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0/63 0/64 0/65 0/66 0/67 0/68"},
      {"F11 F12", "\x1b[23~\x1b[24~", "0/133 0/134"},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "0/59 0/60 0/61 0/62 0/63"},
      {"Linux console Shift-F3 Shift-F10", "\x1b[25~\x1b[34~", "0/86 0/93"},
      {"xterm Shift-F1 Ctrl-F1 Alt-F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", "0/84 0/94 0/104"},
      {"xterm Shift-F5 Ctrl-F10 Alt-F10", "\x1b[15;2~\x1b[21;5~\x1b[21;3~", "0/88 0/103 0/113"},
      {"xterm F11/F12 with Shift Ctrl Alt",
       "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       "0/135 0/136 0/137 0/138 0/139 0/140"},
      {"old xterm SS3 Ctrl-F1", "\x1bO5P", "0/94"},
      {"xterm Ctrl-arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", "0/115 0/116 0/141 0/145"},
      {"xterm Ctrl-Home End PgUp PgDn", "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", "0/119 0/117 0/132 0/118"},
      {"rxvt Ctrl-arrows", "\x1bOd\x1bOc", "0/115 0/116"},
      {"rxvt Ctrl-PgUp Shift-Ins", "\x1b[5^\x1b[2$", "0/132 0/82"},
      {"Alt-letter (Esc prefix)", "\x1b" "d", "0/32"},
      {"Alt-capital", "\x1bX", "0/45"},
      {"Alt-1 Alt-9 Alt-0", "\x1b" "1\x1b" "9\x1b" "0", "0/120 0/128 0/129"},
      {"Alt-minus Alt-equals", "\x1b-\x1b=", "0/130 0/131"},
      {"Alt-BackSpace", "\x1b\x7f", "0/14"},
      {"Alt-Enter", "\x1b\r", "0/28"},
      {"Esc Esc is two Escapes", "\x1b\x1b", "27/1 27/1"},
      {"Esc then Ctrl-C", "\x1b\x03", "27/1 BREAK"},
      {"keypad in application mode", "\x1bOp\x1bOy\x1bOk\x1bOM", "48/11 57/10 43/13 13/28"},
      {"kitty Ctrl-a", "\x1b[97;5u", "1/30"},
      {"modifyOtherKeys Alt-x", "\x1b[27;3;120~", "0/45"},
      {"UTF-8 e-acute is CP437 130", "\xc3\xa9", "130/0"},
      {"UTF-8 with no CP437 glyph is dropped", "\xe2\x82\xac", ""},
      {"unknown CSI dropped whole", "\x1b[99~x", "120/45"},
      {"focus reports dropped", "\x1b[I\x1b[O", ""},
      {"bracketed paste markers dropped", "\x1b[200~a\x1b[201~", "97/30"},
      {"reply with a private prefix dropped", "\x1b[?1;2c", ""},
      {"sequence broken off by a new one", "\x1b[1;\x1b[A", "0/72"},
      {"Alt-[ alone, after the timeout", "\x1b[", "0/26"},
      {"stray UTF-8 continuation dropped", "\x80z", "122/44"},
      {"st Delete Insert, application keypad", "\x1b[3~\x1b[2~", "0/83 0/82"},
      {"xterm Alt-d with meta sending Esc", "\x1b" "d", "0/32"},
      {"xterm Alt-d as an 8-bit meta is a plain a-umlaut", "\xc3\xa4", "132/0"},
      {"bare CSI P elsewhere is F1", "\x1b[P", "0/59"},
  };
  for (const CASE& C : CASES) EXPECT_EQ(KEYS(DECODE(C.BYTES)), C.KEYS) << C.LABEL;
}

TEST(TermInput, LoneEscWaitsForTheTimeout) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  std::vector<EVENT> OUT;
  const uint8_t ESC = 27;
  term_input::FEED(D, &ESC, 1, 100, OUT);
  EXPECT_TRUE(OUT.empty());
  EXPECT_EQ(term_input::MS_TO_TIMEOUT(D, 100), int(term_input::ESC_TIMEOUT_MS));
  term_input::TIME_PASSED(D, 100 + term_input::ESC_TIMEOUT_MS - 1, OUT);
  EXPECT_TRUE(OUT.empty());
  term_input::TIME_PASSED(D, 100 + term_input::ESC_TIMEOUT_MS, OUT);
  EXPECT_EQ(KEYS(OUT), "27/1");
  EXPECT_EQ(term_input::MS_TO_TIMEOUT(D, 1000), -1);
}

TEST(TermInput, SequenceSplitAcrossReadsIsJoined) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  std::vector<EVENT> OUT;
  const std::string A = "\x1b[1;", B = "5C";
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(A.data()), A.size(), 10, OUT);
  EXPECT_TRUE(OUT.empty());
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(B.data()), B.size(), 15, OUT);
  EXPECT_EQ(KEYS(OUT), "0/116");
}

TEST(TermInput, BrokenSequenceIsDroppedAtTheTimeout) { EXPECT_EQ(KEYS(DECODE("\x1b[1;5")), ""); }

// Input a terminal or a hostile program's output may produce, then the
// digit 5: the hostile part gives no key (or only what it says), and the
// digit always comes through, in the same read or after a pause.
TEST(TermInput, HostileInputNeverSwallowsWhatFollows) {
  struct HOSTILE {
    const char* LABEL;
    std::string BYTES;
    bool PAUSE;   // the 5 comes after the timeout, not in the same read
    const char* KEYS;
  };
  const std::string DIGITS(100000, '7');
  const std::string HUGE_OSC = "\x1b]52;c;" + std::string(1 << 20, 'A') + "\x07";
  const HOSTILE CASES[] = {
      {"OSC to BEL", "\x1b]52;c;1234\x07", false, "53/6"},
      {"OSC to ST", "\x1b]0;title\x1b\\", false, "53/6"},
      {"DCS reply", "\x1bP1$r0m\x1b\\", false, "53/6"},
      {"APC reply", "\x1b_Gi=1;OK\x1b\\", false, "53/6"},
      {"PM", "\x1b^note\x1b\\", false, "53/6"},
      {"SOS", "\x1bXtext\x1b\\", false, "53/6"},
      {"OSC cancelled by CAN", "\x1b]52;c;12\x18", false, "53/6"},
      {"OSC cancelled by SUB", "\x1b]52;c;12\x1a", false, "53/6"},
      {"OSC cut short by a key sequence", "\x1b]52;c;12\x1b[A", false, "0/72 53/6"},
      {"OSC of a megabyte", HUGE_OSC, false, "53/6"},
      {"unterminated OSC, then a pause", "\x1b]52;c;1234", true, "53/6"},
      {"Ctrl-C inside a string breaks in", "\x1b]52;c;\x03", true, "BREAK 53/6"},
      {"CSI with 100,000 digits, then a pause", "\x1b[" + DIGITS, true, "53/6"},
      {"overlong CSI ended by its final byte", "\x1b[" + DIGITS + "A", false, "53/6"},
      {"8-bit CSI (UTF-8) is no sequence", "\xc2\x9b" "A", false, "65/30 53/6"},
      {"8-bit OSC (UTF-8) is no string", "\xc2\x9d" "1", false, "49/2 53/6"},
      {"Alt-P typed alone is no DCS", "\x1bP", true, "0/25 53/6"},
      {"Alt-] typed alone is no OSC", "\x1b]", true, "0/27 53/6"},
  };
  for (const HOSTILE& C : CASES) {
    term_input::DECODER D;
    term_input::RESET(D, true);
    std::vector<EVENT> OUT;
    uint64_t NOW = 1000;
    term_input::FEED(D, reinterpret_cast<const uint8_t*>(C.BYTES.data()), C.BYTES.size(), NOW, OUT);
    if (C.PAUSE) {
      NOW += term_input::ESC_TIMEOUT_MS;
      term_input::TIME_PASSED(D, NOW, OUT);
    }
    const uint8_t FIVE = '5';
    term_input::FEED(D, &FIVE, 1, NOW, OUT);
    term_input::TIME_PASSED(D, NOW + 1000, OUT);
    EXPECT_EQ(KEYS(OUT), C.KEYS) << C.LABEL;
  }
}

// In a terminal without UTF-8 the C1 bytes are as inert.
TEST(TermInput, EightBitC1IsNoSequenceInLatin1) {
  term_input::DECODER D;
  term_input::RESET(D, false);
  std::vector<EVENT> OUT;
  const std::string S = "\x9b" "A\x9d" "1\x07";
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(S.data()), S.size(), 0, OUT);
  EXPECT_EQ(KEYS(OUT), "65/30 49/2 7/34");
}

TEST(TermInput, OverlongSequenceIsDroppedToItsEnd) {
  std::string S = "\x1b[";
  for (int I = 0; I < 200; ++I) S += "1;";
  S += "Ab";
  EXPECT_EQ(KEYS(DECODE(S)), "98/48");
}

TEST(TermInput, SgrMouseReportsCellAndButtons) {
  const CASE CASES[] = {
      {"motion, nothing held", "\x1b[<35;10;5M", "M9,4b0"},
      {"left press and release", "\x1b[<0;1;1M\x1b[<0;1;1m", "M0,0b1 M0,0b0"},
      {"right press, drag, release", "\x1b[<2;40;13M\x1b[<34;41;13M\x1b[<2;41;13m",
       "M39,12b2 M40,12b2 M40,12b0"},
      {"both held", "\x1b[<0;5;5M\x1b[<2;5;5M", "M4,4b1 M4,4b3"},
      {"wheel holds nothing", "\x1b[<64;3;3M", "M2,2b0"},
      {"middle button is no button", "\x1b[<1;3;3M", "M2,2b0"},
      {"click in one read", "\x1b[<0;7;3M\x1b[<0;7;3m", "M6,2b1 M6,2b0"},
  };
  for (const CASE& C : CASES) EXPECT_EQ(KEYS(DECODE(C.BYTES)), C.KEYS) << C.LABEL;
}

// Terminals that honour the motion modes but not the SGR form report in
// the older forms: CSI M with three bytes (value + 32), and rxvt's decimal
// CSI b;x;y M. A release there does not say which button.
TEST(TermInput, OlderMouseReportsAreMouseNeverKeys) {
  const CASE CASES[] = {
      {"CSI M left press and release", "\x1b[M\x20\x21\x21\x1b[M\x23\x21\x21", "M0,0b1 M0,0b0"},
      {"CSI M right press at column 40 row 13", "\x1b[M\x22\x48\x2d", "M39,12b2"},
      {"CSI M motion with nothing held", "\x1b[M\x43\x2a\x25", "M9,4b0"},
      {"CSI M drag with the left held", "\x1b[M\x20\x21\x21\x1b[M\x40\x22\x21", "M0,0b1 M1,0b1"},
      {"CSI M past column 95 (a byte above 127)", "\x1b[M\x23\xa1\x21", "M128,0b0"},
      {"rxvt left press and release", "\x1b[32;10;5M\x1b[35;10;5M", "M9,4b1 M9,4b0"},
      {"rxvt motion", "\x1b[67;3;4M", "M2,3b0"},
      {"CSI M, then a key", "\x1b[M\x20\x21\x21" "7", "M0,0b1 55/8"},
  };
  for (const CASE& C : CASES) EXPECT_EQ(KEYS(DECODE(C.BYTES)), C.KEYS) << C.LABEL;
}

// st sends these outside application keypad mode (which the program asks
// for, but a user's setting may keep off).
TEST(TermInput, StDeleteAndInsertOutsideApplicationKeypad) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  term_input::TERMINAL_KEYS(D, "st-256color");
  std::vector<EVENT> OUT;
  const std::string S = "\x1b[P\x1b[4h\x1b[3~";
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(S.data()), S.size(), 0, OUT);
  EXPECT_EQ(KEYS(OUT), "0/83 0/82 0/83");
}

TEST(TermInput, TerminalDescriptionNamesOddKeys) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  D.EXTRA.push_back({"\x1b[M", 0, 59});   // a console whose F1 is CSI M
  std::vector<EVENT> OUT;
  const std::string S = "\x1b[M\x1b[A";
  term_input::FEED(D, reinterpret_cast<const uint8_t*>(S.data()), S.size(), 0, OUT);
  EXPECT_EQ(KEYS(OUT), "0/59 0/72");
}

TEST(TermInput, Latin1WhenNotUtf8) {
  term_input::DECODER D;
  term_input::RESET(D, false);
  std::vector<EVENT> OUT;
  const uint8_t E_ACUTE = 0xE9;
  term_input::FEED(D, &E_ACUTE, 1, 0, OUT);
  EXPECT_EQ(KEYS(OUT), "130/0");
}

}  // namespace
