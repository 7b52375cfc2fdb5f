#include "console/pc.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/pc_internal.h"

namespace pc {

ADAPTER ADAPTER_KIND = ADAPTER::VGA;
namespace {
void NO_POLL(bool, bool) {}
void NO_WAIT(uint32_t) {}
uint64_t NO_CLOCK() { return 0; }
void NO_TONE(uint32_t) {}
void NO_TEXT(const char*, size_t) {}
void NO_FRONT_OFF(int CODE) { std::exit(CODE); }
}   // namespace

FRONT FRONT_END = {NO_POLL, NO_WAIT, nullptr, nullptr, nullptr, NO_CLOCK, NO_TONE, NO_TEXT, NO_FRONT_OFF};
bool MOUSE_ATTACHED = false;

bool INTERRUPTS_ENABLED = true;
uint32_t DISPLAY_ACCESSES = 0;
uint32_t DISPLAY_ACCESSES_CLI = 0;
uint32_t RETRACE_READS = 0;
uint32_t DISPLAY_ACCESSES_TIMED = 0;
bool DISPLAY_CHANGED = true;
uint32_t DISPLAY_ROWS_WRITTEN = ALL_ROWS;

uint8_t VIDEO_MODE = 3;
uint8_t CURSOR_COL = 0;
uint8_t CURSOR_ROW = 0;
uint8_t CURSOR_START = 6;
uint8_t CURSOR_END = 7;
uint8_t BIOS_ROWS_LESS_ONE = 24;

bool BREAK_PENDING = false;

int16_t MOUSE_X = 0;
int16_t MOUSE_Y = 0;
uint8_t MOUSE_BUTTONS = 0;
uint16_t MOUSE_PRESSES[2] = {0, 0};
uint32_t MOUSE_BUTTON_READS = 0;

uint32_t SPEAKER_HZ = 0;
uint32_t HEAP_FREE = 0;

namespace {

uint8_t COLOUR_RAM[PAGE_BYTES];
uint8_t MONO_RAM[PAGE_BYTES];
uint16_t VECTOR_33[2];   // offset, segment

constexpr uint32_t COLOUR_BASE = uint32_t(COLOUR_SEGMENT) << 4;
constexpr uint32_t MONO_BASE = uint32_t(MONO_SEGMENT) << 4;
constexpr uint32_t VECTOR_33_BASE = 0x33 * 4;   // 0000:00CC
constexpr uint32_t BIOS_ROWS_ADDRESS = 0x484;   // 0040:0084

constexpr int16_t MOUSE_MAX_X = COLUMNS * 8 - 1;
constexpr int16_t MOUSE_MAX_Y = ROWS * 8 - 1;

// Keyboard buffer. Far larger than the PC's sixteen entries, so that keys
// typed ahead are never lost.
constexpr int KEY_CAPACITY = 4096;
uint16_t KEYS[KEY_CAPACITY];
int KEY_HEAD = 0;
int KEY_COUNT = 0;

// Consecutive key tests that found nothing, with no wait in between; two or
// more mean the program is idling in a poll loop.
int EMPTY_POLLS = 0;

// Every block handed out by GETMEM, so that power-on can take them back.
// Never destroyed: blocks stay reachable until the process ends.
std::vector<void*>& BLOCKS = *new std::vector<void*>;

// Position of the retrace cycle of port 3DAh, and what the reads since the
// last display access showed: the last status, and whether the display was
// seen enabled (bit 0 clear) before it.
unsigned RETRACE_PHASE = 0;
uint8_t LAST_STATUS = 0;
bool READ_SINCE_ACCESS = false;
bool ENABLED_SEEN_SINCE_ACCESS = false;

uint32_t LINEAR(uint16_t SEG, uint16_t OFS) { return ((uint32_t(SEG) << 4) + OFS) & 0xFFFFF; }

// The byte of emulated memory at a linear address, or null where the machine
// has none to write.
uint8_t* WRITABLE(uint32_t A) {
  if (A >= COLOUR_BASE && A < COLOUR_BASE + PAGE_BYTES) return &COLOUR_RAM[A - COLOUR_BASE];
  if (A >= MONO_BASE && A < MONO_BASE + PAGE_BYTES) return &MONO_RAM[A - MONO_BASE];
  if (A >= VECTOR_33_BASE && A < VECTOR_33_BASE + 4)
    return reinterpret_cast<uint8_t*>(VECTOR_33) + (A - VECTOR_33_BASE);
  return nullptr;
}

bool IS_DISPLAY(uint32_t A) {
  return (A >= COLOUR_BASE && A < COLOUR_BASE + PAGE_BYTES) || (A >= MONO_BASE && A < MONO_BASE + PAGE_BYTES);
}

// A byte written at A: where it is a display buffer's, the display changed,
// in that byte's row.
void DISPLAY_WRITTEN(uint32_t A) {
  uint32_t OFFSET;
  if (A >= COLOUR_BASE && A < COLOUR_BASE + PAGE_BYTES)
    OFFSET = A - COLOUR_BASE;
  else if (A >= MONO_BASE && A < MONO_BASE + PAGE_BYTES)
    OFFSET = A - MONO_BASE;
  else
    return;
  DISPLAY_ROWS_WRITTEN |= uint32_t(1) << (OFFSET / (COLUMNS * 2));
  DISPLAY_CHANGED = true;
}

// An access is timed when the last status read showed a vertical retrace, or
// a horizontal one that began after the display was seen enabled: one
// already running when the wait began may end at any moment.
void COUNT_ACCESS(uint32_t A) {
  if (!IS_DISPLAY(A)) return;
  ++DISPLAY_ACCESSES;
  if (!INTERRUPTS_ENABLED) ++DISPLAY_ACCESSES_CLI;
  if (READ_SINCE_ACCESS && ((LAST_STATUS & 0x08) || ((LAST_STATUS & 0x01) && ENABLED_SEEN_SINCE_ACCESS)))
    ++DISPLAY_ACCESSES_TIMED;
  READ_SINCE_ACCESS = ENABLED_SEEN_SINCE_ACCESS = false;
}

void POLL_FRONT(bool MOUSE_QUERY, bool IDLE) { FRONT_END.POLL(MOUSE_QUERY, IDLE); }

int16_t CLAMP(int V, int16_t MAX) { return int16_t(V < 0 ? 0 : (V > MAX ? MAX : V)); }

void VIDEO_BIOS(REGISTERS& R) {
  const bool VGA = ADAPTER_KIND == ADAPTER::VGA;
  const bool EGA_OR_VGA = VGA || ADAPTER_KIND == ADAPTER::EGA;
  switch (HI(R.AX)) {
    case 0x01:   // set cursor shape: CH start, CL end, stored as given
      CURSOR_START = HI(R.CX);
      CURSOR_END = LO(R.CX);
      DISPLAY_CHANGED = true;
      break;
    case 0x02:   // set cursor position: DH row, DL column, page BH
      if (HI(R.BX) == 0) {
        CURSOR_ROW = HI(R.DX);
        CURSOR_COL = LO(R.DX);
        DISPLAY_CHANGED = true;
      }
      break;
    case 0x03:   // read cursor position and shape
      R.DX = WORD(CURSOR_ROW, CURSOR_COL);
      R.CX = WORD(CURSOR_START, CURSOR_END);
      break;
    case 0x0F:   // current mode, columns, active page
      R.AX = WORD(COLUMNS, VIDEO_MODE);
      R.BX = WORD(0, LO(R.BX));
      break;
    case 0x12:                                // alternate function select
      if (LO(R.BX) == 0x10 && EGA_OR_VGA) {   // EGA information
        R.BX = WORD(0, 3);                    // colour, 256 KB
        R.CX = 0x0009;                        // feature bits, switch settings
      } else if (LO(R.BX) == 0x32 && VGA) {   // video addressing
        R.AX = WORD(HI(R.AX), 0x12);
      }
      break;
    case 0x1C:   // video state save and restore
      if (VGA && LO(R.AX) == 0x00) {
        R.AX = WORD(HI(R.AX), 0x1C);
        R.BX = 0x000C;   // buffer size in 64-byte blocks
      }
      break;
    default: break;
  }
}

void MOUSE_DRIVER(REGISTERS& R) {
  if (!MOUSE_ATTACHED) return;   // no driver: a reset leaves AX 0, "none installed"
  switch (R.AX) {
    case 0x0000:   // reset: pointer centred and hidden, counts cleared
      MOUSE_X = COLUMNS * 8 / 2;
      MOUSE_Y = ROWS * 8 / 2;
      MOUSE_PRESSES[0] = MOUSE_PRESSES[1] = 0;
      R.AX = 0xFFFF;
      R.BX = 2;
      break;
    case 0x0003:   // position and buttons
      POLL_FRONT(true, false);
      ++MOUSE_BUTTON_READS;
      R.BX = MOUSE_BUTTONS;
      R.CX = uint16_t(MOUSE_X);
      R.DX = uint16_t(MOUSE_Y);
      break;
    case 0x0004:   // set position, kept within the screen
      MOUSE_X = CLAMP(int16_t(R.CX), MOUSE_MAX_X);
      MOUSE_Y = CLAMP(int16_t(R.DX), MOUSE_MAX_Y);
      break;
    case 0x0005: {   // press count of button BX since the last query
      const int B = R.BX == 1 ? 1 : 0;
      R.AX = MOUSE_BUTTONS;
      R.BX = MOUSE_PRESSES[B];
      R.CX = uint16_t(MOUSE_X);
      R.DX = uint16_t(MOUSE_Y);
      MOUSE_PRESSES[B] = 0;
      break;
    }
    default: break;
  }
}

}   // namespace

void INTR(uint8_t N, REGISTERS& R) {
  if (N == 0x10)
    VIDEO_BIOS(R);
  else if (N == 0x33)
    MOUSE_DRIVER(R);
}

uint8_t PEEK(uint16_t SEG, uint16_t OFS) {
  const uint32_t A = LINEAR(SEG, OFS);
  if (A == BIOS_ROWS_ADDRESS) return BIOS_ROWS_LESS_ONE;
  COUNT_ACCESS(A);
  const uint8_t* P = WRITABLE(A);
  return P ? *P : 0;
}

void POKE(uint16_t SEG, uint16_t OFS, uint8_t V) {
  const uint32_t A = LINEAR(SEG, OFS);
  COUNT_ACCESS(A);
  uint8_t* P = WRITABLE(A);
  if (!P) return;
  *P = V;
  DISPLAY_WRITTEN(A);
}

uint16_t PEEKW(uint16_t SEG, uint16_t OFS) {
  const uint32_t A = LINEAR(SEG, OFS);
  COUNT_ACCESS(A);
  const uint8_t* LO_BYTE = WRITABLE(A);
  const uint8_t* HI_BYTE = WRITABLE((A + 1) & 0xFFFFF);
  return uint16_t((LO_BYTE ? *LO_BYTE : 0) | ((HI_BYTE ? *HI_BYTE : 0) << 8));
}

void POKEW(uint16_t SEG, uint16_t OFS, uint16_t V) {
  const uint32_t A = LINEAR(SEG, OFS);
  COUNT_ACCESS(A);
  uint8_t* LO_BYTE = WRITABLE(A);
  uint8_t* HI_BYTE = WRITABLE((A + 1) & 0xFFFFF);
  if (LO_BYTE) *LO_BYTE = LO(V);
  if (HI_BYTE) *HI_BYTE = HI(V);
  DISPLAY_WRITTEN(A);
  // Rows begin at even addresses: only a word at an odd one reaches the next.
  if (A & 1) DISPLAY_WRITTEN((A + 1) & 0xFFFFF);
}

uint8_t* VISIBLE_PAGE() { return VIDEO_MODE == 7 ? MONO_RAM : COLOUR_RAM; }

uint8_t PORT_IN(uint16_t PORT) {
  if (PORT != 0x3DA) return 0xFF;
  ++RETRACE_READS;
  // Enabled (00), horizontal retrace (01), vertical retrace (08/09), in an
  // uneven cycle so that a wait meets each of them at its first read.
  static const uint8_t CYCLE[] = {0x00, 0x01, 0x08, 0x01, 0x01, 0x00, 0x09, 0x00};
  const uint8_t V = CYCLE[RETRACE_PHASE % sizeof CYCLE];
  ++RETRACE_PHASE;
  LAST_STATUS = V;
  READ_SINCE_ACCESS = true;
  if (!(V & 0x01)) ENABLED_SEEN_SINCE_ACCESS = true;
  return V;
}

void CLI() { INTERRUPTS_ENABLED = false; }
void STI() { INTERRUPTS_ENABLED = true; }

void KEY_ARRIVED(uint8_t CH, uint8_t SCAN) {
  if (KEY_COUNT == KEY_CAPACITY) return;
  KEYS[(KEY_HEAD + KEY_COUNT) % KEY_CAPACITY] = WORD(SCAN, CH);
  ++KEY_COUNT;
}

bool KEY_WAITING() {
  POLL_FRONT(false, EMPTY_POLLS >= 2);
  if (KEY_COUNT > 0) {
    EMPTY_POLLS = 0;
    return true;
  }
  if (EMPTY_POLLS < 1000) ++EMPTY_POLLS;
  return false;
}

namespace {

// The scan code of each ASCII character, made once from the keyboard's rows:
// a typed key looks it up in place of searching the rows.
struct SCAN_TABLE {
  uint8_t OF[128] = {};
};

constexpr SCAN_TABLE MAKE_SCAN_TABLE() {
  // scan 2..13, then 16..27, 30..41, 43..53: unshifted, then shifted
  const char* const ROWS_OF_KEYS[] = {"1234567890-=", "!@#$%^&*()_+",  "qwertyuiop[]", "QWERTYUIOP{}",
                                      "asdfghjkl;'`", "ASDFGHJKL:\"~", "\\zxcvbnm,./", "|ZXCVBNM<>?"};
  const uint8_t FIRST_SCAN[] = {2, 2, 16, 16, 30, 30, 43, 43};
  SCAN_TABLE T;
  for (int R = 7; R >= 0; --R)   // the first row that has a character wins
    for (int I = 0; ROWS_OF_KEYS[R][I] != 0; ++I) T.OF[int(ROWS_OF_KEYS[R][I])] = uint8_t(FIRST_SCAN[R] + I);
  for (int CH = 1; CH <= 26; ++CH) T.OF[CH] = T.OF['a' + CH - 1];   // Ctrl and a letter: the letter's key
  T.OF[27] = 1;
  T.OF[8] = 14;
  T.OF[9] = 15;
  T.OF[13] = 28;
  T.OF[int(' ')] = 57;
  return T;
}

constexpr SCAN_TABLE SCANS = MAKE_SCAN_TABLE();

}   // namespace

uint8_t SCAN_OF_CHARACTER(uint8_t CH) { return CH < 128 ? SCANS.OF[CH] : 0; }

bool KEY_TAKE(uint8_t& CH, uint8_t& SCAN) {
  if (KEY_COUNT == 0) return false;
  const uint16_t E = KEYS[KEY_HEAD];
  KEY_HEAD = (KEY_HEAD + 1) % KEY_CAPACITY;
  --KEY_COUNT;
  CH = LO(E);
  SCAN = HI(E);
  return true;
}

void KEYS_FLUSH() {
  KEY_HEAD = 0;
  KEY_COUNT = 0;
}

int KEYS_QUEUED() { return KEY_COUNT; }

int KEYS_ROOM() { return KEY_CAPACITY - KEY_COUNT; }

void BREAK_ARRIVED() {
  BREAK_PENDING = true;
  KEY_ARRIVED(0, 0);
}

void MOUSE_MOVED(int DX, int DY) {
  MOUSE_X = CLAMP(MOUSE_X + DX, MOUSE_MAX_X);
  MOUSE_Y = CLAMP(MOUSE_Y + DY, MOUSE_MAX_Y);
}

void MOUSE_SET_BUTTONS(uint8_t BITS) {
  for (int B = 0; B < 2; ++B)
    if ((BITS & (1 << B)) && !(MOUSE_BUTTONS & (1 << B))) ++MOUSE_PRESSES[B];
  MOUSE_BUTTONS = BITS & 3;
}

namespace {
struct POINTER_REPORT {
  int COL, ROW;
  uint8_t BUTTONS;
};
std::vector<POINTER_REPORT> POINTER_QUEUE;
constexpr size_t POINTER_QUEUE_MAX = 256;
// The pointer's last cell, -1 before the first report; whether a press was
// applied that the program has not read yet (as of which button read).
int POINTER_COL = -1, POINTER_ROW = -1;
bool PRESS_UNSEEN = false;
uint32_t PRESS_READS_AT = 0;
}   // namespace

void POINTER_REPORTED(int COL, int ROW, uint8_t BUTTONS) { POINTER_QUEUE.push_back({COL, ROW, BUTTONS}); }

void POINTER_PLACED(int COL, int ROW) {
  POINTER_COL = COL;
  POINTER_ROW = ROW;
}

void POINTER_APPLY() {
  if (PRESS_UNSEEN && MOUSE_BUTTON_READS != PRESS_READS_AT) PRESS_UNSEEN = false;
  size_t I = 0;
  for (; I < POINTER_QUEUE.size(); ++I) {
    const POINTER_REPORT& E = POINTER_QUEUE[I];
    const bool RELEASES = (MOUSE_BUTTONS & ~E.BUTTONS & 3) != 0;
    if (RELEASES && PRESS_UNSEEN && POINTER_QUEUE.size() < POINTER_QUEUE_MAX) break;
    if (POINTER_COL >= 0) MOUSE_MOVED((E.COL - POINTER_COL) * 8, (E.ROW - POINTER_ROW) * 8);
    POINTER_PLACED(E.COL, E.ROW);
    const bool PRESSES = (E.BUTTONS & ~MOUSE_BUTTONS & 3) != 0;
    MOUSE_SET_BUTTONS(E.BUTTONS);
    if (PRESSES) {
      PRESS_UNSEEN = true;
      PRESS_READS_AT = MOUSE_BUTTON_READS;
    }
  }
  POINTER_QUEUE.erase(POINTER_QUEUE.begin(), POINTER_QUEUE.begin() + long(I));
}

bool POINTER_HELD() { return !POINTER_QUEUE.empty(); }

uint64_t NOW_MS() { return FRONT_END.NOW_MS(); }

namespace {
// When the front end last looked for input: a poll that must not wait looks
// again only in a later millisecond.
uint64_t LAST_LOOK_MS = ~uint64_t(0);

void LOOK(int TIMEOUT_MS) {
  FRONT_END.AWAIT_INPUT(TIMEOUT_MS);
  LAST_LOOK_MS = FRONT_END.NOW_MS();
}
}   // namespace

void LIVE_POLL(bool, bool IDLE) {
  if (KEY_COUNT == 0) FRONT_END.UPDATE();
  if (!IDLE || KEY_COUNT > 0) {
    if (FRONT_END.NOW_MS() == LAST_LOOK_MS) {
      FRONT_END.HAND_ON();
      return;
    }
    LOOK(0);
  } else {
    LOOK(-1);
  }
  if (DISPLAY_CHANGED && KEY_COUNT == 0) FRONT_END.UPDATE();
}

void LIVE_WAIT(uint32_t MS) {
  FRONT_END.UPDATE();
  const uint64_t END = FRONT_END.NOW_MS() + MS;
  for (uint64_t NOW = FRONT_END.NOW_MS(); NOW < END; NOW = FRONT_END.NOW_MS()) LOOK(int(END - NOW));
}

void WAIT_MS(uint32_t MS) {
  EMPTY_POLLS = 0;
  if (MS == 0) return;
  // A wait while the speaker sounds, with keys already in the buffer (typed
  // ahead, as a paste is): the tone is cut short, so that a burst of
  // refused keys, each with its beep, is not held up for the length of
  // every beep. A key typed while nothing waits has its tone whole.
  if (SPEAKER_HZ != 0 && KEY_COUNT > 0) return;
  FRONT_END.WAIT(MS);
}

void SPEAKER_ON(uint32_t HZ) {
  SPEAKER_HZ = HZ;
  FRONT_END.TONE(HZ);
}

void SPEAKER_OFF() {
  if (SPEAKER_HZ == 0) return;
  SPEAKER_HZ = 0;
  FRONT_END.TONE(0);
}

void CONSOLE_TEXT(const char* TEXT, size_t N) { FRONT_END.CONSOLE_WROTE(TEXT, N); }

uint32_t MAXAVAIL() { return HEAP_FREE; }

void* GETMEM(uint32_t SIZE) {
  if (SIZE > HEAP_FREE) return nullptr;
  void* P = std::calloc(SIZE ? SIZE : 1, 1);
  if (!P) return nullptr;
  HEAP_FREE -= SIZE;
  BLOCKS.push_back(P);
  return P;
}

void POWER_ON() {
  POINTER_QUEUE.clear();
  POINTER_PLACED(-1, -1);
  PRESS_UNSEEN = false;
  // A fresh machine: the memory handed out before is gone.
  for (void* P : BLOCKS) std::free(P);
  BLOCKS.clear();
  HEAP_FREE = 400 * 1024;
  std::memset(COLOUR_RAM, 0, sizeof COLOUR_RAM);
  std::memset(MONO_RAM, 0, sizeof MONO_RAM);
  for (int I = 0; I < PAGE_BYTES; I += 2) {
    COLOUR_RAM[I] = MONO_RAM[I] = ' ';
    COLOUR_RAM[I + 1] = MONO_RAM[I + 1] = 0x07;
  }
  const bool MONO = ADAPTER_KIND == ADAPTER::MONO;
  VIDEO_MODE = MONO ? 7 : 3;
  CURSOR_COL = CURSOR_ROW = 0;
  CURSOR_START = MONO ? 12 : 6;
  CURSOR_END = MONO ? 13 : 7;
  BIOS_ROWS_LESS_ONE = ADAPTER_KIND == ADAPTER::CGA ? 0 : ROWS - 1;
  VECTOR_33[0] = MOUSE_ATTACHED ? 0x1234 : 0;
  VECTOR_33[1] = MOUSE_ATTACHED ? 0xC800 : 0;
  MOUSE_X = COLUMNS * 8 / 2;
  MOUSE_Y = ROWS * 8 / 2;
  MOUSE_BUTTONS = 0;
  MOUSE_PRESSES[0] = MOUSE_PRESSES[1] = 0;
  KEYS_FLUSH();
  BREAK_PENDING = false;
  EMPTY_POLLS = 0;
  SPEAKER_HZ = 0;
  INTERRUPTS_ENABLED = true;
  DISPLAY_ACCESSES = DISPLAY_ACCESSES_CLI = DISPLAY_ACCESSES_TIMED = RETRACE_READS = 0;
  RETRACE_PHASE = 0;
  READ_SINCE_ACCESS = ENABLED_SEEN_SINCE_ACCESS = false;
  DISPLAY_CHANGED = true;
  DISPLAY_ROWS_WRITTEN = ALL_ROWS;
}

void POWER_OFF(int CODE) {
  FRONT_END.POWER_OFF(CODE);
  std::exit(CODE);   // a front end that came back: the run ends all the same
}

}   // namespace pc
