// The console services: what the program and the library take from the PC's
// text console, keyboard, timer and speaker. Software interrupts, display
// memory and the status port are reached through the machine itself
// (console/pc.h).
#pragma once
#include <cstdint>
#include <string>

#include "pc.h"

namespace console {

// Start-up: keeps the adapter's text mode and takes as the current attribute
// the one under the cursor, blink cleared. TTT5::START_UP calls it first.
// Nothing in the console services allocates.
void START();

// The current attribute of cleared screens and of text written at the cursor.
extern uint8_t TEXTATTR;

// Every cell a blank in the current attribute; cursor to column 1, row 1.
void CLRSCR();
// Foreground: bits 0-3 := F mod 16, blink set when F > 15, else cleared.
void TEXTCOLOR(uint8_t F);
// Background: bits 4-6 := B mod 8.
void TEXTBACKGROUND(uint8_t B);

// Writes at the cursor in the current attribute; the cursor follows, wrapping
// after column 80. Carriage return goes to column 1, line feed to the next
// row; on the bottom row the screen scrolls up, the new row blank in the
// current attribute. Backspace moves back within the row.
void WRITE(const std::string& TEXT);
// TEXT, then a line end (column 1 of the next row).
void WRITELN(const std::string& TEXT = "");

// Column and row from 1; a position off the screen is ignored.
void SET_CURSOR(int COL, int ROW);
// The cursor's column and row, from 1.
int WHERE_COL();
int WHERE_ROW();

// Text rows of the display, from the video BIOS; 25 when it tells none.
int SCREEN_ROWS();

// Blocks for MS milliseconds (on the scripted front end the virtual clock
// moves on at once); 0 or less returns at once.
void DELAY(int32_t MS);

// True while a key, or the second half of an extended key, waits.
bool KEYPRESSED();
// Waits for a key. A plain key gives its character; an extended key gives 0
// and, on the next read and without waiting, its scan code.
uint8_t READKEY();

// Speaker: a tone of HZ until silenced (a terminal rings its bell).
void SOUND(uint32_t HZ);
void NOSOUND();

// Ends the program with an exit code: 0 normal end, 11 fatal library error,
// 255 Ctrl-Break. The front end puts the terminal or console back (modes,
// colours, cursor shown, the cursor where the display had it) but leaves
// the last screen standing: nothing is cleared. A program that wants a
// clean screen behind it calls CLRSCR (and ONCURSOR) first.
[[noreturn]] void HALT(int CODE);

}   // namespace console
