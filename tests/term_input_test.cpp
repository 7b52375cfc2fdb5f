// The terminal input decoder on real sequences of xterm, tmux/screen, rxvt
// and the Linux console.
#include "console/sequences/term_input.h"
#include "console/terminal/term_kinds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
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

// Bytes as a C string literal would show them, for failure messages.
std::string KEYS_OF_BYTES(const std::string& S) {
  std::string OUT;
  for (unsigned char C : S) {
    if (C >= 0x20 && C < 0x7F) {
      OUT += char(C);
    } else {
      char BUF[8];
      std::snprintf(BUF, sizeof BUF, "\\x%02x", C);
      OUT += BUF;
    }
  }
  return OUT;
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
      {"xterm F11/F12 with Shift Ctrl Alt", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       "0/135 0/136 0/137 0/138 0/139 0/140"},
      {"old xterm SS3 Ctrl-F1", "\x1bO5P", "0/94"},
      {"xterm Ctrl-arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", "0/115 0/116 0/141 0/145"},
      {"xterm Ctrl-Home End PgUp PgDn", "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", "0/119 0/117 0/132 0/118"},
      {"rxvt Ctrl-arrows", "\x1bOd\x1bOc", "0/115 0/116"},
      {"rxvt Ctrl-PgUp Shift-Ins", "\x1b[5^\x1b[2$", "0/132 0/82"},
      {"Alt-letter (Esc prefix)",
       "\x1b"
       "d",
       "0/32"},
      {"Alt-capital", "\x1bX", "0/45"},
      {"Alt-1 Alt-9 Alt-0",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       "0/120 0/128 0/129"},
      {"Alt-minus Alt-equals", "\x1b-\x1b=", "0/130 0/131"},
      {"Alt-BackSpace", "\x1b\x7f", "0/14"},
      {"Alt-Enter", "\x1b\r", "0/28"},
      {"Esc Esc at once is Alt-Esc", "\x1b\x1b", "0/1"},
      {"Esc then Ctrl-C", "\x1b\x03", "27/1 BREAK"},
      {"keypad in application mode: its own scan codes", "\x1bOp\x1bOy\x1bOk\x1bOM",
       "48/82 57/73 43/78 13/224"},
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
      {"xterm Alt-d with meta sending Esc",
       "\x1b"
       "d",
       "0/32"},
      {"xterm Alt-d as an 8-bit meta is a plain a-umlaut", "\xc3\xa4", "132/0"},
      {"bare CSI P elsewhere is F1", "\x1b[P", "0/59"},
  };
  for (const CASE& C : CASES) EXPECT_EQ(KEYS(DECODE(C.BYTES)), C.KEYS) << C.LABEL;
}

