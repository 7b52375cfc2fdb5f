// The terminal front end of the emulated PC: draws the display page on a real
// terminal, turns what the terminal sends into keyboard-buffer entries and
// mouse-driver state, rings the bell for the speaker, and puts the terminal
// back as it found it on every way out.
#pragma once
#include <cstdint>

namespace terminal {

// Takes the terminal before the machine powers on and becomes the
// machine's front end. Chooses the adapter (monochrome without colour) and
// whether a mouse is attached (when the terminal reports one).
//
// Returns false, after one line on standard error naming the program, when
// standard input or output is not a terminal, when the terminal's
// description (TERM, terminfo) cannot place the cursor, or when the
// terminal cannot be put into raw mode. Otherwise it returns true, and
// from then on the terminal is given back as it was on every way out
// (console::HALT, Ctrl-C, a signal).
//
// Size: the display is 80 x 25. OPEN returns true also on a smaller
// terminal (70 x 25, say): in place of the display the terminal then shows
// one line saying how large it must be, and the program runs on behind it;
// keys typed meanwhile wait, the mouse is not heeded, and the display
// appears as soon as the terminal is made large enough. A program that
// needs the terminal's size before it starts has no call for it here.
bool OPEN();

// The running program's name as it was started (argv[0] without its
// folder), as the front end's messages give it: each program built on the
// library speaks for itself.
const char* PROGRAM_NAME();

}   // namespace terminal
