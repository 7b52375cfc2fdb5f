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

}  // namespace terminal