// The keys that share bytes in the plain forms, as the keyboard modes that
// tell them apart send them (the kitty protocol's CSI code;mods u, xterm's
// modifyOtherKeys CSI 27;mods;code ~), rxvt's Alt forms and the keypad's
// application forms: each as the PC BIOS gives that key. EDITING: the
// finals of the keypad's forms that are its editing keys (rxvt, zutty and
// mlterm with NumLock off, st's arrows); BS: the byte BackSpace sends;
// CTRL_BS: the byte Ctrl-BackSpace sends.
TEST(TermInput, EveryKeyboardFormGivesThePcCodes) {
  struct FORM {
    const char* LABEL;
    std::string BYTES;
    const char* KEYS;
    const char* EDITING;
    uint8_t CTRL_BS;
    uint8_t BS = 0;
  };
  const char* const NONE = "";
  const char* const ALL = "npqrstuvwxy";   // rxvt, zutty, mlterm
  const char* const ST = "rtvx";
  const FORM CASES[] = {
      {"kitty Esc, Alt-Esc", "\x1b[27u\x1b[27;3u", "27/1 0/1", NONE, 0},
      {"kitty Enter with Ctrl, Shift, Alt", "\x1b[13;5u\x1b[13;2u\x1b[13;3u", "10/28 13/28 0/28", NONE, 0},
      {"kitty Ctrl-Tab", "\x1b[9;5u", "0/148", NONE, 0},
      {"kitty BackSpace with Ctrl, Alt, Shift", "\x1b[127;5u\x1b[127;3u\x1b[127;2u", "127/14 0/14 8/14", NONE,
       0},
      {"kitty Ctrl-H Ctrl-I Ctrl-M", "\x1b[104;5u\x1b[105;5u\x1b[109;5u", "8/35 9/23 13/50", NONE, 0},
      {"kitty Ctrl-[ Ctrl-] Ctrl-\\", "\x1b[91;5u\x1b[93;5u\x1b[92;5u", "27/26 29/27 28/43", NONE, 0},
      {"kitty Ctrl-minus Ctrl-6 Ctrl-2 Ctrl-space", "\x1b[45;5u\x1b[54;5u\x1b[50;5u\x1b[32;5u",
       "31/12 30/7 0/3 32/57", NONE, 0},
      {"kitty Ctrl-Shift-a", "\x1b[97;6u", "1/30", NONE, 0},
      {"kitty Ctrl-1 and Ctrl-; have no PC code", "\x1b[49;5u\x1b[59;5u", "", NONE, 0},
      {"kitty Alt-d Alt-Shift-d Alt-1", "\x1b[100;3u\x1b[100;4u\x1b[49;3u", "0/32 0/32 0/120", NONE, 0},
      {"kitty with NumLock and CapsLock reported", "\x1b[97;133u\x1b[1;129A\x1b[104;69u", "1/30 0/72 8/35",
       NONE, 0},
      {"kitty Ctrl-C and Ctrl-Shift-C break", "\x1b[99;5u\x1b[99;6u", "BREAK BREAK", NONE, 0},
      {"kitty Ctrl-Alt-c is Alt-C", "\x1b[99;7u", "0/46", NONE, 0},
      {"kitty releases give nothing, a repeat repeats", "\x1b[97;5:3u\x1b[1;1:3A\x1b[99;5:3u\x1b[97;5:2u",
       "1/30", NONE, 0},
      {"kitty keypad digits and point (NumLock on)", "\x1b[57399u\x1b[57406u\x1b[57409u", "48/82 55/71 46/83",
       NONE, 0},
      {"kitty keypad editing keys (NumLock off)", "\x1b[57423u\x1b[57419u\x1b[57425u\x1b[57426u\x1b[57427u",
       "0/71 0/72 0/82 0/83 0/76", NONE, 0},
      {"kitty keypad + - * / Enter", "\x1b[57413u\x1b[57412u\x1b[57411u\x1b[57410u\x1b[57414u",
       "43/78 45/74 42/55 47/224 13/224", NONE, 0},
      {"kitty keypad with Ctrl", "\x1b[57413;5u\x1b[57414;5u\x1b[57406;5u\x1b[57423;5u",
       "0/144 10/224 0/119 0/119", NONE, 0},
      {"kitty keypad with Alt (digits type by number: no key)",
       "\x1b[57413;3u\x1b[57414;3u\x1b[57410;3u\x1b[57406;3u", "0/78 0/166 0/164", NONE, 0},
      {"kitty keypad = and , as the main keyboard's", "\x1b[57415u\x1b[57416u", "61/13 44/51", NONE, 0},
      {"kitty every key with its text: letter, digit, punctuation, space",
       "\x1b[97;;97u\x1b[49;;49u\x1b[47;;47u\x1b[32;;32u", "97/30 49/2 47/53 32/57", NONE, 0},
      {"kitty Shift and CapsLock: the character from the text",
       "\x1b[97;2;65u\x1b[49;2;33u\x1b[97;65;65u\x1b[97;66;97u\x1b[39;2;34u", "65/30 33/2 65/30 97/30 34/40",
       NONE, 0},
      {"kitty another layout's text: that character, the key's scan code",
       "\x1b[55;2;47u\x1b[246;;246u\x1b[101;;233u", "47/8 148/0 130/18", NONE, 0},
      {"kitty text of two characters (a dead key's, then the key's)", "\x1b[120;;96:120u", "96/45 120/45",
       NONE, 0},
      {"kitty text with no CP437 glyph gives nothing", "\x1b[101;;8364u", "", NONE, 0},
      {"kitty without text: the US layout's Shift and CapsLock",
       "\x1b[97;2u\x1b[49;2u\x1b[97;65u\x1b[97;66u\x1b[233u", "65/30 33/2 65/30 97/30 130/0", NONE, 0},
      {"kitty Enter Tab BackSpace Esc, also with NumLock",
       "\x1b[13u\x1b[9u\x1b[127u\x1b[27u\x1b[13;129u\x1b[9;130u", "13/28 9/15 8/14 27/1 13/28 0/15", NONE, 0},
      {"kitty Ctrl and Alt keep their forms whatever text comes", "\x1b[97;3;97u\x1b[97;5;1u\x1b[97;133;97u",
       "0/30 1/30 1/30", NONE, 0},
      {"kitty modifier and lock keys alone give nothing",
       "\x1b[57441u\x1b[57442;2u\x1b[57443;3u\x1b[57444;5u\x1b[57358;129u\x1b[57360u\x1b[57447;129u", "",
       NONE, 0},
      {"kitty keys the PC has no code for give nothing, text or not", "\x1b[57376u\x1b[57363u\x1b[57376;;97u",
       "", NONE, 0},
      {"kitty keypad with NumLock and its text",
       "\x1b[57400;129;49u\x1b[57413;129;43u\x1b[57410;;47u\x1b[57409;129;46u\x1b[57414;129u",
       "49/79 43/78 47/224 46/83 13/224", NONE, 0},
      {"kitty releases with text give nothing, a repeat types",
       "\x1b[97;1:3;97u\x1b[98;1:2;98u\x1b[57400;129:3u", "98/48", NONE, 0},
      {"kitty keys between pasted text", "\x1b[97;;97uxy\x1b[98;;98u", "97/30 120/45 121/21 98/48", NONE, 0},
      {"xterm Ctrl-Enter Ctrl-Tab", "\x1b[27;5;13~\x1b[27;5;9~", "10/28 0/148", NONE, 0},
      {"xterm Ctrl-H Ctrl-I Ctrl-M", "\x1b[27;5;104~\x1b[27;5;105~\x1b[27;5;109~", "8/35 9/23 13/50", NONE,
       0},
      {"xterm Shift-A, Ctrl-Shift-A, Alt-Shift-A", "\x1b[27;2;65~\x1b[27;6;65~\x1b[27;4;65~",
       "65/30 1/30 0/30", NONE, 0},
      {"xterm shifted punctuation", "\x1b[27;2;124~\x1b[27;2;43~", "124/43 43/13", NONE, 0},
      {"xterm Alt-Esc Alt-BackSpace Shift-BackSpace", "\x1b[27;3;27~\x1b[27;3;127~\x1b[27;2;127~",
       "0/1 0/14 8/14", NONE, 0},
      {"xterm Ctrl-[ Ctrl-space Ctrl-minus", "\x1b[27;5;91~\x1b[27;5;32~\x1b[27;5;45~", "27/26 32/57 31/12",
       NONE, 0},
      {"xterm Ctrl-C breaks", "\x1b[27;5;99~", "BREAK", NONE, 0},
      {"Ctrl-BackSpace as 8 where BackSpace sends 127", "\x08\x7f\x1b\x08", "127/14 8/14 0/14", NONE, 8},
      {"Ctrl-BackSpace as 127 where BackSpace sends 8", "\x7f\x08", "127/14 8/14", NONE, 127},
      {"xterm keypad + - * / Enter", "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOM", "43/78 45/74 42/55 47/224 13/224",
       NONE, 0},
      {"xterm keypad digits and point", "\x1bOp\x1bOw\x1bOu\x1bOn", "48/82 55/71 53/76 46/83", NONE, 0},
      {"rxvt keypad with NumLock off", "\x1bOw\x1bOx\x1bOy\x1bOt\x1bOu\x1bOv\x1bOq\x1bOr\x1bOs\x1bOp\x1bOn",
       "0/71 0/72 0/73 0/75 0/76 0/77 0/79 0/80 0/81 0/82 0/83", ALL, 0},
      {"rxvt keypad + and Enter, either way", "\x1bOk\x1bOM", "43/78 13/224", ALL, 0},
      {"st keypad arrows with NumLock off, its digits and point in its own NumLock mode",
       "\x1bOx\x1bOt\x1bOv\x1bOr\x1bOw\x1bOy\x1bOq\x1bOs\x1bOu\x1bOp\x1bOn",
       "0/72 0/75 0/77 0/80 55/71 57/73 49/79 51/81 53/76 48/82 46/83", ST, 0},
      {"zutty keypad + * Enter with Ctrl and Alt", "\x1bO5k\x1bO5j\x1bO3k\x1bO3M\x1bO5M",
       "0/144 0/150 0/78 0/166 10/224", ALL, 0},
      {"mlterm keypad + - with Ctrl and Alt (NumLock off)", "\x1bO0;5k\x1bO0;5m\x1bO0;3k", "0/144 0/142 0/78",
       ALL, 0},
      {"mlterm Ctrl-BackSpace Alt-BackSpace Shift-BackSpace", "\x1b[8;5u\x1b[8;3u\x1b[8;2u",
       "127/14 0/14 8/14", NONE, 0},
      {"mlterm Ctrl-H Ctrl-Tab Ctrl-Enter Alt-Esc Ctrl-minus",
       "\x1b[104;5u\x1b[9;5u\x1b[13;5u\x1b[27;3u\x1b[45;5u", "8/35 0/148 10/28 0/1 31/12", NONE, 0},
      {"zutty Shift-Tab Ctrl-BackSpace Alt-Esc Ctrl-minus",
       "\x1b[27;2;9~\x1b[27;5;127~\x1b[27;3;27~\x1b[27;5;45~", "0/15 127/14 0/1 31/12", NONE, 0},
      {"where BackSpace sends 127, 8 is Ctrl-H", "\x7f\x08\x1b\x08", "8/14 8/35 0/14", NONE, 0, 127},
      {"where BackSpace sends 8, 8 is BackSpace", "\x08\x7f", "8/14 8/14", NONE, 0, 8},
      {"in xterm's mode 8 is Ctrl-BackSpace, Ctrl-H a sequence", "\x08\x1b[27;5;104~", "127/14 8/35", NONE, 8,
       127},
      {"rxvt Alt-F1 Alt-F5 Alt-F12", "\x1b\x1b[11~\x1b\x1b[15~\x1b\x1b[24~", "0/104 0/108 0/140", NONE, 0},
      {"rxvt Alt-Up Alt-Home Alt-PgUp Alt-Del Alt-Ins",
       "\x1b\x1bOA\x1b\x1b[7~\x1b\x1b[5~\x1b\x1b[3~\x1b\x1b[2~", "0/152 0/151 0/153 0/163 0/162", NONE, 0},
      {"rxvt Alt-Left Alt-Right Alt-Down", "\x1b\x1b[D\x1b\x1b[C\x1b\x1b[B", "0/155 0/157 0/160", NONE, 0},
      {"rxvt Alt with Ctrl-Up and with Shift-Up", "\x1b\x1bOa\x1b\x1b[a", "0/152 0/152", NONE, 0},
      {"rxvt Alt with a keypad editing key: no key", "\x1b\x1bOx", "", ALL, 0},
      {"Esc Esc, then a letter: Esc and Alt-d",
       "\x1b\x1b"
       "d",
       "27/1 0/32", NONE, 0},
      {"Esc Esc [ left alone: Esc and Alt-[", "\x1b\x1b[", "27/1 0/26", NONE, 0},
  };
  for (const FORM& C : CASES) {
    term_input::DECODER D;
    term_input::RESET(D, true);
    D.KEYPAD_EDITING = C.EDITING;
    D.CTRL_BACKSPACE = C.CTRL_BS;
    D.BACKSPACE = C.BS;
    std::vector<EVENT> OUT;
    term_input::FEED(D, reinterpret_cast<const uint8_t*>(C.BYTES.data()), C.BYTES.size(), 1000, OUT);
    term_input::TIME_PASSED(D, 3000, OUT);
    EXPECT_EQ(KEYS(OUT), C.KEYS) << C.LABEL;
  }
}

