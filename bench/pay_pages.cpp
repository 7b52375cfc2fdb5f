// The display pages of a session of the program, for the performance report:
// the whole program runs on the scripted console with the keys of a file,
// and the page it shows after each key (and at the given times after the
// last one) is written to a file that bench/curses_pages draws with ncurses.
// Printed as JSON: what the renderer sends for each of those pages on an
// xterm-256color.
//
//   pay_pages --steps
//     prints the pieces of the program's scripted session (tools/session.h)
//     that the report's sessions are made of, each a list of steps [keys,
//     screen, milliseconds], the keys as a terminal sends them: the opening,
//     nine digits, a field's error, ten passes and the closing
//   pay_pages KEYS PAGES [MS...]
//     KEYS   the bytes a terminal sends, one key each (DEL is BackSpace)
//     PAGES  written: the pages as a terminal shows them (see below)
//     MS     the last key's page that many milliseconds after it, in place
//            of at the program's next poll (for a program that then only
//            waits), and each further MS a page more, that long after the
//            one before
//
// The pages file, in the machine's byte order: "PAYPAGE2", then the number
// of steps and 1 when the program ended after the last step, else 0 (32 bits
// each); then each step: its cause (0 the start, 1 a key, 2 time), the
// cursor's column and row (from 0) and its look (0 hidden, 1 underline, 2
// block), the number of cells that differ from the page before (16 bits;
// every cell at the start), and each of those cells as its place (16 bits,
// from 0, row after row), its code point (16 bits) and attribute byte. A
// page is given by what changed, as a program writes what it changes, so
// that drawing it costs what the change costs.
//
// Cells are given as they look, which is what the renderer draws: code page
// 437 as the terminal shows it, a blank (or a glyph in its own background's
// colour, such as the black shadow blocks) as a space, and a blank's
// foreground and blink, which cannot be seen, those of the cell before it on
// the same background, so that ncurses is never made to change colours for
// nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/script/script.h"
#include "console/sequences/term_glyphs.h"
#include "console/sequences/term_output.h"
#include "tools/session.h"

