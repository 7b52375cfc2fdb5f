// The terminal's own state and the ways out: the settings found at start are
// kept, raw input is set, and on every way out (normal end, a terminating
// or crash signal, exit from anywhere) the terminal is put back, in a way
// that is safe inside a signal handler. Resizes and continues after a stop
// are told through a pipe that the input wait watches.
#pragma once
#include <cstddef>

namespace term_signals {

// Keeps the terminal's settings (of standard input), sets raw input and
// installs the handlers. False when the settings cannot be read.
bool TAKE();

// Raw input again, as after a stop and continue.
void RAW_AGAIN();

// The bytes that put the display back (rendition, cursor, mouse reporting);
// written, with the settings, on any way out. Kept in a fixed buffer.
void SET_RESTORE_BYTES(const char* BYTES, size_t N);

// Puts the terminal back: restore bytes, then the kept settings. Once only;
// safe in a signal handler.
void GIVE_BACK();

// The read end of the pipe that a resize or a continue writes to.
int WAKE_FD();
// Empties the pipe; true when something was in it.
bool TAKE_WAKE();

}  // namespace term_signals
