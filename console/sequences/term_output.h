// The display page as bytes for a terminal: what changed since the last
// update, with the fewest bytes the terminal's abilities allow. A pure
// function of the page, what the terminal shows now and its abilities, so
// that it is tested without a terminal.
#pragma once
#include <cstdint>
#include <string>

#include "console/pc.h"

namespace term_output {

// What the terminal can do, as its description and the locale tell.
struct CAPS {
  int WIDTH = pc::COLUMNS, HEIGHT = pc::ROWS;   // the terminal's size in cells
  bool UTF8 = true;                             // glyphs as UTF-8; else line drawing and ASCII
  int COLOURS = 256;                            // 0 none, 8 (bright by bold), 16 or more
  bool MONO = false;                            // the page is a monochrome adapter's
  bool BCE = true;                              // erasing fills with the current background
  bool ECH = true;                              // CSI n X erases n characters from the cursor on
  bool INSERT_LINES = true;         // CSI n L and CSI n M insert and delete lines at the cursor's row
  bool XENL = true;                 // writing the last column does not wrap yet
  bool DECSCUSR = true;             // CSI n SP q sets the cursor's shape
  bool SHAPE_PASSTHROUGH = false;   // ... sent inside a device control string (GNU screen)
  std::string CIVIS = "\x1b[?25l", CNORM = "\x1b[?25h", CVVIS;
  std::string SMACS, RMACS;   // line-drawing set on and off
  char ACS[128] = {};         // VT100 line-drawing letter -> the terminal's character
};

// What the terminal shows, as far as the output knows it.
struct SHOWN {
  uint16_t CELLS[pc::COLUMNS * pc::ROWS];   // canonical cells (see the .cpp); unknown ones match no page cell
  bool VALID = false;                       // false: content unknown, the next update redraws all
  int COL = -1, ROW = -1;                   // terminal cursor, -1 unknown
  bool ATTR_KNOWN = false;                  // the terminal's current rendition
  int8_t FG = -1, BG = -1;                  // PC colour numbers, -1 the terminal's default
  bool BOLD = false, BLINK = false, UL = false, REV = false;
  bool ACS_ON = false;
  int VISIBLE = -1;   // cursor shown: -1 unknown, 0 no, 1 yes
  int SHAPE = -1;     // -1 unknown, 1 underline, 2 block
  // The page as last drawn and the look it was drawn for: rows that are
  // the same bytes again are known to show as they are.
  uint8_t PAGE[pc::PAGE_BYTES];
  int PAGE_LOOK = -1;   // -1: none drawn
};

// Everything unknown, as after a resize: the next update redraws all.
void FORGET(SHOWN& S);

// The bytes that bring the terminal from S to PAGE (80 x 25 cells of
// character and attribute) with the cursor at COL, ROW (from 0) in the
// shape START, END (start above end hides it); S is updated to match.
// WRITTEN: the rows of PAGE that may differ from the page S was last drawn
// from (bit R for row R, from 0); the others are taken as they were.
std::string RENDER(const uint8_t* PAGE, int COL, int ROW, uint8_t START, uint8_t END, const CAPS& C, SHOWN& S,
                   uint32_t WRITTEN = pc::ALL_ROWS);

// In place of the page on a terminal too small for it: one line saying so,
// naming the program NAME while there is room for it.
std::string TOO_SMALL(const CAPS& C, SHOWN& S, const std::string& NAME);

// Default rendition, line drawing off, the cursor shown in the terminal's
// own shape at COL, ROW (from 0). Used on every way out.
std::string RESTORE(const CAPS& C, SHOWN& S, int COL, int ROW);
// The same bytes, for line drawing on or off, without a SHOWN to forget.
std::string RESTORE_BYTES(const CAPS& C, bool ACS_ON, int COL, int ROW);
// Those bytes apart: what comes before the cursor's placement and after it.
std::string RESTORE_BEFORE_CURSOR(const CAPS& C, bool ACS_ON);
std::string RESTORE_AFTER_CURSOR(const CAPS& C);

}   // namespace term_output
