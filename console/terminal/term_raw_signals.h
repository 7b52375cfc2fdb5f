// The terminal's own state and the ways out: the settings found at start are
// kept, raw input is set, and on every way out (normal end, a terminating
// or crash signal, exit from anywhere) the terminal is put back, in a way
// that is safe inside a signal handler. Resizes, continues after a stop and
// interrupts from outside are told through a pipe that the input wait watches.
//
// Signals are taken as found: one ignored when the terminal is taken stays
// ignored (resizes and continues are watched all the same: neither does
// anything to the process by itself), and a handler found in place is
// called for each signal caught, once the terminal has been put back. When
// it returns from a resize, a continue or a stop, the terminal is taken
// again; from any other signal, the process ends by it.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace term_raw_signals {

// Keeps the terminal's settings (of standard input), sets raw input and
// installs the handlers. False when the settings cannot be read.
bool TAKE();

// Raw input again, as after a stop and continue.
void RAW_AGAIN();

// Bytes that were typed before the terminal was taken, in the terminal's
// input queue then, come first in what is read; the line discipline has
// already turned an Enter among them into a line feed where the kept
// settings map carriage returns (ICRNL). Called on each read of standard
// input, it turns such line feeds back into the carriage returns they were.
void MEND_TYPED_BEFORE(unsigned char* BYTES, size_t N);

// The bytes that put the display back (rendition, cursor, mouse reporting);
// written, with the settings, on any way out. Kept whole, however long.
// The first MODES_LENGTH of them undo the session's modes (keyboard modes,
// keypad, mouse): they go out only while the modes are on the terminal,
// so that what was pushed on a terminal's stack (kitty's keyboard flags)
// is popped once, however stops, continues and signals come. At CURSOR_AT
// the cursor is placed where SET_RESTORE_CURSOR last said.
void SET_RESTORE_BYTES(const char* BYTES, size_t N, size_t MODES_LENGTH, size_t CURSOR_AT);
// Where the restore leaves the cursor (from 0): the cell the program's
// cursor is on. Cheap: called at every update.
void SET_RESTORE_CURSOR(int ROW, int COL);

// Whether the session's modes are on the terminal: not sent yet (or given
// back for good), on, or put back for a while (a stop, a handler found in
// place) and to be sent again when the program goes on.
enum class MODES : int { OFF, ON, PUT_BACK };
MODES MODES_NOW();
// The front end says the modes are on, just before the write that sends
// them, or off, just before one that undoes them itself.
void SET_MODES(MODES M);

// Puts the terminal back: restore bytes, then the kept settings. Once only;
// safe in a signal handler. The restore bytes go out whole, however slowly
// the terminal reads: display output it has not taken for a moment is
// dropped from its queue, so that the restore does not wait behind it. A
// terminal that takes nothing for RESTORE_MS is given up on, between two
// sequences, so that no way out hangs on it.
void GIVE_BACK();
constexpr int RESTORE_MS = 3000;

// Answers to questions put to the terminal are due until UNTIL_MS (on
// CLOCK_MS's clock), or no longer (0). While they are, every way out
// waits for them, up to that time, and swallows them with what else was
// typed, so that they never reach the program that reads the terminal next.
void AWAIT_ANSWERS_UNTIL(uint64_t UNTIL_MS);
// Milliseconds of the monotonic clock.
uint64_t CLOCK_MS();

// The terminal put back, then the process ends by signal SIG.
[[noreturn]] void END_BY(int SIG);

// The read end of the pipe that a resize, a continue or an interrupt writes to.
int WAKE_FD();

// Reads up to N bytes of the terminal into BUF, blocking until some come or
// until a resize, a continue or an interrupt is told to the pipe (one that
// was told before the call and not yet taken included): then -1 with errno
// EINTR, and the pipe tells what came. Otherwise as read() on standard
// input; -1 with EAGAIN before the terminal is taken.
ssize_t READ_OR_WAKE(void* BUF, size_t N);

// What the pipe told since it was last emptied.
struct WOKEN {
  bool RESIZED;     // the terminal may have a new size
  bool CONTINUED;   // a continue (after a stop, or after the terminal was
                    // put back for a handler found in place): the terminal
                    // may have been given back meanwhile
  int INTERRUPTS;   // interrupts (SIGINT) from outside
};
// Empties the pipe.
WOKEN TAKE_WAKE();

}   // namespace term_raw_signals