// The front end takes Ctrl-C out of what it reads at once, in each form:
// whole, pressed (not let go), with Ctrl and maybe Shift but no Alt. Each
// found is what the decoder makes a break of too.
TEST(TermInput, BreakIsFoundInEveryForm) {
  const std::pair<std::string, size_t> CASES[] = {
      {"\x03"
       "abc",
       1},
      {"\x1b[99;5u", 7},
      {"\x1b[27;5;99~x", 10},
      {"\x1b[99;6u", 7},
      {"\x1b[67;6u", 7},
      {"\x1b[99;133u", 9},
      {"\x1b[99;5:1u", 9},
      {"\x1b[99;5:3u", 0},
      {"\x1b[99;7u", 0},
      {"\x1b[99;5", 0},
      {"\x1b[99u", 0},
      {"\x1b[?99;5u", 0},
      {"c", 0},
      {"\x1b[27;5;100~", 0},
      {"\x1b[27;3;99~", 0},
      {"", 0},
      {"\x1b[99;197u", 9},
      {"\x1b[99;5;3u", 9},
      {"\x1b[99;;99u", 0},
      {"\x1b[67;2;67u", 0},
  };
  for (const auto& [BYTES, LENGTH] : CASES) {
    EXPECT_EQ(term_input::BREAK_AT(reinterpret_cast<const uint8_t*>(BYTES.data()), BYTES.size()), LENGTH)
        << KEYS_OF_BYTES(BYTES);
    if (LENGTH > 0) {
      EXPECT_EQ(KEYS(DECODE(BYTES.substr(0, LENGTH))), "BREAK") << KEYS_OF_BYTES(BYTES);
    }
  }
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
// digit always comes through, in the same read or after a pause as long as
// the decoder waits for what it holds (the lone-Esc limit for an Esc and
// one character, the longest pause of a begun sequence for the rest).
TEST(TermInput, HostileInputNeverSwallowsWhatFollows) {
  struct HOSTILE {
    const char* LABEL;
    std::string BYTES;
    bool PAUSE;   // the 5 comes once the decoder gave up waiting, not in the same read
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
      {"8-bit CSI (UTF-8) is no sequence",
       "\xc2\x9b"
       "A",
       false, "65/30 53/6"},
      {"8-bit OSC (UTF-8) is no string",
       "\xc2\x9d"
       "1",
       false, "49/2 53/6"},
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
      const int WAITS = term_input::MS_TO_TIMEOUT(D, NOW);
      NOW += WAITS > 0 ? uint64_t(WAITS) : term_input::ESC_TIMEOUT_MS;
      term_input::TIME_PASSED(D, NOW, OUT);
    }
    const uint8_t FIVE = '5';
    term_input::FEED(D, &FIVE, 1, NOW, OUT);
    term_input::TIME_PASSED(D, NOW + 1000, OUT);
    EXPECT_EQ(KEYS(OUT), C.KEYS) << C.LABEL;
  }
}

