// The Windows console front end: the page written into the console window
// cell by cell (code page 437 as Unicode, so the console's code page is
// never changed) in a screen buffer of the window's size, so that the
// wheel and the scrollbar have nothing to scroll to (the console then hands
// the wheel to the program, which takes no notice of it), the cursor with
// the console's cursor calls, input read as the console's input records
// while waiting on its handle, Ctrl-C and Ctrl-Break from a control
// handler, the speaker on a thread of its own so that a tone never holds
// up the keys.
#include "console/windows/windows_console.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/sequences/term_glyphs.h"
#include "console/windows/windows_cells.h"
#include "console/windows/windows_keys.h"

// Last, and two of its macros undone: MOUSE_MOVED (a mouse record's flag,
// not needed here) would turn the mouse driver's pc::MOUSE_MOVED into a
// number, and TEXT is a name of ours.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// timeapi.h needs what windows.h defines.
#include <timeapi.h>
#undef MOUSE_MOVED
#undef TEXT

namespace windows_console {

namespace {

using pc::COLUMNS;
using pc::ROWS;

HANDLE IN_HANDLE = INVALID_HANDLE_VALUE;
HANDLE OUT_HANDLE = INVALID_HANDLE_VALUE;

// The console as it was found, put back on every way out.
struct FOUND {
  DWORD IN_MODE, OUT_MODE;
  CONSOLE_CURSOR_INFO CURSOR;
  WORD ATTRIBUTES;
  COORD BUFFER;        // the screen buffer's size
  SMALL_RECT WINDOW;   // where the window stood in it
  SHORT CELLS_FROM;    // the first row kept in FOUND_CELLS
};
FOUND BEFORE{};
volatile LONG TAKEN = 0;

// The screen buffer's rows as they were found, from BEFORE.CELLS_FROM on
// (all of them, or of a buffer too large to keep whole those that end
// with the window's last row): written back when the buffer gets its old
// size again, so that nothing that was out of the window is lost.
std::vector<CHAR_INFO> FOUND_CELLS;
constexpr size_t FOUND_CELLS_MAX = size_t(1) << 22;

// Whether the screen buffer was made another size, to be put back; the
// window and buffer sizes of the last change refused, not asked for again.
bool BUFFER_CHANGED = false;
COORD REFUSED_WINDOW{-1, -1}, REFUSED_BUFFER{-1, -1};

// The window's size in cells, and the buffer cell where the page's top
// left corner is drawn: the window's own top left when its size was read.
int WIDTH = -1, HEIGHT = -1;
SHORT ORIGIN_X = 0, ORIGIN_Y = 0;

// What the window shows of the page, as far as it is known.
CHAR_INFO SHOWN[COLUMNS * ROWS];
bool SHOWN_VALID = false;
bool TOO_SMALL_SHOWN = false;
bool BLINK_OFF_SHOWN = false;   // the blink phase the page was drawn in
bool PAGE_BLINKS = false;       // some cell of the page as drawn blinks
int CURSOR_COL_SHOWN = -1, CURSOR_ROW_SHOWN = -1, CURSOR_SIZE_SHOWN = -1;

// Keys read and not yet handed to the machine: held while the window is
// too small for the page, so that nothing typed goes into a screen nobody
// can see.
std::vector<windows_keys::ENTRY> HELD;

// Ctrl-C and Ctrl-Break come on a thread of the system's: counted there,
// and the main thread woken through the event.
HANDLE BREAK_EVENT = nullptr;
volatile LONG BREAKS = 0;

// A window made smaller than its buffer may report no record, so its size
// is read again at least this often.
constexpr int SIZE_CHECK_MS = 200;

LARGE_INTEGER FREQUENCY{}, STARTED{};

uint64_t NOW_MS() {
  LARGE_INTEGER C;
  QueryPerformanceCounter(&C);
  return uint64_t(C.QuadPart - STARTED.QuadPart) * 1000 / uint64_t(FREQUENCY.QuadPart);
}

// ---- The screen buffer ---------------------------------------------------------

// Moves the cells of COUNT rows, WIDTH wide from column LEFT and from row
// TOP on, between the screen buffer and CELLS: a band of rows at a time,
// for one call of the console moves some 64 KB at most.
bool MOVE_ROWS(bool READ, CHAR_INFO* CELLS, SHORT LEFT, SHORT TOP, int WIDTH, int COUNT) {
  const int BAND = WIDTH < 8192 ? 8192 / WIDTH : 1;
  for (int R = 0; R < COUNT; R += BAND) {
    const int N = COUNT - R < BAND ? COUNT - R : BAND;
    SMALL_RECT AREA{LEFT, SHORT(TOP + R), SHORT(LEFT + WIDTH - 1), SHORT(TOP + R + N - 1)};
    CHAR_INFO* BAND_CELLS = CELLS + size_t(R) * size_t(WIDTH);
    const COORD SIZE{SHORT(WIDTH), SHORT(N)};
    const BOOL OK = READ ? ReadConsoleOutputW(OUT_HANDLE, BAND_CELLS, SIZE, COORD{0, 0}, &AREA)
                         : WriteConsoleOutputW(OUT_HANDLE, BAND_CELLS, SIZE, COORD{0, 0}, &AREA);
    if (!OK) return false;
  }
  return true;
}

// The buffer's size, the window's place in it and its rows, as found.
void KEEP_FOUND_CELLS(const CONSOLE_SCREEN_BUFFER_INFO& I) {
  BEFORE.BUFFER = I.dwSize;
  BEFORE.WINDOW = I.srWindow;
  const int WIDE = I.dwSize.X, MOST = int(FOUND_CELLS_MAX / size_t(WIDE > 0 ? WIDE : 1));
  const int END = I.dwSize.Y <= MOST ? I.dwSize.Y : I.srWindow.Bottom + 1;
  BEFORE.CELLS_FROM = SHORT(END > MOST ? END - MOST : 0);
  FOUND_CELLS.resize(size_t(WIDE) * size_t(END - BEFORE.CELLS_FROM));
  if (!MOVE_ROWS(true, FOUND_CELLS.data(), 0, BEFORE.CELLS_FROM, WIDE, END - BEFORE.CELLS_FROM))
    FOUND_CELLS.clear();
}

// The buffer's size in one direction for a window WINDOW cells across it:
// the window's, so that there is nothing to scroll to. In a window smaller
// than the page, the page's (or the buffer's, when it has less), so that
// the window can be made large enough again on a console that lets a
// window grow only as far as its buffer.
SHORT BUFFER_FOR(int WINDOW, int BUFFER, int PAGE) {
  if (WINDOW >= PAGE) return SHORT(WINDOW);
  const int LEAST = BUFFER < PAGE ? BUFFER : PAGE;
  return SHORT(WINDOW > LEAST ? WINDOW : LEAST);
}

// Gives the screen buffer the size BUFFER_FOR tells for the window, the
// window put at its top left first (a buffer may not end inside its
// window); I is read again then. True when a change was asked for, even
// one the console refused: the window may have moved. A change refused is
// not asked for again while the sizes stay as they were.
bool FIT_BUFFER(CONSOLE_SCREEN_BUFFER_INFO& I) {
  const int W = I.srWindow.Right - I.srWindow.Left + 1, H = I.srWindow.Bottom - I.srWindow.Top + 1;
  const COORD WANT{BUFFER_FOR(W, I.dwSize.X, COLUMNS), BUFFER_FOR(H, I.dwSize.Y, ROWS)};
  if (WANT.X == I.dwSize.X && WANT.Y == I.dwSize.Y) return false;
  if (W == REFUSED_WINDOW.X && H == REFUSED_WINDOW.Y && I.dwSize.X == REFUSED_BUFFER.X &&
      I.dwSize.Y == REFUSED_BUFFER.Y)
    return false;
  const SMALL_RECT TOP_LEFT{0, 0, SHORT(W - 1), SHORT(H - 1)};
  SetConsoleWindowInfo(OUT_HANDLE, TRUE, &TOP_LEFT);
  if (SetConsoleScreenBufferSize(OUT_HANDLE, WANT)) {
    BUFFER_CHANGED = true;
  } else {
    REFUSED_WINDOW = COORD{SHORT(W), SHORT(H)};
    REFUSED_BUFFER = I.dwSize;
  }
  GetConsoleScreenBufferInfo(OUT_HANDLE, &I);
  return true;
}

// The buffer its old size again (or the window's, if larger), its rows as
// they were found, and the window where it stood, showing what it shows
// now: the program's last screen stands where its first was drawn.
void PUT_BUFFER_BACK() {
  CONSOLE_SCREEN_BUFFER_INFO I;
  if (!BUFFER_CHANGED || !GetConsoleScreenBufferInfo(OUT_HANDLE, &I)) return;
  const int W = I.srWindow.Right - I.srWindow.Left + 1, H = I.srWindow.Bottom - I.srWindow.Top + 1;
  const int CURSOR_X = I.dwCursorPosition.X - I.srWindow.Left,
            CURSOR_Y = I.dwCursorPosition.Y - I.srWindow.Top;
  std::vector<CHAR_INFO> LAST(size_t(W) * size_t(H));
  const bool READ = MOVE_ROWS(true, LAST.data(), I.srWindow.Left, I.srWindow.Top, W, H);
  const COORD SIZE{BEFORE.BUFFER.X > W ? BEFORE.BUFFER.X : SHORT(W),
                   BEFORE.BUFFER.Y > H ? BEFORE.BUFFER.Y : SHORT(H)};
  if (!SetConsoleScreenBufferSize(OUT_HANDLE, SIZE)) return;
  const int FOUND_ROWS = BEFORE.BUFFER.X > 0 ? int(FOUND_CELLS.size() / size_t(BEFORE.BUFFER.X)) : 0;
  if (FOUND_ROWS > 0) MOVE_ROWS(false, FOUND_CELLS.data(), 0, BEFORE.CELLS_FROM, BEFORE.BUFFER.X, FOUND_ROWS);
  const SHORT LEFT = SHORT(BEFORE.WINDOW.Left < SIZE.X - W ? BEFORE.WINDOW.Left : SIZE.X - W);
  const SHORT TOP = SHORT(BEFORE.WINDOW.Top < SIZE.Y - H ? BEFORE.WINDOW.Top : SIZE.Y - H);
  if (READ) MOVE_ROWS(false, LAST.data(), LEFT, TOP, W, H);
  const SMALL_RECT WINDOW{LEFT, TOP, SHORT(LEFT + W - 1), SHORT(TOP + H - 1)};
  SetConsoleWindowInfo(OUT_HANDLE, TRUE, &WINDOW);
  SetConsoleCursorPosition(OUT_HANDLE, COORD{SHORT(LEFT + CURSOR_X), SHORT(TOP + CURSOR_Y)});
}

// ---- Putting the console back --------------------------------------------------

void GIVE_BACK() {
  if (InterlockedExchange(&TAKEN, 0) == 0) return;
  SetConsoleMode(IN_HANDLE, BEFORE.IN_MODE);
  SetConsoleMode(OUT_HANDLE, BEFORE.OUT_MODE);
  PUT_BUFFER_BACK();
  SetConsoleCursorInfo(OUT_HANDLE, &BEFORE.CURSOR);
  SetConsoleTextAttribute(OUT_HANDLE, BEFORE.ATTRIBUTES);
  timeEndPeriod(1);
}

// Ctrl-C and Ctrl-Break are the machine's Ctrl-Break. The window closing,
// a log-off or a shut-down end the process once this returns: the console
// is put back first.
BOOL WINAPI CONTROL(DWORD TYPE) {
  if (TYPE == CTRL_C_EVENT || TYPE == CTRL_BREAK_EVENT) {
    InterlockedIncrement(&BREAKS);
    SetEvent(BREAK_EVENT);
    return TRUE;
  }
  GIVE_BACK();
  return FALSE;
}

LONG WINAPI CRASHED(EXCEPTION_POINTERS*) {
  GIVE_BACK();
  return EXCEPTION_CONTINUE_SEARCH;
}

// ---- The display -------------------------------------------------------------

bool DISPLAY_HIDDEN() { return WIDTH < COLUMNS || HEIGHT < ROWS; }

// Reads the window's size, and fits the buffer to it; true when either
// changed. A new size is drawn afresh, at the window's place in the buffer
// then; the window scrolled over the buffer at the same size (which only a
// window smaller than the page can be) leaves the page where it is.
bool READ_SIZE() {
  CONSOLE_SCREEN_BUFFER_INFO I;
  if (!GetConsoleScreenBufferInfo(OUT_HANDLE, &I)) return false;
  const bool FITTED = FIT_BUFFER(I);
  const int W = I.srWindow.Right - I.srWindow.Left + 1, H = I.srWindow.Bottom - I.srWindow.Top + 1;
  if (!FITTED && W == WIDTH && H == HEIGHT) return false;
  WIDTH = W;
  HEIGHT = H;
  ORIGIN_X = I.srWindow.Left;
  ORIGIN_Y = I.srWindow.Top;
  SHOWN_VALID = false;
  TOO_SMALL_SHOWN = false;
  CURSOR_COL_SHOWN = CURSOR_ROW_SHOWN = CURSOR_SIZE_SHOWN = -1;
  return true;
}

// The whole window blank, in the colours the console had.
void CLEAR_WINDOW() {
  for (int R = 0; R < HEIGHT; ++R) {
    const COORD AT{ORIGIN_X, SHORT(ORIGIN_Y + R)};
    DWORD N;
    FillConsoleOutputCharacterW(OUT_HANDLE, L' ', DWORD(WIDTH), AT, &N);
    FillConsoleOutputAttribute(OUT_HANDLE, BEFORE.ATTRIBUTES, DWORD(WIDTH), AT, &N);
  }
}

// The cursor at COL, ROW of the page, SIZE percent of a cell tall (0 hidden).
void PLACE_CURSOR(int COL, int ROW, int SIZE) {
  if (SIZE != CURSOR_SIZE_SHOWN) {
    CONSOLE_CURSOR_INFO C{DWORD(SIZE > 0 ? SIZE : BEFORE.CURSOR.dwSize), SIZE > 0};
    SetConsoleCursorInfo(OUT_HANDLE, &C);
    CURSOR_SIZE_SHOWN = SIZE;
  }
  if (SIZE > 0 && (COL != CURSOR_COL_SHOWN || ROW != CURSOR_ROW_SHOWN)) {
    SetConsoleCursorPosition(OUT_HANDLE, COORD{SHORT(ORIGIN_X + COL), SHORT(ORIGIN_Y + ROW)});
    CURSOR_COL_SHOWN = COL;
    CURSOR_ROW_SHOWN = ROW;
  }
}

bool BLINK_OFF_NOW() { return (NOW_MS() / windows_cells::BLINK_HALF_MS) & 1; }

// The running program's name, as its messages give it: the executable's
// file name without its folder and ".exe", so that each program built on
// the library speaks for itself.
std::string PROGRAM_NAME() {
  char PATH[MAX_PATH];
  const DWORD N = GetModuleFileNameA(nullptr, PATH, MAX_PATH);
  std::string NAME(PATH, N < MAX_PATH ? N : 0);
  NAME.erase(0, NAME.find_last_of("\\/") + 1);
  if (NAME.size() > 4 && _stricmp(NAME.c_str() + NAME.size() - 4, ".exe") == 0) NAME.resize(NAME.size() - 4);
  return NAME.empty() ? "program" : NAME;
}

// In place of the page in a window too small for it: one line saying so.
void SHOW_TOO_SMALL() {
  CLEAR_WINDOW();
  const std::string LINE = windows_cells::TOO_SMALL_LINE(WIDTH, HEIGHT, PROGRAM_NAME());
  const std::wstring WIDE(LINE.begin(), LINE.end());
  DWORD N;
  WriteConsoleOutputCharacterW(OUT_HANDLE, WIDE.data(), DWORD(WIDE.size()), COORD{ORIGIN_X, ORIGIN_Y}, &N);
  PLACE_CURSOR(int(WIDE.size()), 0, int(BEFORE.CURSOR.bVisible ? BEFORE.CURSOR.dwSize : 25));
  TOO_SMALL_SHOWN = true;
  SHOWN_VALID = false;
}

// Brings the window up to date with the display: the cells that changed
// since the last update, in one write of the rectangle round them.
void UPDATE() {
  if (DISPLAY_HIDDEN()) {
    if (!TOO_SMALL_SHOWN) SHOW_TOO_SMALL();
    pc::DISPLAY_CHANGED = false;
    return;
  }
  const bool BLINK_OFF = BLINK_OFF_NOW();
  if (SHOWN_VALID && !pc::DISPLAY_CHANGED && (!PAGE_BLINKS || BLINK_OFF == BLINK_OFF_SHOWN)) return;
  const bool MONO = pc::VIDEO_MODE == 7;
  const uint8_t* PAGE = pc::VISIBLE_PAGE();
  CHAR_INFO NEW[COLUMNS * ROWS];
  bool BLINKS = false;
  int TOP = ROWS, BOTTOM = -1, LEFT = COLUMNS, RIGHT = -1;
  for (int R = 0; R < ROWS; ++R)
    for (int C = 0; C < COLUMNS; ++C) {
      const int I = R * COLUMNS + C;
      const uint8_t ATTR = PAGE[I * 2 + 1];
      NEW[I].Char.UnicodeChar = WCHAR(term_glyphs::UNICODE_OF(PAGE[I * 2]));
      NEW[I].Attributes = windows_cells::ATTRIBUTE_OF(ATTR, MONO, BLINK_OFF);
      BLINKS = BLINKS || windows_cells::BLINKS(ATTR, MONO);
      if (SHOWN_VALID && NEW[I].Char.UnicodeChar == SHOWN[I].Char.UnicodeChar &&
          NEW[I].Attributes == SHOWN[I].Attributes)
        continue;
      if (R < TOP) TOP = R;
      BOTTOM = R;
      if (C < LEFT) LEFT = C;
      if (C > RIGHT) RIGHT = C;
    }
  if (!SHOWN_VALID && (WIDTH > COLUMNS || HEIGHT > ROWS)) CLEAR_WINDOW();   // round the page
  if (BOTTOM >= 0) {
    SMALL_RECT TO{SHORT(ORIGIN_X + LEFT), SHORT(ORIGIN_Y + TOP), SHORT(ORIGIN_X + RIGHT),
                  SHORT(ORIGIN_Y + BOTTOM)};
    WriteConsoleOutputW(OUT_HANDLE, NEW, COORD{COLUMNS, ROWS}, COORD{SHORT(LEFT), SHORT(TOP)}, &TO);
  }
  for (int I = 0; I < COLUMNS * ROWS; ++I) SHOWN[I] = NEW[I];
  SHOWN_VALID = true;
  TOO_SMALL_SHOWN = false;
  PAGE_BLINKS = BLINKS;
  BLINK_OFF_SHOWN = BLINK_OFF;
  const bool ON_PAGE = pc::CURSOR_COL < COLUMNS && pc::CURSOR_ROW < ROWS;
  PLACE_CURSOR(pc::CURSOR_COL, pc::CURSOR_ROW,
               ON_PAGE ? windows_cells::CURSOR_SIZE(pc::CURSOR_START, pc::CURSOR_END, MONO) : 0);
  pc::DISPLAY_CHANGED = false;
}

// ---- Input ---------------------------------------------------------------------

// Hands the keys read to the machine once the page shows, and the mouse.
void DELIVER() {
  if (!DISPLAY_HIDDEN()) {
    for (const windows_keys::ENTRY& E : HELD) pc::KEY_ARRIVED(E.CH, E.SCAN);
    HELD.clear();
  }
  pc::POINTER_APPLY();
}

// One key entry read; Ctrl-C arriving as a key (where the console does not
// take it as a signal) is the machine's Ctrl-Break all the same.
void TAKE_KEY(const windows_keys::ENTRY& E, int& ROOM) {
  if (E.CH == 3 && E.SCAN == 46) {
    pc::BREAK_ARRIVED();
    return;
  }
  if (ROOM <= 0) return;   // no room in the buffer: the BIOS drops the key
  HELD.push_back(E);
  --ROOM;
}

// Reads the input records waiting, no more than there is room for keys.
// While the page is hidden the mouse is not heeded, only followed.
void READ_RECORDS(int ROOM) {
  DWORD COUNT = 0;
  if (!GetNumberOfConsoleInputEvents(IN_HANDLE, &COUNT) || COUNT == 0) return;
  INPUT_RECORD RECORDS[64];
  DWORD WANT = COUNT < 64 ? COUNT : 64;
  if (WANT > DWORD(ROOM)) WANT = DWORD(ROOM);
  DWORD GOT = 0;
  if (!ReadConsoleInputW(IN_HANDLE, RECORDS, WANT, &GOT)) return;
  for (DWORD I = 0; I < GOT; ++I) {
    const INPUT_RECORD& R = RECORDS[I];
    if (R.EventType == KEY_EVENT) {
      // Each repeat on its own: a repeated keypad digit with Alt held is
      // another digit of the number being typed.
      const KEY_EVENT_RECORD& K = R.Event.KeyEvent;
      for (int N = K.bKeyDown && K.wRepeatCount > 1 ? K.wRepeatCount : 1; N > 0; --N) {
        const windows_keys::ENTRY E =
            windows_keys::KEY_RECORD(K.bKeyDown, K.wVirtualKeyCode, K.uChar.UnicodeChar, K.dwControlKeyState);
        if (E.ANY) TAKE_KEY(E, ROOM);
      }
    } else if (R.EventType == FOCUS_EVENT) {
      if (!R.Event.FocusEvent.bSetFocus) windows_keys::KEYS_LEFT();
    } else if (R.EventType == MOUSE_EVENT) {
      const MOUSE_EVENT_RECORD& M = R.Event.MouseEvent;
      if (M.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) continue;
      const int COL = M.dwMousePosition.X - ORIGIN_X, ROW = M.dwMousePosition.Y - ORIGIN_Y;
      if (DISPLAY_HIDDEN())
        pc::POINTER_PLACED(COL, ROW);
      else
        pc::POINTER_REPORTED(COL, ROW, uint8_t(M.dwButtonState & 3));
    }
    // Size records: the size is read below, whatever reported it. Menu
    // records mean nothing here.
  }
}

// Waits at most TIMEOUT_MS (-1: as long as nothing happens) for input, a
// break or a new window size, and hands what came to the machine.
void READ_INPUT(int TIMEOUT_MS) {
  if (TIMEOUT_MS < 0 || TIMEOUT_MS > SIZE_CHECK_MS) TIMEOUT_MS = SIZE_CHECK_MS;
  if (PAGE_BLINKS && !DISPLAY_HIDDEN()) {
    const int DUE = int(windows_cells::BLINK_HALF_MS - NOW_MS() % windows_cells::BLINK_HALF_MS);
    if (DUE < TIMEOUT_MS) TIMEOUT_MS = DUE;
  }
  // While the key buffer has no room the console's input waits where it
  // is, and the wait is for a break alone.
  const int ROOM = pc::KEYS_ROOM() - int(HELD.size()) - 1;
  const HANDLE WAIT_ON[2] = {BREAK_EVENT, IN_HANDLE};
  WaitForMultipleObjects(ROOM > 0 ? 2 : 1, WAIT_ON, FALSE, DWORD(TIMEOUT_MS));
  if (ROOM > 0) READ_RECORDS(ROOM);
  for (LONG N = InterlockedExchange(&BREAKS, 0); N > 0; --N) pc::BREAK_ARRIVED();
  const bool RESIZED = READ_SIZE();
  if (RESIZED || (PAGE_BLINKS && BLINK_OFF_NOW() != BLINK_OFF_SHOWN)) UPDATE();
  DELIVER();
}

// ---- The speaker -----------------------------------------------------------------

// Beep sounds a tone for a given time and returns only then, so tones are
// played on a thread of their own, each once it has ended and its length
// is known: the sound comes that much late, and the keys are never held up.
struct BEEP_REQUEST {
  DWORD HZ, MS;
};
constexpr int BEEPS_MAX = 8;
BEEP_REQUEST BEEPS[BEEPS_MAX];
int BEEP_COUNT = 0;
CRITICAL_SECTION BEEP_LOCK;
HANDLE BEEP_EVENT = nullptr;
constexpr DWORD BEEP_MS_MAX = 2000;

DWORD WINAPI SPEAKER(LPVOID) {
  for (;;) {
    WaitForSingleObject(BEEP_EVENT, INFINITE);
    for (;;) {
      EnterCriticalSection(&BEEP_LOCK);
      if (BEEP_COUNT == 0) {
        LeaveCriticalSection(&BEEP_LOCK);
        break;
      }
      const BEEP_REQUEST B = BEEPS[0];
      for (int I = 1; I < BEEP_COUNT; ++I) BEEPS[I - 1] = BEEPS[I];
      --BEEP_COUNT;
      LeaveCriticalSection(&BEEP_LOCK);
      Beep(B.HZ, B.MS);
    }
  }
}

void QUEUE_BEEP(uint32_t HZ, uint64_t MS) {
  if (MS == 0) return;
  if (BEEP_EVENT == nullptr) {   // the first tone starts the thread
    InitializeCriticalSection(&BEEP_LOCK);
    BEEP_EVENT = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE T = BEEP_EVENT ? CreateThread(nullptr, 0, SPEAKER, nullptr, 0, nullptr) : nullptr;
    if (T == nullptr) return;
    CloseHandle(T);
  }
  // Beep takes 37 to 32767 Hz.
  const DWORD F = HZ < 37 ? 37 : HZ > 32767 ? 32767 : HZ;
  EnterCriticalSection(&BEEP_LOCK);
  if (BEEP_COUNT < BEEPS_MAX)
    BEEPS[BEEP_COUNT++] = BEEP_REQUEST{F, DWORD(MS < BEEP_MS_MAX ? MS : BEEP_MS_MAX)};
  LeaveCriticalSection(&BEEP_LOCK);
  SetEvent(BEEP_EVENT);
}

void TONE(uint32_t HZ) {
  static uint32_t SOUNDING = 0;
  static uint64_t SINCE = 0;
  if (HZ == SOUNDING) return;
  const uint64_t NOW = NOW_MS();
  if (SOUNDING != 0) QUEUE_BEEP(SOUNDING, NOW - SINCE);
  SOUNDING = HZ;
  SINCE = NOW;
}

void NO_TEXT(const char*, size_t) {}

// Nothing goes on between two looks at the console: what a look read went
// to the machine then, or waits for the page to show.
void NO_HAND_ON() {}

[[noreturn]] void CLOSE(int CODE) {
  UPDATE();
  GIVE_BACK();
  std::exit(CODE);
}

}   // namespace

bool OPEN() {
  IN_HANDLE = GetStdHandle(STD_INPUT_HANDLE);
  OUT_HANDLE = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(IN_HANDLE, &BEFORE.IN_MODE) || !GetConsoleMode(OUT_HANDLE, &BEFORE.OUT_MODE)) {
    std::fprintf(stderr, "%s: standard input and output must be a console\n", PROGRAM_NAME().c_str());
    return false;
  }
  CONSOLE_SCREEN_BUFFER_INFO I;
  BREAK_EVENT = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!GetConsoleScreenBufferInfo(OUT_HANDLE, &I) || !GetConsoleCursorInfo(OUT_HANDLE, &BEFORE.CURSOR) ||
      BREAK_EVENT == nullptr) {
    std::fprintf(stderr, "%s: cannot set up the console\n", PROGRAM_NAME().c_str());
    return false;
  }
  BEFORE.ATTRIBUTES = I.wAttributes;
  KEEP_FOUND_CELLS(I);
  QueryPerformanceFrequency(&FREQUENCY);
  QueryPerformanceCounter(&STARTED);
  TAKEN = 1;
  SetUnhandledExceptionFilter(CRASHED);
  SetConsoleCtrlHandler(CONTROL, TRUE);
  // Key, mouse and size records; Ctrl-C as a signal, ahead of any key
  // still waiting; quick-edit mode off, so that the mouse's buttons reach
  // the program instead of selecting text.
  const DWORD MODE = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT;
  if (!SetConsoleMode(IN_HANDLE, MODE | ENABLE_EXTENDED_FLAGS)) SetConsoleMode(IN_HANDLE, MODE);
  // The system's timer in milliseconds, for waits as long as asked.
  timeBeginPeriod(1);
  READ_SIZE();
  DWORD BUTTONS = 0;
  pc::MOUSE_ATTACHED = GetNumberOfConsoleMouseButtons(&BUTTONS) && BUTTONS > 0;
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  pc::FRONT_END =
      pc::FRONT{pc::LIVE_POLL, pc::LIVE_WAIT, UPDATE, READ_INPUT, NO_HAND_ON, NOW_MS, TONE, NO_TEXT, CLOSE};
  return true;
}

}   // namespace windows_console
