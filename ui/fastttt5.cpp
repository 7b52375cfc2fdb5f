#include "ui/fastttt5.h"

#include "console/pc.h"

namespace FASTTTT5 {

uint16_t BASEOFSCREEN = pc::COLOUR_SEGMENT;
uint16_t VSEG = pc::COLOUR_SEGMENT;
uint16_t VOFS = 0;
bool SNOWPRONE = false;

namespace {

constexpr int PAGE_CELLS = pc::COLUMNS * pc::ROWS;

// Waits, with interrupts disabled, for a moment when the display can be
// touched without snow: a vertical retrace, or the start of the next
// horizontal retrace (one already under way is let pass).
void WAIT_FOR_RETRACE() {
  pc::CLI();
  for (;;) {
    const uint8_t STATUS = pc::PORT_IN(0x3DA);
    if (STATUS & 0x08) return;
    if (!(STATUS & 0x01)) break;
  }
  while (!(pc::PORT_IN(0x3DA) & 0x01)) {}
}

// Cell index on the page of cell (COL, ROW) plus I, counted in reading order.
int CELL_INDEX(int COL, int ROW, int I) { return (ROW - 1) * pc::COLUMNS + (COL - 1) + I; }

bool ON_PAGE(int INDEX) { return INDEX >= 0 && INDEX < PAGE_CELLS; }

uint16_t OFFSET_OF(int INDEX) { return uint16_t(VOFS + INDEX * 2); }

// Each single access to the write target stands between these two: on a
// snow-prone display, the wait for a retrace with interrupts disabled before
// it and interrupts enabled again after it; otherwise nothing.
void BEFORE_ACCESS() {
  if (SNOWPRONE) WAIT_FOR_RETRACE();
}

void AFTER_ACCESS() {
  if (SNOWPRONE) pc::STI();
}

void STORE_BYTE(uint16_t OFS, uint8_t V) {
  BEFORE_ACCESS();
  pc::POKE(VSEG, OFS, V);
  AFTER_ACCESS();
}

// The six frame characters of a box style: corners top-left, top-right,
// bottom-left, bottom-right, then horizontal and vertical edges.
struct FRAME {
  char TL, TR, BL, BR, H, V;
};

FRAME FRAME_OF(int16_t STYLE) {
  switch (STYLE) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
    case 2: return {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
    case 3: return {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'};
    case 4: return {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'};
    default: {
      const char C = char(STYLE & 0xFF);
      return {C, C, C, C, C, C};
    }
  }
}

std::string SCREEN_COPY(const std::string& TEXT) { return TEXT.substr(0, MAXSCREENSTR); }

}   // namespace

uint16_t CELL_OFFSET(int COL, int ROW) { return OFFSET_OF(CELL_INDEX(COL, ROW, 0)); }

uint16_t READ_CELL(uint16_t OFS) {
  BEFORE_ACCESS();
  const uint16_t V = pc::PEEKW(VSEG, OFS);
  AFTER_ACCESS();
  return V;
}

void STORE_CELL(uint16_t OFS, uint16_t CELL) {
  BEFORE_ACCESS();
  pc::POKEW(VSEG, OFS, CELL);
  AFTER_ACCESS();
}

uint8_t ATTR(uint8_t F, uint8_t B) { return uint8_t((B << 4) | F); }

std::string REPLICATE(uint8_t COUNT, char CH) {
  if (COUNT > MAXSCREENSTR) return std::string(1, CH);
  return std::string(COUNT, CH);
}

void FASTWRITE(uint8_t COL, uint8_t ROW, uint8_t ATTRIBUTE, const std::string& TEXT) {
  const int N = int(TEXT.size() < 255 ? TEXT.size() : 255);
  for (int I = 0; I < N; ++I) {
    const int INDEX = CELL_INDEX(COL, ROW, I);
    if (!ON_PAGE(INDEX)) continue;
    STORE_CELL(OFFSET_OF(INDEX), uint16_t((ATTRIBUTE << 8) | uint8_t(TEXT[size_t(I)])));
  }
}

void PLAINWRITE(uint8_t COL, uint8_t ROW, const std::string& TEXT) {
  const int N = int(TEXT.size() < 255 ? TEXT.size() : 255);
  for (int I = 0; I < N; ++I) {
    const int INDEX = CELL_INDEX(COL, ROW, I);
    if (ON_PAGE(INDEX)) STORE_BYTE(OFFSET_OF(INDEX), uint8_t(TEXT[size_t(I)]));
  }
}

void FILLATTR(uint8_t COL, uint8_t ROW, uint8_t ATTRIBUTE, uint16_t COUNT) {
  for (int I = 0; I < COUNT; ++I) {
    const int INDEX = CELL_INDEX(COL, ROW, I);
    if (ON_PAGE(INDEX)) STORE_BYTE(uint16_t(OFFSET_OF(INDEX) + 1), ATTRIBUTE);
  }
}

void WRITEAT(uint8_t COL, uint8_t ROW, uint8_t F, uint8_t B, const std::string& TEXT) {
  FASTWRITE(COL, ROW, ATTR(F, B), SCREEN_COPY(TEXT));
}

void WRITECENTER(uint8_t ROW, uint8_t F, uint8_t B, const std::string& TEXT) {
  const std::string COPY = SCREEN_COPY(TEXT);
  // An 80-character text would start in column 0; it fills the row from column 1.
  const int COL = 40 - int(COPY.size()) / 2;
  FASTWRITE(uint8_t(COL < 1 ? 1 : COL), ROW, ATTR(F, B), COPY);
}

void CLEARTEXT(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B) {
  if (RIGHT > 80) RIGHT = 80;
  const uint8_t A = ATTR(F, B);
  const std::string LINE = REPLICATE(uint8_t(RIGHT - LEFT + 1), ' ');
  for (int ROW = TOP; ROW <= BOTTOM; ++ROW) FASTWRITE(uint8_t(LEFT), uint8_t(ROW), A, LINE);
}

void BOX(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE) {
  const FRAME K = FRAME_OF(STYLE);
  const uint8_t A = ATTR(F, B);
  const std::string EDGE = REPLICATE(uint8_t(RIGHT - LEFT - 1), K.H);
  FASTWRITE(uint8_t(LEFT), uint8_t(TOP), A, std::string(1, K.TL));
  FASTWRITE(uint8_t(LEFT + 1), uint8_t(TOP), A, EDGE);
  FASTWRITE(uint8_t(RIGHT), uint8_t(TOP), A, std::string(1, K.TR));
  for (int ROW = TOP + 1; ROW <= BOTTOM - 1; ++ROW) {
    FASTWRITE(uint8_t(LEFT), uint8_t(ROW), A, std::string(1, K.V));
    FASTWRITE(uint8_t(RIGHT), uint8_t(ROW), A, std::string(1, K.V));
  }
  FASTWRITE(uint8_t(LEFT), uint8_t(BOTTOM), A, std::string(1, K.BL));
  FASTWRITE(uint8_t(LEFT + 1), uint8_t(BOTTOM), A, EDGE);
  FASTWRITE(uint8_t(RIGHT), uint8_t(BOTTOM), A, std::string(1, K.BR));
}

void FBOX(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE) {
  BOX(LEFT, TOP, RIGHT, BOTTOM, F, B, STYLE);
  CLEARTEXT(int16_t(LEFT + 1), int16_t(TOP + 1), int16_t(RIGHT - 1), int16_t(BOTTOM - 1), F, B);
}

bool EGAVGASYSTEM() {
  pc::REGISTERS R{};
  R.AX = 0x1C00;   // video state: buffer size for hardware, BIOS data and colours
  R.CX = 0x0007;
  pc::INTR(0x10, R);
  if (pc::LO(R.AX) == 0x1C) return true;

  R = pc::REGISTERS{};
  R.AX = 0x1200;   // alternate select: video addressing
  R.BX = 0x0032;
  pc::INTR(0x10, R);
  if (pc::LO(R.AX) == 0x12) return true;

  R = pc::REGISTERS{};
  R.AX = 0x1200;   // alternate select: EGA information
  R.BX = 0x0010;
  R.CX = 0xFFFF;
  pc::INTR(0x10, R);
  return R.CX != 0xFFFF;
}

void INITFASTTTT() {
  pc::REGISTERS R{};
  R.AX = 0x0F00;
  pc::INTR(0x10, R);
  if (pc::LO(R.AX) == 7) {
    BASEOFSCREEN = pc::MONO_SEGMENT;
    SNOWPRONE = false;
  } else {
    BASEOFSCREEN = pc::COLOUR_SEGMENT;
    SNOWPRONE = !EGAVGASYSTEM();
  }
  VSEG = BASEOFSCREEN;
  VOFS = 0;
}

void START_UP() { INITFASTTTT(); }

}   // namespace FASTTTT5
