// The Windows console front end of the emulated PC: draws the display page
// into the console window, whose screen buffer it keeps the window's size
// so that nothing can scroll the page out of view, turns the console's key,
// mouse and size records into keyboard-buffer entries, mouse-driver state
// and the too-small notice, Ctrl-C and Ctrl-Break into the machine's
// Ctrl-Break, sounds the speaker, and puts the console back as it found it
// (the buffer's size and rows among it) on every way out.
#pragma once

namespace windows_console {

// Takes the console before the machine powers on and becomes the machine's
// front end; chooses whether a mouse is attached. Returns false, after one
// line on standard error, when standard input or output is no console or
// the console cannot be set up. A window smaller than 80 x 25 is no
// failure: it shows a one-line notice in place of the display, and keys
// wait, until it is made large enough.
bool OPEN();

}   // namespace windows_console
