// The terminal front end of the emulated PC: draws the display page on a real
// terminal, turns what the terminal sends into keyboard-buffer entries and
// mouse-driver state, rings the bell for the speaker, and puts the terminal
// back as it found it on every way out.
#pragma once
#include <cstdint>

namespace terminal {

// Takes the terminal before the machine powers on. Chooses the adapter
// (monochrome without colour) and whether a mouse is attached. Returns false,
// after one line on standard error, when standard input or output is not a
// terminal.
bool OPEN();

// Called by the machine at every input poll: sends what changed on the
// display and reads what the terminal sent. IDLE is true when the program has
// polled again and again with nothing waiting; the front end may then block
// for a short while until input arrives.
void POLL(bool IDLE);

// Waits MS real milliseconds, with the display current and input still read.
void WAIT(uint32_t MS);

uint64_t NOW_MS();

// The speaker started a tone.
void TONE_STARTED();

// Final update, terminal restored, process ends with CODE.
[[noreturn]] void CLOSE(int CODE);

}  // namespace terminal
