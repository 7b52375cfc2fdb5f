// The program's screens drawn the conventional way, with ncursesw, for the
// performance report: it replays a file of pages written by bench/pay_pages
// (the pages of a scripted session of the program, in the order the
// program showed them, each as the cells that changed). It draws the first
// page at once and each next one when a key comes (a page the program
// showed at a time, not after a key, follows the one before at once), as
// the program would: the cells that changed written into the window, each
// attribute as a colour pair, the cursor placed and shown as the program
// has it, and one refresh per page. With --marks, after each refresh it
// writes a device control string of its own ("ESC P page ESC \", which
// terminals ignore), so that the harness can tell the pages' bytes apart. A change of the
// terminal's size draws the page again whole. After the last page it waits
// for keys (and size changes), or ends when the program ended there. The
// file is read as the pages are drawn: the program holds one page.
//
//   curses_pages [--marks] PAGES
#define _XOPEN_SOURCE_EXTENDED 1
#include <locale.h>
#include <ncursesw/curses.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CELL {
  uint16_t CODE;
  uint8_t ATTR;
};

const char MARK[] = "\x1bPpage\x1b\\";
bool MARKS = false;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// the terminal's numbers; the bright ones are 8 more.
const short PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
bool PAIR_MADE[128];

short PAIR_OF(uint8_t ATTR) {
  const int FG = ATTR & 15, BG = (ATTR >> 4) & 7;
  const short ID = short(1 + FG * 8 + BG);
  if (!PAIR_MADE[ID - 1]) {
    init_pair(ID, short(PC_TO_ANSI[FG & 7] + (FG & 8)), PC_TO_ANSI[BG]);
    PAIR_MADE[ID - 1] = true;
  }
  return ID;
}

// The page as drawn, and the cursor's place and look.
CELL PAGE[2000];
int COL, ROW, CURSOR;

void PUT(int I) {
  const wchar_t W[2] = {wchar_t(PAGE[I].CODE), 0};
  cchar_t CC;
  setcchar(&CC, W, PAGE[I].ATTR & 0x80 ? A_BLINK : A_NORMAL, PAIR_OF(PAGE[I].ATTR), nullptr);
  mvadd_wch(I / 80, I % 80, &CC);
}

// The cursor, one refresh, the mark if asked.
void SHOW() {
  curs_set(CURSOR);
  move(ROW, COL);
  refresh();
  if (MARKS && write(1, MARK, sizeof MARK - 1) < 0) return;
}

// Waits for a key; a size change in the meantime draws the page again
// whole. False when the terminal is gone.
bool KEY() {
  for (;;) {
    const int K = getch();
    if (K == KEY_RESIZE) {
      erase();
      for (int I = 0; I < 2000; ++I) PUT(I);
      SHOW();
      continue;
    }
    return K != ERR;
  }
}

// The N changed cells of a step, drawn into the window.
bool READ_CELLS(std::FILE* IN, uint16_t N) {
  for (uint16_t K = 0; K < N; ++K) {
    uint8_t C[5];
    uint16_t AT, CODE;
    if (std::fread(C, 5, 1, IN) != 1) return false;
    std::memcpy(&AT, C, 2);
    std::memcpy(&CODE, C + 2, 2);
    if (AT >= 2000) return false;
    PAGE[AT] = CELL{CODE, C[4]};
    PUT(AT);
  }
  return true;
}

}   // namespace

int main(int ARGC, char** ARGV) {
  MARKS = ARGC == 3 && std::strcmp(ARGV[1], "--marks") == 0;
  if (ARGC != 2 + MARKS) {
    std::fprintf(stderr, "usage: curses_pages [--marks] PAGES\n");
    return 2;
  }
  const char* NAME = ARGV[ARGC - 1];
  std::FILE* IN = std::fopen(NAME, "rb");
  char MAGIC[8];
  uint32_t HEAD[2];
  if (!IN || std::fread(MAGIC, 8, 1, IN) != 1 || std::memcmp(MAGIC, "PAYPAGE2", 8) != 0 ||
      std::fread(HEAD, sizeof HEAD, 1, IN) != 1 || HEAD[0] == 0) {
    std::fprintf(stderr, "curses_pages: %s is no pages file\n", NAME);
    return 1;
  }
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  for (uint32_t I = 0; I < HEAD[0]; ++I) {
    uint8_t STEP[4];
    uint16_t N;
    if (std::fread(STEP, 4, 1, IN) != 1 || std::fread(&N, 2, 1, IN) != 1) break;
    if (STEP[0] == 1 && !KEY()) break;
    if (!READ_CELLS(IN, N)) break;
    COL = STEP[1];
    ROW = STEP[2];
    CURSOR = STEP[3];
    SHOW();
  }
  if (!HEAD[1])
    while (KEY()) {}
  endwin();
  return 0;
}
