/*
 * Keeps a text console on the emulated PC: written text becomes character and attribute bytes in
 * the visible page, and keys are handed out one byte at a time. WRITE and WRITELN go through
 * PUT_ALL, which feeds PUT character by character, scrolls at the bottom row and then marks the
 * display changed. The cursor lives in pc, counted from 0, while callers here count from 1. A
 * pending Ctrl-Break ends the program at the next write or key read, through CHECK_BREAK.
 */
#include "console/console.h"

namespace console {

uint8_t TEXTATTR = 0x07;

namespace {

// The scan code of an extended key, handed out by the read after its 0.
bool SECOND_HALF_WAITING = false;
uint8_t SECOND_HALF = 0;

uint8_t* CELL(int COL0, int ROW0) { return pc::VISIBLE_PAGE() + (ROW0 * pc::COLUMNS + COL0) * 2; }

int BOTTOM_ROW0() { return SCREEN_ROWS() - 1; }

// Rows are copied from the top down, so each is read before it is overwritten; the freed bottom
// row takes the current TEXTATTR.
void SCROLL_UP() {
  const int LAST = BOTTOM_ROW0();
  for (int R = 0; R < LAST; ++R)
    for (int C = 0; C < pc::COLUMNS * 2; ++C) CELL(0, R)[C] = CELL(0, R + 1)[C];
  for (int C = 0; C < pc::COLUMNS; ++C) {
    CELL(C, LAST)[0] = ' ';
    CELL(C, LAST)[1] = TEXTATTR;
  }
  pc::DISPLAY_CHANGED = true;
  pc::DISPLAY_ROWS_WRITTEN = pc::ALL_ROWS;
}

void NEXT_ROW() {
  if (pc::CURSOR_ROW >= BOTTOM_ROW0())
    SCROLL_UP();
  else
    ++pc::CURSOR_ROW;
}

void PUT(uint8_t CH) {
  switch (CH) {
    case '\r': pc::CURSOR_COL = 0; return;
    case '\n': NEXT_ROW(); return;
    case '\b':
      if (pc::CURSOR_COL > 0) --pc::CURSOR_COL;
      return;
    case 7:   // bell: nothing is drawn
      return;
    default: break;
  }
  uint8_t* P = CELL(pc::CURSOR_COL, pc::CURSOR_ROW);
  P[0] = CH;
  P[1] = TEXTATTR;
  // The wrap comes at once, so a character put in the last cell of the bottom row scrolls the
  // page.
  if (++pc::CURSOR_COL >= pc::COLUMNS) {
    pc::CURSOR_COL = 0;
    NEXT_ROW();
  }
}

void PUT_ALL(const std::string& TEXT) {
  // The cursor may have been placed anywhere by the BIOS; text starts on the page.
  if (pc::CURSOR_COL >= pc::COLUMNS) pc::CURSOR_COL = pc::COLUMNS - 1;
  if (pc::CURSOR_ROW > BOTTOM_ROW0()) pc::CURSOR_ROW = uint8_t(BOTTOM_ROW0());
  for (unsigned char CH : TEXT) PUT(CH);
  pc::DISPLAY_CHANGED = true;
  pc::DISPLAY_ROWS_WRITTEN = pc::ALL_ROWS;
  pc::CONSOLE_TEXT(TEXT.data(), TEXT.size());
}

// Ctrl-Break: the keyboard buffer is emptied, "^C" and a line end are shown,
// and the program ends.
void CHECK_BREAK() {
  if (!pc::BREAK_PENDING) return;
  pc::BREAK_PENDING = false;
  pc::KEYS_FLUSH();
  SECOND_HALF_WAITING = false;
  PUT_ALL("^C\r\n");
  HALT(255);
}

}   // namespace

void START() {
  if (pc::VIDEO_MODE != 7 && pc::VIDEO_MODE > 3) pc::VIDEO_MODE = 3;
  SECOND_HALF_WAITING = false;
  const int COL = pc::CURSOR_COL < pc::COLUMNS ? pc::CURSOR_COL : 0;
  const int ROW = pc::CURSOR_ROW < pc::ROWS ? pc::CURSOR_ROW : 0;
  // Text goes on in the colours found under the cursor, without blink: 0x9F gives 0x1F.
  TEXTATTR = CELL(COL, ROW)[1] & 0x7F;
}

void CLRSCR() {
  uint8_t* P = pc::VISIBLE_PAGE();
  const int CELLS = SCREEN_ROWS() * pc::COLUMNS;
  for (int I = 0; I < CELLS; ++I) {
    P[I * 2] = ' ';
    P[I * 2 + 1] = TEXTATTR;
  }
  pc::CURSOR_COL = pc::CURSOR_ROW = 0;
  pc::DISPLAY_CHANGED = true;
  pc::DISPLAY_ROWS_WRITTEN = pc::ALL_ROWS;
}

// Colours above 15 set the blink bit: on 0x17, F = 20 gives 0x94.
void TEXTCOLOR(uint8_t F) { TEXTATTR = uint8_t((TEXTATTR & 0x70) | (F & 0x0F) | (F > 15 ? 0x80 : 0)); }

void TEXTBACKGROUND(uint8_t B) { TEXTATTR = uint8_t((TEXTATTR & 0x8F) | ((B & 7) << 4)); }

void WRITE(const std::string& TEXT) {
  CHECK_BREAK();
  PUT_ALL(TEXT);
}

void WRITELN(const std::string& TEXT) {
  CHECK_BREAK();
  PUT_ALL(TEXT + "\r\n");
}

void SET_CURSOR(int COL, int ROW) {
  if (COL < 1 || COL > pc::COLUMNS || ROW < 1 || ROW > SCREEN_ROWS()) return;
  pc::REGISTERS R{};
  R.AX = 0x0200;
  R.DX = pc::WORD(uint8_t(ROW - 1), uint8_t(COL - 1));
  pc::INTR(0x10, R);
}

int WHERE_COL() { return pc::CURSOR_COL + 1; }
int WHERE_ROW() { return pc::CURSOR_ROW + 1; }

int SCREEN_ROWS() {
  // This byte holds the last row's number, so 24 means 25 rows; 0 or a value too large falls back
  // to pc::ROWS.
  const uint8_t LESS_ONE = pc::PEEK(0x40, 0x84);
  return LESS_ONE == 0 || LESS_ONE >= pc::ROWS ? pc::ROWS : LESS_ONE + 1;
}

void DELAY(int32_t MS) {
  if (MS <= 0) return;
  pc::WAIT_MS(uint32_t(MS));
}

bool KEYPRESSED() { return SECOND_HALF_WAITING || pc::KEY_WAITING(); }

// An extended key takes two calls, first 0 and then its scan code, and KEYPRESSED stays true
// between them.
uint8_t READKEY() {
  if (SECOND_HALF_WAITING) {
    SECOND_HALF_WAITING = false;
    return SECOND_HALF;
  }
  uint8_t CH = 0, SCAN = 0;
  while (!pc::KEY_WAITING()) {}
  pc::KEY_TAKE(CH, SCAN);
  CHECK_BREAK();
  if (CH == 0) {
    SECOND_HALF_WAITING = true;
    SECOND_HALF = SCAN;
  }
  return CH;
}

void SOUND(uint32_t HZ) { pc::SPEAKER_ON(HZ); }
void NOSOUND() { pc::SPEAKER_OFF(); }

void HALT(int CODE) { pc::POWER_OFF(CODE); }

}   // namespace console
