// Windows, saved screens and cursor: windows with shadows on a stack of saved
// screen areas, rectangle save and restore, the cursor's position and shape,
// temporary messages, and the module's error code and fatal messages.
//
// MKWIN(left, top, right, bottom, fg, bg, style) saves what it covers and
// draws a cleared, framed window; styles 5-9 are the box styles 0-4 with a
// shadow. Each window or message operation leaves its result in W_ERROR
// (0 success); with W_FATAL set, an error ends the program with a message.
// TEMPMESSAGECH shows a one-line message until a key is pressed and gives
// that key back, the screen under it restored.
//
// Positions are column then row, both from 1. Memory: MKWIN takes a record
// and a block for the cells it saves from the machine's free memory
// (pc::GETMEM), and nothing ever gives them back: there is no call that
// closes a window or takes it off the stack. The stack holds MAX_WINDOWS
// (10); from the eleventh MKWIN on, each window is still drawn but nothing
// is saved, and W_ERROR is 2 (with W_FATAL set the program ends instead,
// exit code 11). A program that opens and closes windows in a loop runs
// out after ten, as the library is meant to work: for a passing box draw
// FASTTTT5::FBOX over an area saved with PARTSAVE into a buffer of your
// own, and put it back with PARTRESTORE. "Closing" a window is redrawing
// what should be under it.
#pragma once
#include <cstdint>
#include <string>

namespace WINTTT5 {

constexpr int MAX_WINDOWS = 10;
constexpr int MAX_SCREENS = 10;
constexpr int SHADOW = 5;   // styles 5-9: frame styles 0-4 with a shadow

// One saved window: what MKWIN found under it, and the cursor then.
struct WINDOWIMAGE {
  void* SCREENPTR;    // the saved cells, row after row, (character, attribute) each
  uint8_t COORD[4];   // left, top, right, bottom of the saved rectangle (shadow included)
  uint8_t CURSORX;    // the cursor's column, from 1
  uint8_t CURSORY;    // the cursor's row, from 1
  uint8_t SCANTOP;    // the cursor's shape: start and end scan lines
  uint8_t SCANBOT;
};
using WINDOWPTR = WINDOWIMAGE*;

// Saved whole screens: kept for programs of their own; nothing in the
// library makes one, so ACTIVEVSCREEN stays 0.
struct SCREENIMAGE {
  uint8_t CURSORX, CURSORY, SCANTOP, SCANBOT, SAVEDLINES;
  void* SCREENPTR;
};
using SCREENPTR = SCREENIMAGE*;

extern WINDOWPTR WIN[MAX_WINDOWS + 1];   // WIN[1..MAX_WINDOWS]; WIN[WINDOWCOUNTER] is the newest
extern uint8_t WINDOWCOUNTER;
extern SCREENPTR SCREEN[MAX_SCREENS + 1];   // SCREEN[1..MAX_SCREENS]
extern uint8_t SCREENCOUNTER;
extern uint8_t ACTIVEVSCREEN;   // 0: the visible display is active
extern uint8_t SHADCOLOR;       // attribute byte of the shadow cells (0 after start-up: black)
extern int16_t W_ERROR;         // result of the latest window or message operation, 0 success
extern bool W_FATAL;            // false after start-up; true: errors 2 and 3 end the program
extern uint8_t DISPLAYLINES;    // text rows of the display at start-up (25)

// A window with its frame on columns LEFT and RIGHT and rows TOP and
// BOTTOM, the frame in F on B and the inside cleared in F on B. STYLE is a
// box style of FASTTTT5's BOX (0-4 or a character), or 5-9 for styles 0-4
// with a shadow: a column of full blocks left of the window (column LEFT -
// 1, rows TOP + 1 to BOTTOM + 1) and a row below it (row BOTTOM + 1, columns
// LEFT to RIGHT - 2), in attribute SHADCOLOR. With LEFT = 1 there is no room
// for the shadow: styles 5-9 then draw frames of characters 5-9. First saves
// what the window and its shadow cover, and the cursor, onto the stack
// (WIN[WINDOWCOUNTER]), taking (width x height x 2) bytes and a record from
// free memory that are never given back (see above). W_ERROR: 0, 2 (stack
// full, window drawn unsaved), 3 (memory short, likewise).
void MKWIN(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE);
// The cells of the rectangle (corners included, from 1) copied out to DEST,
// or back from SOURCE: (RIGHT - LEFT + 1) x (BOTTOM - TOP + 1) cells of two
// bytes (character, attribute), row after row. The caller owns the buffer,
// which must hold that many bytes; nothing is allocated. Nothing is copied
// when TOP > BOTTOM.
void PARTSAVE(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM, void* DEST);
void PARTRESTORE(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM, const void* SOURCE);
// Block copies of COUNT cells between the write target (byte offsets in
// VSEG) and memory.
void MOVEFROMSCREEN(uint16_t SOURCE_OFS, void* DEST, uint16_t COUNT);
void MOVETOSCREEN(const void* SOURCE, uint16_t DEST_OFS, uint16_t COUNT);

// The line the error routine shows for a code when W_FATAL is true.
std::string FATAL_LINE(uint8_t CODE);

// The cursor to (COL, ROW), from 1; console text (console::WRITE) then goes
// there. A place off the screen is ignored. FASTTTT5's writers neither use
// nor move the cursor.
void GOTOXY(uint8_t COL, uint8_t ROW);
// The cursor's column and row (from 1) and its shape: start and end scan
// lines, from 0 at the top of the cell, the low four bits of each.
void FINDCURSOR(uint8_t& COL, uint8_t& ROW, uint8_t& TOP, uint8_t& BOT);
// The cursor's shape as scan lines TOP to BOT, unchecked; TOP > BOT hides it.
void SIZECURSOR(uint8_t TOP, uint8_t BOT);
// Lower-half block (the editor's insert mode), normal underline, and hidden
// (scan lines 14, 0), each for the display found at start-up.
void HALFCURSOR();
void ONCURSOR();
void OFFCURSOR();
// MESSAGE (its first 80 characters) at (COL, ROW), from 1, in F on B; waits
// for one GETKEY code (a key or a mouse action), puts the cells back and
// hands the code back in KEY. The cursor is left alone; nothing is
// allocated. W_ERROR 0.
void TEMPMESSAGECH(int16_t COL, int16_t ROW, uint8_t F, uint8_t B, const std::string& MESSAGE, uint8_t& KEY);

void START_UP();   // module start-up: empty screen table, display rows, error settings

}   // namespace WINTTT5
