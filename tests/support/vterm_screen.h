// libvterm, an independent terminal emulator, wrapped for the tests: the
// bytes the program sends go in, and the screen comes back cell by cell
// (glyph, colours, rendition), with the cursor, the bells, the mouse mode
// and every sequence the emulator did not recognise.
//
//   vterm_screen::TERMINAL T(80, 25);
//   FEED(T, BYTES);                 // any pieces: a cut sequence waits for its rest
//   AT(T, ROW, COL).GLYPH, ROW_TEXT(T, ROW), GET_CURSOR(T).ROW, UNRECOGNISED(T) ...
//
// Rows and columns count from 0. The terminal starts with the default
// colours, the cursor visible, a blinking block, at the top left.
#pragma once
#include <vterm.h>

#include <memory>
#include <string>

namespace vterm_screen {

// An RGB colour (SGR 38;2 / 48;2) reads back as RGB_BASE + 0xRRGGBB, which
// no palette index (0-255) and no default (-1) can be mistaken for.
constexpr int RGB_BASE = 1 << 24;
constexpr int RGB(int R, int G, int B) { return RGB_BASE + (R << 16) + (G << 8) + B; }

struct CELL {
  std::string GLYPH = " ";   // UTF-8; " " for an empty cell, "" for the right half of a wide glyph
  int FG = -1, BG = -1;      // palette index 0-255, -1 for the terminal's default, or RGB(...)
  bool BOLD = false, BLINK = false, UL = false, REV = false;
};

// libvterm's VTERM_PROP_CURSORSHAPE values.
enum SHAPE {
  BLOCK = VTERM_PROP_CURSORSHAPE_BLOCK,
  UNDERLINE = VTERM_PROP_CURSORSHAPE_UNDERLINE,
  BAR = VTERM_PROP_CURSORSHAPE_BAR_LEFT
};

// libvterm's VTERM_PROP_MOUSE values: what the terminal reports.
enum MOUSE {
  MOUSE_NONE = VTERM_PROP_MOUSE_NONE,
  MOUSE_CLICK = VTERM_PROP_MOUSE_CLICK,
  MOUSE_DRAG = VTERM_PROP_MOUSE_DRAG,
  MOUSE_MOVE = VTERM_PROP_MOUSE_MOVE
};

struct CURSOR {
  int ROW = 0, COL = 0;
  bool VISIBLE = true;
  int SHAPE = BLOCK;
  bool BLINK = true;
};

// What the emulator's callbacks keep (tests/support/vterm_screen.cpp); on
// the heap so that a TERMINAL can move.
struct STATE;

struct TERMINAL {
  std::unique_ptr<STATE> S;

  TERMINAL(int W, int H);
  ~TERMINAL();
  TERMINAL(const TERMINAL&) = delete;
  TERMINAL& operator=(const TERMINAL&) = delete;
  TERMINAL(TERMINAL&&) noexcept;
  TERMINAL& operator=(TERMINAL&& O) noexcept;
};

// Takes BYTES, which may end in the middle of a sequence or of a UTF-8
// character. libvterm keeps the start of a sequence until the rest comes,
// but not the start of a character cut after other text in the same piece
// (it shows U+FFFD for it, and loses the rest), so the start of a character
// cut short is held here and goes in with the next piece.
void FEED(TERMINAL& T, const std::string& BYTES);

// From now on the terminal does not know the repeat sequence (CSI n b): it
// takes it and does nothing, as terminals without it do. libvterm repeats,
// so the sequence is taken out before it gets there.
void NO_REPEAT(TERMINAL& T);

// A new size, as the terminal's window takes it.
void RESIZE(TERMINAL& T, int W, int H);

int WIDTH(const TERMINAL& T);
int HEIGHT(const TERMINAL& T);

CELL AT(const TERMINAL& T, int ROW, int COL);
std::string ROW_TEXT(const TERMINAL& T, int ROW);

// The first row on which TEXT shows, or -1.
int FIND_ROW(const TERMINAL& T, const std::string& TEXT);

// Every row, each ended by a newline.
std::string ALL_TEXT(const TERMINAL& T);

CURSOR GET_CURSOR(const TERMINAL& T);

int BELLS(const TERMINAL& T);

// The mouse reporting asked for (?1000, ?1002, ?1003), as libvterm tells it.
int MOUSE_MODE(const TERMINAL& T);

// Sequences and control characters libvterm did not recognise: how many,
// and the first few as text ("CSI ?1036s ", "ESC P ", "control 1 " ...).
// libvterm takes a DEC private mode it does not know (CSI ? n h/l) without
// a word, so those are not counted; nor are xterm's saves and restores of
// such modes and its version query, counted on their own below.
int UNRECOGNISED(const TERMINAL& T);
// CSI > q seen: the terminal asked for its name and version, unanswered.
int NAME_QUERIES(const TERMINAL& T);
// The keyboard modes that tell keys apart, asked for or set: the kitty
// protocol's CSI ? u, CSI > n u, CSI = n u and CSI < u, xterm's
// modifyOtherKeys CSI > 4;n m and CSI ? 4 m.
int KEYBOARD_MODES(const TERMINAL& T);
const std::string& UNRECOGNISED_TEXT(const TERMINAL& T);

// CSI ? n s and CSI ? n r seen: xterm saving and restoring DEC private modes.
int MODE_SAVES(const TERMINAL& T);
int MODE_RESTORES(const TERMINAL& T);

// What the terminal sent back so far: answers to queries, mouse reports.
const std::string& REPLIES(const TERMINAL& T);

// What the terminal sends for a click of the left button at ROW, COL: the
// press and the release in the form the program asked for (X10, or SGR
// after CSI ? 1006 h ...), after a motion report where every motion is
// reported and the pointer was elsewhere; nothing while mouse reporting is
// off (libvterm leaves that check to the program around it).
std::string CLICK(TERMINAL& T, int ROW, int COL);

// The rendition new text gets (and, for its colours, what an erase fills
// with), as a cell without a glyph.
CELL PEN(const TERMINAL& T);

// What the terminal sends for KEY (keypad and cursor keys follow the modes
// the program set: ESC [ A for Up normally, ESC O A in application mode).
std::string KEY(TERMINAL& T, VTermKey KEY);

// The rendition new text gets is the terminal's default: no attribute, the
// default colours.
bool PEN_PLAIN(const TERMINAL& T);

// Whether a printed "q" would come out as a line-drawing glyph (SO or
// ESC ( 0 in force). libvterm keeps its character sets to itself, so this
// asks by printing one at the cursor and putting the cursor back: it
// changes that one cell, which suits a check at the end of a run.
bool LINE_DRAWING(TERMINAL& T);

}   // namespace vterm_screen
