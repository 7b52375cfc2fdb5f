#include "ui/winttt5.h"

#include "console/console.h"
#include "console/pc.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"

namespace WINTTT5 {

WINDOWPTR WIN[MAX_WINDOWS + 1];
uint8_t WINDOWCOUNTER = 0;
SCREENPTR SCREEN[MAX_SCREENS + 1];
uint8_t SCREENCOUNTER = 0;
uint8_t ACTIVEVSCREEN = 0;
uint8_t SHADCOLOR = 0;
int16_t W_ERROR = 0;
bool W_FATAL = false;
uint8_t DISPLAYLINES = 25;

namespace {

constexpr char FULL_BLOCK = '\xDB';
constexpr uint16_t PAGE_BYTES = pc::PAGE_BYTES;

// What a temporary message covers: one row of 80 cells at most.
uint8_t MESSAGE_AREA[FASTTTT5::MAXSCREENSTR * 2];

// A cell at byte offset OFS of the write target lies on the display page.
// Cells off the page are neither read nor written, as with the direct writers,
// so a rectangle that reaches past the last row touches no other memory.
bool ON_PAGE(uint16_t OFS) { return uint16_t(OFS - FASTTTT5::VOFS) < PAGE_BYTES; }

bool SHADOWED(int16_t LEFT, int16_t STYLE) {
  const int LOW = STYLE & 0xFF;
  return LOW >= SHADOW && LOW <= SHADOW + 4 && LEFT > 1;
}

// Bytes that PARTSAVE copies for a rectangle: rows of width cells, both
// counted in the same 8-bit arithmetic that PARTSAVE itself uses.
uint32_t SAVED_BYTES(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM) {
  const uint32_t WIDTH = uint8_t(RIGHT - LEFT + 1);
  const uint32_t ROWS = TOP > BOTTOM ? 0 : uint32_t(BOTTOM - TOP + 1);
  return WIDTH * ROWS * 2;
}

// Records the error code; with W_FATAL set, shows the fatal line on the
// console, waits five seconds and ends the program.
void WINDOW_ERROR(uint8_t CODE) {
  W_ERROR = CODE;
  if (!W_FATAL) return;
  console::WRITELN(FATAL_LINE(CODE));
  console::DELAY(5000);
  console::HALT(11);
}

// A block of SIZE bytes from free memory; null, after the error routine with
// code 3, when the largest free block is smaller or the memory is not given.
void* TAKE_MEMORY(uint32_t SIZE) {
  if (pc::MAXAVAIL() < SIZE) {
    WINDOW_ERROR(3);
    return nullptr;
  }
  void* BLOCK = pc::GETMEM(SIZE);
  if (!BLOCK) WINDOW_ERROR(3);
  return BLOCK;
}

// Pushes a record for the window onto the stack and saves what the window
// and its shadow cover, with the cursor. A full stack or short memory goes
// through the error routine and leaves the screen unsaved.
void SAVE_WINDOW(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, int16_t STYLE) {
  if (WINDOWCOUNTER >= MAX_WINDOWS) {
    WINDOW_ERROR(2);
    return;
  }
  void* RECORD = TAKE_MEMORY(sizeof(WINDOWIMAGE));
  if (!RECORD) return;
  W_ERROR = 0;
  ++WINDOWCOUNTER;
  WINDOWPTR W = static_cast<WINDOWPTR>(RECORD);
  *W = WINDOWIMAGE{};
  WIN[WINDOWCOUNTER] = W;

  if (SHADOWED(LEFT, STYLE)) {
    --LEFT;
    ++BOTTOM;
  }
  const uint8_t L = uint8_t(LEFT), T = uint8_t(TOP), R = uint8_t(RIGHT), B = uint8_t(BOTTOM);
  void* CELLS = TAKE_MEMORY(SAVED_BYTES(L, T, R, B));
  if (!CELLS) return;
  W->SCREENPTR = CELLS;
  PARTSAVE(L, T, R, B, CELLS);
  W->COORD[0] = L;
  W->COORD[1] = T;
  W->COORD[2] = R;
  W->COORD[3] = B;
  FINDCURSOR(W->CURSORX, W->CURSORY, W->SCANTOP, W->SCANBOT);
}

}   // namespace

std::string FATAL_LINE(uint8_t CODE) {
  const char* TEXT;
  switch (CODE) {
    case 1: TEXT = "Max screens exceeded"; break;
    case 2: TEXT = "Max Windows Exceeded"; break;
    case 3: TEXT = "Insufficient memory to create screen"; break;
    case 4: TEXT = "Screen not saved cannot activate."; break;
    case 5: TEXT = "Screen has not been created - cannot activate"; break;
    case 6: TEXT = "Screen has not been created - cannot dispose"; break;
    case 7: TEXT = "Screen has not been created - cannot restore"; break;
    case 8: TEXT = "Screen does not exist cannot clear"; break;
    case 9: TEXT = "Insufficient memory for Screen Copy/Move"; break;
    case 10: TEXT = "Visible screen must be active for Window operations"; break;
    case 11: TEXT = "Visible screen must be active for Message operations"; break;
    case 12: TEXT = ""; break;
    case 13: TEXT = "Can only save 25 screen lines - check CONST SavedLines"; break;
    default: TEXT = "?) -- Utterly confused"; break;
  }
  return std::string("Fatal Error (WinTTT -- ") + TEXT;
}

void MKWIN(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE) {
  if (ACTIVEVSCREEN != 0) {
    W_ERROR = 10;
    return;
  }
  W_ERROR = 0;
  SAVE_WINDOW(LEFT, TOP, RIGHT, BOTTOM, STYLE);

  if (!SHADOWED(LEFT, STYLE)) {
    FASTTTT5::FBOX(LEFT, TOP, RIGHT, BOTTOM, F, B, STYLE);
    return;
  }
  FASTTTT5::FBOX(LEFT, TOP, RIGHT, BOTTOM, F, B, int16_t(STYLE - SHADOW));
  // The shadow falls to the lower left: a strip left of the window from its
  // second row to the row below it, and a run along that row.
  const std::string BLOCK(1, FULL_BLOCK);
  for (int ROW = TOP + 1; ROW <= BOTTOM + 1; ++ROW)
    FASTTTT5::WRITEAT(uint8_t(LEFT - 1), uint8_t(ROW), SHADCOLOR, 0, BLOCK);
  FASTTTT5::WRITEAT(uint8_t(LEFT), uint8_t(BOTTOM + 1), SHADCOLOR, 0,
                    FASTTTT5::REPLICATE(uint8_t(RIGHT - LEFT - 1), FULL_BLOCK));
}

void PARTSAVE(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM, void* DEST) {
  const uint8_t WIDTH = uint8_t(RIGHT - LEFT + 1);
  uint8_t* BLOCK = static_cast<uint8_t*>(DEST);
  for (int ROW = TOP; ROW <= BOTTOM; ++ROW)
    MOVEFROMSCREEN(FASTTTT5::CELL_OFFSET(LEFT, ROW), BLOCK + (ROW - TOP) * WIDTH * 2, WIDTH);
}

void PARTRESTORE(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM, const void* SOURCE) {
  const uint8_t WIDTH = uint8_t(RIGHT - LEFT + 1);
  const uint8_t* BLOCK = static_cast<const uint8_t*>(SOURCE);
  for (int ROW = TOP; ROW <= BOTTOM; ++ROW)
    MOVETOSCREEN(BLOCK + (ROW - TOP) * WIDTH * 2, FASTTTT5::CELL_OFFSET(LEFT, ROW), WIDTH);
}

// Cells are (character, attribute) byte pairs in memory, the low byte of the
// display word first. On a snow-prone display every cell is one timed access;
// otherwise the row goes across as a plain run of word moves.
void MOVEFROMSCREEN(uint16_t SOURCE_OFS, void* DEST, uint16_t COUNT) {
  uint8_t* P = static_cast<uint8_t*>(DEST);
  const bool TIMED = FASTTTT5::SNOWPRONE;
  for (uint32_t I = 0; I < COUNT; ++I, P += 2) {
    const uint16_t OFS = uint16_t(SOURCE_OFS + I * 2);
    uint16_t CELL = 0;
    if (ON_PAGE(OFS)) CELL = TIMED ? FASTTTT5::READ_CELL(OFS) : pc::PEEKW(FASTTTT5::VSEG, OFS);
    P[0] = pc::LO(CELL);
    P[1] = pc::HI(CELL);
  }
}

void MOVETOSCREEN(const void* SOURCE, uint16_t DEST_OFS, uint16_t COUNT) {
  const uint8_t* P = static_cast<const uint8_t*>(SOURCE);
  const bool TIMED = FASTTTT5::SNOWPRONE;
  for (uint32_t I = 0; I < COUNT; ++I, P += 2) {
    const uint16_t OFS = uint16_t(DEST_OFS + I * 2);
    if (!ON_PAGE(OFS)) continue;
    const uint16_t CELL = pc::WORD(P[1], P[0]);
    if (TIMED)
      FASTTTT5::STORE_CELL(OFS, CELL);
    else
      pc::POKEW(FASTTTT5::VSEG, OFS, CELL);
  }
}

void GOTOXY(uint8_t COL, uint8_t ROW) { console::SET_CURSOR(COL, ROW); }

void FINDCURSOR(uint8_t& COL, uint8_t& ROW, uint8_t& TOP, uint8_t& BOT) {
  pc::REGISTERS R{};
  R.AX = 0x0F00;
  pc::INTR(0x10, R);
  const uint8_t PAGE = pc::HI(R.BX);
  R = pc::REGISTERS{};
  R.AX = 0x0300;
  R.BX = pc::WORD(PAGE, 0);
  pc::INTR(0x10, R);
  COL = uint8_t(pc::LO(R.DX) + 1);
  ROW = uint8_t(pc::HI(R.DX) + 1);
  TOP = pc::HI(R.CX) & 0x0F;
  BOT = pc::LO(R.CX) & 0x0F;
}

void SIZECURSOR(uint8_t TOP, uint8_t BOT) {
  pc::REGISTERS R{};
  R.AX = 0x0100;
  R.CX = pc::WORD(TOP, BOT);
  pc::INTR(0x10, R);
}

namespace {
bool MONOCHROME() { return FASTTTT5::BASEOFSCREEN == pc::MONO_SEGMENT; }
}   // namespace

void HALFCURSOR() {
  if (MONOCHROME())
    SIZECURSOR(8, 13);
  else
    SIZECURSOR(4, 7);
}

void ONCURSOR() {
  if (MONOCHROME())
    SIZECURSOR(12, 13);
  else
    SIZECURSOR(6, 7);
}

void OFFCURSOR() { SIZECURSOR(14, 0); }

void TEMPMESSAGECH(int16_t COL, int16_t ROW, uint8_t F, uint8_t B, const std::string& MESSAGE, uint8_t& KEY) {
  const std::string COPY = MESSAGE.substr(0, FASTTTT5::MAXSCREENSTR);
  const int L = int(COPY.size());
  if (ACTIVEVSCREEN != 0) {
    W_ERROR = 11;
    return;
  }
  W_ERROR = 0;
  // The L cells the message covers, in reading order from (COL, ROW); past
  // column 80 they run on into the next row, as the message itself does.
  const uint8_t LEFT = uint8_t(COL), TOP = uint8_t(ROW);
  const uint8_t RIGHT = uint8_t(COL + L - 1);
  PARTSAVE(LEFT, TOP, RIGHT, TOP, MESSAGE_AREA);
  FASTTTT5::WRITEAT(LEFT, TOP, F, B, COPY);
  KEY = KEYTTT5::GETKEY();
  PARTRESTORE(LEFT, TOP, RIGHT, TOP, MESSAGE_AREA);
}

void START_UP() {
  for (SCREENPTR& S : SCREEN) S = nullptr;
  for (WINDOWPTR& W : WIN) W = nullptr;
  WINDOWCOUNTER = 0;
  SCREENCOUNTER = 0;
  ACTIVEVSCREEN = 0;
  DISPLAYLINES = uint8_t(console::SCREEN_ROWS());
  W_ERROR = 0;
  W_FATAL = false;
  SHADCOLOR = 0;
}

}   // namespace WINTTT5
