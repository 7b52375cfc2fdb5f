// The terminal front end of the emulated PC: draws the display page on a real
// terminal, turns what the terminal sends into keyboard-buffer entries and
// mouse-driver state, rings the bell for the speaker, and puts the terminal
// back as it found it on every way out.
#pragma once
#include <cstdint>

namespace terminal {

// Takes the terminal before the machine powers on and becomes the
// machine's front end. Chooses the adapter (monochrome without colour) and
// whether a mouse is attached. Returns false, after one line on standard
// error, when standard input or output is not a terminal or cannot show
// the display.
bool OPEN();

// The running program's name as it was started (argv[0] without its
// folder), as the front end's messages give it: each program built on the
// library speaks for itself.
const char* PROGRAM_NAME();

}   // namespace terminal