// Bytes that come in pieces, each piece with the milliseconds since the
// one before: the keys they give, whether time was let pass (as the front
// end does when it wakes) before each piece or not, must be the same.
// AWAITING: the answers to the start-up queries are awaited.
std::string DECODE_PIECES(const std::vector<std::pair<std::string, uint32_t>>& PIECES, bool TICK,
                          term_input::ANSWERS* HEARD = nullptr,
                          uint32_t ESC_LIMIT = term_input::ESC_TIMEOUT_MS, bool AWAITING = false) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  D.ESC_LIMIT_MS = ESC_LIMIT;
  D.AWAITING_ANSWERS = AWAITING;
  std::vector<EVENT> OUT;
  uint64_t NOW = 1000;
  for (const auto& [BYTES, GAP] : PIECES) {
    NOW += GAP;
    if (TICK) term_input::TIME_PASSED(D, NOW, OUT);
    term_input::FEED(D, reinterpret_cast<const uint8_t*>(BYTES.data()), BYTES.size(), NOW, OUT);
  }
  term_input::TIME_PASSED(D, NOW + 10 * term_input::SEQUENCE_TIMEOUT_MS, OUT);
  if (HEARD) *HEARD = D.HEARD;
  return KEYS(OUT);
}

constexpr uint32_t CAP = term_input::SEQUENCE_TIMEOUT_MS;
constexpr uint32_t LIMIT = term_input::ESC_TIMEOUT_MS;