namespace {

struct CELL {
  uint16_t CODE;
  uint8_t ATTR;
  bool operator!=(const CELL& O) const { return CODE != O.CODE || ATTR != O.ATTR; }
};

struct PAGE {
  uint8_t COL, ROW, CURSOR;
  CELL CELLS[2000];
};

PAGE LOOK_OF(const script::SCREEN& S) {
  PAGE P{};
  P.COL = uint8_t(S.CURSOR_COL - 1);
  P.ROW = uint8_t(S.CURSOR_ROW - 1);
  P.CURSOR = S.CURSOR_HIDDEN() ? 0 : S.CURSOR_END - S.CURSOR_START >= 2 ? 2 : 1;
  for (int I = 0; I < 2000; ++I) {
    const uint8_t CH = S.CELLS[I * 2], ATTR = S.CELLS[I * 2 + 1];
    const bool BLANK = CH == 0 || CH == ' ' || CH == 255 || (ATTR & 15) == ((ATTR >> 4) & 7);
    CELL& C = P.CELLS[I];
    C.CODE = uint16_t(BLANK ? ' ' : term_glyphs::UNICODE_OF(CH));
    C.ATTR = ATTR;
    if (BLANK && I > 0 && (P.CELLS[I - 1].ATTR & 0x70) == (ATTR & 0x70)) C.ATTR = P.CELLS[I - 1].ATTR;
  }
  return P;
}

// What READ_CAPS makes of an xterm-256color in a UTF-8 locale.
term_output::CAPS XTERM() {
  term_output::CAPS C;
  C.COLOURS = 16;
  C.CIVIS = "\x1b[?25l";
  C.CNORM = "\x1b[?12l\x1b[?25h";
  C.CVVIS = "\x1b[?12;25h";
  return C;
}

std::string BYTES_OF(const std::vector<script::SCREEN>& SHOTS) {
  const term_output::CAPS C = XTERM();
  term_output::SHOWN S{};
  term_output::FORGET(S);
  std::string OUT = "[";
  for (size_t I = 0; I < SHOTS.size(); ++I) {
    const script::SCREEN& P = SHOTS[I];
    const std::string B =
        term_output::RENDER(P.CELLS, P.CURSOR_COL - 1, P.CURSOR_ROW - 1, P.CURSOR_START, P.CURSOR_END, C, S);
    OUT += (I ? "," : "") + std::to_string(B.size());
  }
  return OUT + "]";
}

// The keys as a terminal sends them (DEL for BackSpace), as a JSON string.
std::string JSON_KEYS(const std::string& KEYS) {
  std::string OUT = "\"";
  for (const char CH : KEYS) {
    char BUF[8];
    const char SENT = CH == '\b' ? '\x7f' : CH;
    if (SENT >= ' ' && SENT < '\x7f' && SENT != '"' && SENT != '\\')
      OUT += SENT;
    else
      OUT.append(BUF, size_t(std::snprintf(BUF, sizeof BUF, "\\u%04x", unsigned(uint8_t(SENT)))));
  }
  return OUT + "\"";
}

std::string JSON_STEPS(const session::STEPS& S) {
  std::string OUT = "[";
  for (size_t I = 0; I < S.size(); ++I)
    OUT += (I ? ", [" : "[") + JSON_KEYS(S[I].KEYS) + ", \"" + S[I].SCREEN + "\", " +
           std::to_string(S[I].AFTER_MS) + "]";
  return OUT + "]";
}

// Ten passes: enough for the stack of saved windows to fill.
constexpr int PASSES = 10;

void PRINT_STEPS() {
  std::printf(
      "{\"opening\": %s,\n \"digits\": %s,\n \"field_error\": %s,\n \"passes\": %s,\n \"closing\": %s}\n",
      JSON_STEPS(session::OPENING()).c_str(), JSON_STEPS(session::DIGITS()).c_str(),
      JSON_STEPS(session::FIELD_ERROR()).c_str(), JSON_STEPS(session::PASSES(PASSES)).c_str(),
      JSON_STEPS(session::CLOSING()).c_str());
}

// The keys of the file PATH into KEYS; false (with a message) when it cannot be read.
bool READ_KEYS(const char* PATH, std::string& KEYS) {
  std::FILE* IN = std::fopen(PATH, "rb");
  if (!IN) {
    std::perror(PATH);
    return false;
  }
  for (int CH; (CH = std::fgetc(IN)) != EOF;) KEYS += char(CH);
  std::fclose(IN);
  return true;
}

// Plays KEYS to the program on the scripted console: a page at the start,
// after each key and at each of the times TIMES (milliseconds, the first of
// them also the last key's, for a program that then only waits).
script::RESULT PLAY(const std::string& KEYS, const std::vector<uint32_t>& TIMES) {
  session::START();
  script::SNAPSHOT("start");
  for (size_t I = 0; I < KEYS.size(); ++I) {
    script::TYPE(KEYS[I] == '\x7f' ? std::string("\b") : std::string(1, KEYS[I]));
    if (I + 1 == KEYS.size() && !TIMES.empty())
      script::SNAPSHOT_IN("key", TIMES[0]);
    else
      script::SNAPSHOT("key");
  }
  for (size_t I = 1; I < TIMES.size(); ++I) script::SNAPSHOT_IN("time", TIMES[I]);
  return script::RUN(session::PROGRAM, int(1 + KEYS.size() + (TIMES.empty() ? 0 : TIMES.size() - 1)));
}

// The pages as curses_pages reads them: a head, then for each page the kind
// of step, the cursor, and the cells that changed since the page before.
std::string PAGES_FILE(const script::RESULT& R) {
  std::string OUT;
  const auto PUT = [&OUT](const void* P, size_t N) { OUT.append(static_cast<const char*>(P), N); };
  const uint32_t HEAD[2] = {uint32_t(R.SHOTS.size()), R.EXIT_CODE == 0 ? 1u : 0u};
  PUT("PAYPAGE2", 8);
  PUT(HEAD, sizeof HEAD);
  PAGE BEFORE{};
  for (size_t I = 0; I < R.SHOTS.size(); ++I) {
    const PAGE P = LOOK_OF(R.SHOTS[I]);
    const uint8_t STEP[4] = {uint8_t(I == 0 ? 0 : R.SHOTS[I].LABEL == "key" ? 1 : 2), P.COL, P.ROW, P.CURSOR};
    PUT(STEP, sizeof STEP);
    uint16_t N = 0;
    for (int C = 0; C < 2000; ++C) N += I == 0 || P.CELLS[C] != BEFORE.CELLS[C];
    PUT(&N, sizeof N);
    for (uint16_t C = 0; C < 2000; ++C)
      if (I == 0 || P.CELLS[C] != BEFORE.CELLS[C]) {
        PUT(&C, sizeof C);
        PUT(&P.CELLS[C].CODE, 2);
        PUT(&P.CELLS[C].ATTR, 1);
      }
    BEFORE = P;
  }
  return OUT;
}

}   // namespace

int main(int ARGC, char** ARGV) {
  if (ARGC == 2 && std::strcmp(ARGV[1], "--steps") == 0) {
    PRINT_STEPS();
    return 0;
  }
  if (ARGC < 3) {
    std::fprintf(stderr, "usage: pay_pages --steps | pay_pages KEYS PAGES [MS...]\n");
    return 2;
  }
  std::string KEYS;
  if (!READ_KEYS(ARGV[1], KEYS)) return 1;
  std::vector<uint32_t> TIMES;
  for (int I = 3; I < ARGC; ++I) TIMES.push_back(uint32_t(std::atoi(ARGV[I])));
  const script::RESULT R = PLAY(KEYS, TIMES);
  const size_t WANT = 1 + KEYS.size() + (TIMES.empty() ? 0 : TIMES.size() - 1);
  if (R.SHOTS.size() != WANT) {
    std::fprintf(stderr, "pay_pages: %zu pages taken of %zu (exit code %d)\n", R.SHOTS.size(), WANT,
                 R.EXIT_CODE);
    return 1;
  }
  const std::string OUT = PAGES_FILE(R);
  std::FILE* FILE = std::fopen(ARGV[2], "wb");
  if (!FILE || std::fwrite(OUT.data(), 1, OUT.size(), FILE) != OUT.size() || std::fclose(FILE) != 0) {
    std::perror(ARGV[2]);
    return 1;
  }
  std::printf("{\"steps\": %zu, \"exit_code\": %d,\n \"bytes\": %s}\n", R.SHOTS.size(), R.EXIT_CODE,
              BYTES_OF(R.SHOTS).c_str());
  return 0;
}
