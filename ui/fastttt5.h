// Direct screen output: the cell model, finding the display buffer,
// retrace-timed writing, placed and centred texts, rectangles and boxes.
//
// Positions are column then row, both from 1 (80 x 25); a text that runs
// past column 80 goes on at the start of the next row. Colours are the PC's
// sixteen (ATTR makes the attribute byte from foreground and background).
// The writers check no positions and report nothing: callers keep what
// they write on the screen. Box styles: 0 blanks, 1 single lines, 2
// double, 3 single across and double down, 4 double across and single
// down; any other value draws the frame in the character of that code.
#pragma once
#include <cstdint>
#include <string>

namespace FASTTTT5 {

constexpr int MAXSCREENSTR = 80;   // longest STRSCREEN

extern uint16_t BASEOFSCREEN;   // B000h on a monochrome display, else B800h
extern uint16_t VSEG;           // segment of the write target
extern uint16_t VOFS;           // offset of cell (1, 1) in the write target
extern bool SNOWPRONE;          // accesses wait for the display's retrace

// Background shifted left four bits OR foreground, cut to 8 bits; nothing
// is masked first.
uint8_t ATTR(uint8_t F, uint8_t B);
// Empty for 0, COUNT copies for 1-80, one single copy above 80.
std::string REPLICATE(uint8_t COUNT, char CH);

// The writers put characters into consecutive cells from (COL, ROW); past
// column 80 they go on at column 1 of the next row. Positions are taken as
// the offset formula gives them (column 0 is the last cell of the row above),
// and cells before the first of the page or after its last are dropped.
void FASTWRITE(uint8_t COL, uint8_t ROW, uint8_t ATTRIBUTE, const std::string& TEXT);
void PLAINWRITE(uint8_t COL, uint8_t ROW, const std::string& TEXT);
void FILLATTR(uint8_t COL, uint8_t ROW, uint8_t ATTRIBUTE, uint16_t COUNT);
// None of them moves the cursor or allocates. FASTWRITE writes up to 255
// characters, each with the attribute byte ATTRIBUTE; PLAINWRITE writes the
// characters alone, keeping each cell's attribute; FILLATTR sets the
// attribute of COUNT cells, keeping their characters.
// WRITEAT: the first 80 characters of TEXT at (COL, ROW) in F on B.
// WRITECENTER: the same centred on ROW: it starts in column 40 - length / 2
// (rounded down; column 1 for 80 characters).
void WRITEAT(uint8_t COL, uint8_t ROW, uint8_t F, uint8_t B, const std::string& TEXT);
void WRITECENTER(uint8_t ROW, uint8_t F, uint8_t B, const std::string& TEXT);
// Blanks in F on B over the rectangle from column LEFT, row TOP to column
// RIGHT, row BOTTOM, all included (RIGHT past 80 counts as 80).
void CLEARTEXT(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B);

// Frames in box styles 0-4 (blank, single, double, mixed) or any other
// character code, in F on B, on the border of the rectangle: the corners
// are (LEFT, TOP) and (RIGHT, BOTTOM), both drawn. FBOX also clears the
// inside in F on B. Nothing is saved: what the box covers is gone (a window
// that saves it is WINTTT5::MKWIN).
void BOX(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE);
void FBOX(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE);

// True on an EGA or VGA (asked of the video BIOS).
bool EGAVGASYSTEM();
// Finds the display: BASEOFSCREEN, VSEG and VOFS (page 0 of the display
// buffer) and SNOWPRONE (a CGA). START_UP calls it.
void INITFASTTTT();
void START_UP();   // module start-up: INITFASTTTT

// One access to a cell of the write target at byte offset OFS, through the
// retrace wait on a snow-prone display. The block moves of the window module
// use them too.
uint16_t READ_CELL(uint16_t OFS);
void STORE_CELL(uint16_t OFS, uint16_t CELL);
// Byte offset of cell (COL, ROW) in the write target.
uint16_t CELL_OFFSET(int COL, int ROW);

}   // namespace FASTTTT5