// Time tells only a lone Esc (and Esc with one character) from a
// sequence's start; a begun sequence waits for its rest up to a second
// since its last byte, and past that is dropped whole, never typed.
TEST(TermInput, PausesInsideSequences) {
  struct PAUSED {
    const char* LABEL;
    std::string FIRST;
    uint32_t GAP;
    std::string REST;
    const char* KEYS;
  };
  const PAUSED CASES[] = {
      {"Esc, then d within the limit: Alt-d", "\x1b", LIMIT - 1, "d", "0/32"},
      {"Esc, then d at the limit: Esc and d", "\x1b", LIMIT, "d", "27/1 100/32"},
      {"Esc, then [ at the limit: Esc and [", "\x1b", LIMIT, "[", "27/1 91/26"},
      {"Esc, then Esc within the limit: Alt-Esc", "\x1b", LIMIT - 1, "\x1b", "0/1"},
      {"Esc, then Esc at the limit: two Escapes", "\x1b", LIMIT, "\x1b", "27/1 27/1"},
      {"Esc P, then 5 at the limit: Alt-P and 5", "\x1bP", LIMIT, "5", "0/25 53/6"},
      {"Esc ], then 5 within the limit begins a string", "\x1b]", LIMIT - 1, "5", ""},
      {"Esc [, then A just under a second: Up", "\x1b[", CAP - 1, "A", "0/72"},
      {"Esc [ alone for a second: Alt-[", "\x1b[", CAP, "5", "0/26 53/6"},
      {"Esc O, then P 60 ms later: F1", "\x1bO", 60, "P", "0/59"},
      {"F5 with its end 60 ms later", "\x1b[15", 60, "~5", "0/63 53/6"},
      {"F5 with its end just under a second later", "\x1b[1", CAP - 1, "5~5", "0/63 53/6"},
      {"F5 stalled a second is dropped whole", "\x1b[15", CAP, "5", "53/6"},
      {"a mouse report with its end 60 ms later", "\x1b[<0;4", 60, "0;13M", "M39,12b1"},
      {"a mouse report stalled a second is dropped whole", "\x1b[<0;4", CAP, "0;13M",
       "48/11 59/39 49/2 51/4 77/50"},
      {"an OSC answer whose rest comes 60 ms later types nothing", "\x1b]11;rgb:", 60,
       "1111/2222/3333\x07"
       "5",
       "53/6"},
      {"an OSC ended by ST 60 ms after its Esc", "\x1b]0;title\x1b", 60, "\\5", "53/6"},
      {"an OSC stalled a second is dropped whole", "\x1b]11;rgb:11", CAP, "5", "53/6"},
      {"an overlong sequence with its end 500 ms later", "\x1b[" + std::string(100, '1'), 500, "A5", "53/6"},
      {"a UTF-8 character split 60 ms apart", "\xc3", 60, "\xa9", "130/0"},
      {"Ctrl-C breaks into a waiting mouse report", "\x1b[<0;4", 500,
       "\x03"
       "5",
       "BREAK 53/6"},
      {"Ctrl-C breaks into a waiting string", "\x1b]52;c;", 500,
       "\x03"
       "5",
       "BREAK 53/6"},
  };
  for (const PAUSED& C : CASES)
    for (const bool TICK : {false, true})
      EXPECT_EQ(DECODE_PIECES({{C.FIRST, 0}, {C.REST, C.GAP}}, TICK), C.KEYS)
          << C.LABEL << (TICK ? ", ticked" : "");
}

// Sequences as terminals send them, cut at every point, the rest coming
// later: just under the lone-Esc limit after a lone Esc or a string's
// introducer, and 60 ms or just under a second anywhere else. Each gives
// what it gives whole, and the key after it too.
TEST(TermInput, SequenceCutAnywhereDecodesAsWhole) {
  const std::string SEQUENCES[] = {"\x1bOP",
                                   "\x1b[15~",
                                   "\x1b[1;5C",
                                   "\x1b[<0;40;13M",
                                   "\x1b[M\x20\x21\x21",
                                   "\x1b[[A",
                                   "\xc3\xa9",
                                   "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                                   "\x1b[>41;379;0c",
                                   "\x1bP>|XTerm(379)\x1b\\",
                                   "\x1b]11;rgb:1111/2222/3333\x07",
                                   "\x1b[" + std::string(60, '2') + "~",
                                   "\x1b"
                                   "d",
                                   "\x1b\x1b[15~",
                                   "\x1b\x1bOA",
                                   "\x1b[57414;5u",
                                   "\x1b[27;5;13~",
                                   "\x1b[?0u",
                                   "\x1b[>4;2m",
                                   "\x1b[?67;2$y"};
  for (const std::string& S : SEQUENCES) {
    term_input::ANSWERS WHOLE_HEARD{};
    const std::string WHOLE = DECODE_PIECES({{S + "5", 0}}, false, &WHOLE_HEARD);
    for (size_t AT = 1; AT < S.size(); ++AT)
      for (const uint32_t GAP : {uint32_t(60), CAP - 1}) {
        const bool ESC_ONLY =
            S[0] == 27 && (AT == 1 || (AT == 2 && std::string("]P_^X\x1b").find(S[1]) != std::string::npos));
        const uint32_t PAUSE = ESC_ONLY ? LIMIT - 1 : GAP;
        term_input::ANSWERS HEARD{};
        EXPECT_EQ(DECODE_PIECES({{S.substr(0, AT), 0}, {S.substr(AT) + "5", PAUSE}}, true, &HEARD), WHOLE)
            << KEYS_OF_BYTES(S) << " cut after " << AT << ", " << PAUSE << " ms";
        EXPECT_EQ(HEARD.PRIMARY, WHOLE_HEARD.PRIMARY);
        EXPECT_EQ(HEARD.SECONDARY, WHOLE_HEARD.SECONDARY);
        EXPECT_STREQ(HEARD.NAME, WHOLE_HEARD.NAME);
      }
  }
}

// The answers to the start-up queries, as each terminal sent them when
// asked: never a key, kept whole when they come in pieces or among keys,
// and the terminal told by them.
TEST(TermInput, AnswersAreHeardNeverTyped) {
  using term_kinds::ANSWERED;
  struct ANSWER {
    const char* LABEL;
    std::string BYTES;
    ANSWERED WHO;
    const char* NAME;
  };
  const ANSWER CASES[] = {
      {"xterm 379", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       ANSWERED::XTERM, "XTerm(379)"},
      {"kitty 0.26", "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c", ANSWERED::KITTY,
       "kitty(0.26.5)"},
      {"VTE 0.70", "\x1b[>65;7006;1c\x1b[?65;1;9c", ANSWERED::VTE, ""},
      {"tmux 3.3a", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", ANSWERED::TMUX, "tmux 3.3a"},
      {"tmux without the name answer", "\x1b[>84;0;0c\x1b[?1;2c", ANSWERED::TMUX, ""},
      {"GNU screen 4.9", "\x1b[>83;40900;0c\x1b[?1;2c", ANSWERED::SCREEN, ""},
      {"mosh 1.4", "\x1b[>1;10;0c\x1b[?62c", ANSWERED::MOSH, ""},
      {"rxvt-unicode 9.30", "\x1b[>85;95;0c\x1b[?1;2c", ANSWERED::OTHER, ""},
      {"an xterm too old for the name answer", "\x1b[>41;330;0c\x1b[?1;2c", ANSWERED::OTHER, ""},
      {"a name the program does not know", "\x1bP>|foo(1.0)\x07\x1b[>1;4000;26c\x1b[?62c", ANSWERED::OTHER,
       "foo(1.0)"},
      {"the primary attributes alone", "\x1b[?1;2c", ANSWERED::OTHER, ""},
      {"another terminal's string is no name", "\x1bP1$r0m\x1b\\\x1b[?62c", ANSWERED::OTHER, ""},
      {"a cancelled name answer", "\x1bP>|XTerm(379)\x18\x1b[?62c", ANSWERED::OTHER, ""},
  };
  for (const ANSWER& C : CASES) {
    const std::string BYTES = "5" + C.BYTES + "6";
    // Whole, then in pieces cut at every point (the pieces at once, or each
    // 60 ms after the one before; the pause is kept under the lone-Esc
    // limit after a lone Esc or a string's introducer).
    std::vector<std::vector<std::pair<std::string, uint32_t>>> WAYS = {{{BYTES, 0}}};
    for (size_t AT = 1; AT < BYTES.size(); ++AT) {
      const bool ESC_ONLY = BYTES[AT - 1] == 27 || (AT >= 2 && BYTES[AT - 2] == 27 && BYTES[AT - 1] == 'P');
      WAYS.push_back({{BYTES.substr(0, AT), 0}, {BYTES.substr(AT), 0}});
      WAYS.push_back({{BYTES.substr(0, AT), 0}, {BYTES.substr(AT), ESC_ONLY ? LIMIT - 1 : 60}});
    }
    for (const auto& PIECES : WAYS) {
      term_input::ANSWERS HEARD{};
      EXPECT_EQ(DECODE_PIECES(PIECES, true, &HEARD), "53/6 54/7")
          << C.LABEL << " in " << PIECES.size() << " pieces";
      EXPECT_TRUE(HEARD.PRIMARY) << C.LABEL;
      EXPECT_STREQ(HEARD.NAME, C.NAME) << C.LABEL;
      EXPECT_EQ(term_kinds::WHO_ANSWERED(HEARD), C.WHO) << C.LABEL;
    }
  }
  term_input::ANSWERS NONE{};
  EXPECT_EQ(DECODE_PIECES({{"56", 0}}, false, &NONE), "53/6 54/7");
  EXPECT_EQ(term_kinds::WHO_ANSWERED(NONE), ANSWERED::NOTHING);
}

// The keyboard modes' answers (the kitty protocol's flags, xterm's
// modifyOtherKeys level and what its BackSpace sends), whole and cut at
// every point, among keys: heard, never typed.
TEST(TermInput, KeyboardModeAnswersAreHeard) {
  struct ANSWER {
    const char* LABEL;
    std::string BYTES;
    bool FLAGS_HEARD;
    int FLAGS;
    bool MODIFY_HEARD;
    int MODIFY;
    int BACKARROW;
  };
  const ANSWER CASES[] = {
      {"kitty's flags", "\x1b[?0u", true, 0, false, 0, 0},
      {"flags already pushed", "\x1b[?31u", true, 31, false, 0, 0},
      {"xterm's level and BackSpace", "\x1b[>4;1m\x1b[?67;2$y", false, 0, true, 1, 2},
      {"xterm's level 0, BackSpace sending 8", "\x1b[>4;0m\x1b[?67;1$y", false, 0, true, 0, 1},
      {"a level answer without its value", "\x1b[>4m", false, 0, false, 0, 0},
      {"another mode's report is no BackSpace answer", "\x1b[?66;2$y", false, 0, false, 0, 0},
  };
  for (const ANSWER& C : CASES) {
    const std::string BYTES = "5" + C.BYTES + "6";
    for (size_t AT = 1; AT < BYTES.size(); ++AT) {
      term_input::ANSWERS HEARD{};
      const bool ESC_ONLY = BYTES[AT - 1] == 27;
      EXPECT_EQ(DECODE_PIECES({{BYTES.substr(0, AT), 0}, {BYTES.substr(AT), ESC_ONLY ? LIMIT - 1 : 60}}, true,
                              &HEARD),
                "53/6 54/7")
          << C.LABEL << " cut after " << AT;
      EXPECT_EQ(HEARD.KEYBOARD_FLAGS_HEARD, C.FLAGS_HEARD) << C.LABEL;
      EXPECT_EQ(HEARD.KEYBOARD_FLAGS, C.FLAGS) << C.LABEL;
      EXPECT_EQ(HEARD.MODIFY_KEYS_HEARD, C.MODIFY_HEARD) << C.LABEL;
      if (C.MODIFY_HEARD) {
        EXPECT_EQ(HEARD.MODIFY_KEYS, C.MODIFY) << C.LABEL;
      }
      EXPECT_EQ(HEARD.BACKARROW, C.BACKARROW) << C.LABEL;
    }
  }
}

// While the start-up answers are awaited, Esc P waits as a begun string:
// the name answer parted right after its first two bytes is heard, not
// typed as Alt-P and the rest. Once the primary answer has come, Esc P and
// a pause is Alt-P again.
TEST(TermInput, EscPIsAnAnswersStartWhileTheyAreAwaited) {
  term_input::ANSWERS HEARD{};
  EXPECT_EQ(DECODE_PIECES({{"\x1bP", 0}, {">|XTerm(379)\x1b\\5", 60}}, true, &HEARD, LIMIT, true), "53/6");
  EXPECT_STREQ(HEARD.NAME, "XTerm(379)");
  EXPECT_EQ(DECODE_PIECES({{"\x1bP", 0}, {">|XTerm(379)\x1b\\5", 60}}, false, &HEARD, LIMIT, true), "53/6");
  EXPECT_EQ(DECODE_PIECES({{"\x1b[?62c\x1bP", 0}, {"5", 60}}, true, nullptr, LIMIT, true), "0/25 53/6");
  EXPECT_EQ(DECODE_PIECES({{"\x1bP", 0}, {"5", 60}}, true, nullptr, LIMIT, false), "0/25 53/6");
  // Alone for a second, awaited or not, it is Alt-P.
  EXPECT_EQ(DECODE_PIECES({{"\x1bP", 0}, {"5", CAP}}, true, nullptr, LIMIT, true), "0/25 53/6");
}

// An overlong primary attributes answer is skipped, and still heard.
TEST(TermInput, OverlongPrimaryAnswerIsHeard) {
  term_input::ANSWERS HEARD{};
  const std::string S = "\x1b[?65" + std::string(80, ';') + "1c5";
  EXPECT_EQ(DECODE_PIECES({{S, 0}}, false, &HEARD), "53/6");
  EXPECT_TRUE(HEARD.PRIMARY);
}

// ESCDELAY as ncurses reads it: a whole number in C notation, else the
// default; the lone-Esc limit then follows it.
TEST(TermInput, EscDelaySetsTheLoneEscLimit) {
  const std::pair<const char*, uint32_t> CASES[] = {
      {nullptr, 40}, {"", 40},   {"25", 25},   {"0", 0},  {"0x10", 16},        {"010", 8},
      {"abc", 40},   {"-5", 40}, {"12ms", 40}, {" 7", 7}, {"99999999", 10000}, {"99999999999999999999", 40},
  };
  for (const auto& [TEXT, MS] : CASES)
    EXPECT_EQ(term_input::ESC_LIMIT_OF(TEXT), MS) << (TEXT ? TEXT : "(unset)");
  EXPECT_EQ(DECODE_PIECES({{"\x1b", 0}, {"d", 99}}, true, nullptr, 100), "0/32");
  EXPECT_EQ(DECODE_PIECES({{"\x1b", 0}, {"d", 100}}, true, nullptr, 100), "27/1 100/32");
  EXPECT_EQ(DECODE_PIECES({{"\x1bP", 0}, {"5", 100}}, true, nullptr, 100), "0/25 53/6");
}

// In a terminal without UTF-8 the C1 bytes are as inert.
TEST(TermInput, EightBitC1IsNoSequenceInLatin1) {
  term_input::DECODER D;
  term_input::RESET(D, false);
  std::vector<EVENT> OUT;
  const std::string S =
      "\x9b"
      "A\x9d"
      "1\x07";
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
      {"CSI M, then a key",
       "\x1b[M\x20\x21\x21"
       "7",
       "M0,0b1 55/8"},
  };
  for (const CASE& C : CASES) EXPECT_EQ(KEYS(DECODE(C.BYTES)), C.KEYS) << C.LABEL;
}

// st sends these outside application keypad mode (which the program asks
// for, but a user's setting may keep off).
TEST(TermInput, StDeleteAndInsertOutsideApplicationKeypad) {
  term_input::DECODER D;
  term_input::RESET(D, true);
  term_kinds::TERMINAL_KEYS(D, "st-256color");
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

}   // namespace
