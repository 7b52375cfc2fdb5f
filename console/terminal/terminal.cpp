// The terminal front end proper, tying the others together: opens the
// terminal (its kind from term_kinds, raw mode from term_raw_signals),
// updates the display and waits for input without spinning (read and
// decoded by term_buffer) as the machine's polls and waits ask (pc's
// LIVE_POLL and LIVE_WAIT), hands keys and clicks to the machine, rings
// the bell for the speaker, follows resizes and continues, and puts the
// terminal back on the way out.
#include "console/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/sequences/term_input.h"
#include "console/sequences/term_output.h"
#include "console/terminal/term_buffer.h"
#include "console/terminal/term_kinds.h"
#include "console/terminal/term_raw_signals.h"

namespace terminal {

const char* PROGRAM_NAME() {
  return program_invocation_short_name[0] ? program_invocation_short_name : "program";
}

namespace {

using term_buffer::NOW_MS;

term_output::CAPS CAPS;
term_output::SHOWN SHOWN;
term_input::DECODER DECODER;
std::vector<term_input::EVENT> EVENTS;

// Bytes waiting for the next update (the bell, the session's modes), sent
// with it in one write.
std::string PENDING;
// PENDING holds the session's modes, sent with the next update.
bool MODES_PENDING = false;
// The answers to the start-up questions are awaited: until the primary
// device attributes, which terminals send after the others, or until
// ANSWERS_DUE_MS. Meanwhile the display is drawn for the terminal that TERM
// and the environment name, and the keys come in the terminal's plain forms.
bool AWAITING_ANSWERS = false;
uint64_t ANSWERS_DUE_MS = 0;
// The way out's bytes are to be made anew (the modes' undoing has changed).
bool RESTORE_STALE = true;
bool TOO_SMALL_SHOWN = false;
uint64_t LAST_BELL_MS = 0;
bool RANG = false;
// A bell has rung since the program last found no key waiting: the refused
// keys of one burst (a paste) ring it once, however many there are.
bool BURST_RANG = false;

// Tones closer together than this ring one bell.
constexpr uint64_t BELL_GAP_MS = 100;

[[noreturn]] void HUNG_UP() { term_raw_signals::END_BY(SIGHUP); }

// All of S, however slowly the terminal takes it. A terminal opened
// non-blocking is waited on for room, not spun on.
void WRITE_ALL(const std::string& S) {
  const char* P = S.data();
  size_t N = S.size();
  while (N > 0) {
    const ssize_t W = write(1, P, N);
    if (W < 0 && errno == EINTR) continue;
    if (W < 0 && errno == EAGAIN) {
      pollfd FD{1, POLLOUT, 0};
      poll(&FD, 1, -1);
      continue;
    }
    if (W <= 0) HUNG_UP();
    P += W;
    N -= size_t(W);
  }
}

// The bytes that put the terminal back, ready for any way out: made anew
// only when the modes' undoing has changed; the cursor's place in them, the
// cell the program's cursor is on (kept on the terminal), at every update.
void PREPARE_RESTORE() {
  if (RESTORE_STALE) {
    RESTORE_STALE = false;
    // A write cut short by the signal may have left line drawing on.
    const std::string BEFORE =
        term_kinds::LEAVE_BYTES + term_output::RESTORE_BEFORE_CURSOR(CAPS, !CAPS.RMACS.empty());
    const std::string R = BEFORE + term_output::RESTORE_AFTER_CURSOR(CAPS);
    term_raw_signals::SET_RESTORE_BYTES(R.data(), R.size(), term_kinds::LEAVE_BYTES.size(), BEFORE.size());
  }
  const int ROW = pc::CURSOR_ROW < CAPS.HEIGHT ? pc::CURSOR_ROW : CAPS.HEIGHT - 1;
  const int COL = pc::CURSOR_COL < CAPS.WIDTH ? pc::CURSOR_COL : CAPS.WIDTH - 1;
  term_raw_signals::SET_RESTORE_CURSOR(ROW, COL);
}

// The terminal is too small for the display, which a notice replaces.
bool DISPLAY_HIDDEN() { return CAPS.WIDTH < pc::COLUMNS || CAPS.HEIGHT < pc::ROWS; }

// What brings the terminal up to date with the display (the notice, when
// it is too small), with anything waiting before it.
std::string CHANGES() {
  std::string OUT;
  OUT.swap(PENDING);
  if (DISPLAY_HIDDEN()) {
    if (!TOO_SMALL_SHOWN) OUT += term_output::TOO_SMALL(CAPS, SHOWN, PROGRAM_NAME());
    TOO_SMALL_SHOWN = true;
  } else if (pc::DISPLAY_CHANGED || !SHOWN.VALID) {
    CAPS.MONO = pc::VIDEO_MODE == 7;
    OUT += term_output::RENDER(pc::VISIBLE_PAGE(), pc::CURSOR_COL, pc::CURSOR_ROW, pc::CURSOR_START,
                               pc::CURSOR_END, CAPS, SHOWN, pc::DISPLAY_ROWS_WRITTEN);
    pc::DISPLAY_ROWS_WRITTEN = 0;
    TOO_SMALL_SHOWN = false;
  }
  pc::DISPLAY_CHANGED = false;
  return OUT;
}

// A change of the terminal's size not drawn yet. It is drawn once the size
// settles, a frame after the last change: a single change within a frame,
// a storm of them (a window being dragged) once, not once a change (each
// redraw of a size in between is wasted, and a full one costs thousands of
// bytes where the display does not fill the terminal). While a storm lasts
// the display is drawn at least every STORM_MS. Meanwhile it waits.
constexpr uint64_t FRAME_MS = 16;
constexpr uint64_t STORM_MS = 250;
bool RESIZE_WAITING = false;
uint64_t RESIZE_FIRST_MS = 0, RESIZE_LAST_MS = 0;
// The size differed from the one drawn at some moment since: the terminal
// may have moved or cleared what it showed, even if the size is back.
bool RESIZE_CHANGED = false;

uint64_t RESIZE_DUE_MS() {
  const uint64_t SETTLED = RESIZE_LAST_MS + FRAME_MS, LONGEST = RESIZE_FIRST_MS + STORM_MS;
  return SETTLED < LONGEST ? SETTLED : LONGEST;
}

// Sends what changed on the display, and anything waiting, in one write.
void UPDATE() {
  if (RESIZE_WAITING) return;
  const std::string OUT = CHANGES();
  if (OUT.empty()) return;
  if (MODES_PENDING) term_raw_signals::SET_MODES(term_raw_signals::MODES::ON);
  MODES_PENDING = false;
  WRITE_ALL(OUT);
  PREPARE_RESTORE();
}

// Whether the terminal's size now differs from the one drawn.
bool SIZE_DIFFERS() {
  winsize W{};
  return ioctl(1, TIOCGWINSZ, &W) == 0 && W.ws_col > 0 && W.ws_row > 0 &&
         (W.ws_col != CAPS.WIDTH || W.ws_row != CAPS.HEIGHT);
}

// The terminal's size as it is now; after a change (also one undone since)
// all is drawn afresh, the same size all along needs nothing.
void TAKE_SIZE() {
  if (SIZE_DIFFERS()) RESIZE_CHANGED = true;
  term_kinds::READ_SIZE(CAPS);
  if (RESIZE_CHANGED) {
    term_output::FORGET(SHOWN);
    TOO_SMALL_SHOWN = false;
  }
  RESIZE_WAITING = RESIZE_CHANGED = false;
}

void DRAW_SIZE() {
  TAKE_SIZE();
  UPDATE();
}

void RESIZE_CAME(uint64_t NOW) {
  if (SIZE_DIFFERS()) RESIZE_CHANGED = true;
  if (!RESIZE_WAITING) RESIZE_FIRST_MS = NOW;
  RESIZE_WAITING = true;
  RESIZE_LAST_MS = NOW;
}

// Hands what the terminal sent to the machine. While the display is hidden
// behind the too-small notice, keys wait until it shows again, so that
// nothing typed goes into a screen nobody can see; the mouse is not heeded
// meanwhile, and Ctrl-C still ends the program.
void DELIVER() {
  // The keys held are kept in place, at the front: the list keeps its room
  // from key to key.
  size_t HELD = 0;
  for (const term_input::EVENT& E : EVENTS) {
    switch (E.KIND_OF) {
      case term_input::KIND::KEY:
        if (DISPLAY_HIDDEN())
          EVENTS[HELD++] = E;
        else
          pc::KEY_ARRIVED(E.CH, E.SCAN);
        break;
      case term_input::KIND::BREAK: pc::BREAK_ARRIVED(); break;
      case term_input::KIND::MOUSE:
        if (DISPLAY_HIDDEN())
          pc::POINTER_PLACED(E.COL, E.ROW);
        else
          pc::POINTER_REPORTED(E.COL, E.ROW, E.BUTTONS);
        break;
    }
  }
  EVENTS.resize(HELD);
  pc::POINTER_APPLY();
}

// After a continue: the session's modes sent again where they were put
// back, and set again (without pushing a second time what goes on a
// stack) where they stayed on, the program stopped by someone else; while
// they are still waiting to be sent, nothing more.
void SEND_MODES_AGAIN() {
  if (MODES_PENDING) return;
  switch (term_raw_signals::MODES_NOW()) {
    case term_raw_signals::MODES::PUT_BACK:
      PENDING += term_kinds::ENTER_BYTES;
      MODES_PENDING = true;
      break;
    case term_raw_signals::MODES::ON: PENDING += term_kinds::AGAIN_BYTES; break;
    case term_raw_signals::MODES::OFF: break;
  }
}

// What the answers (or their absence, when they are late) tell: where the
// program runs, the session's modes, sent at once, and the display drawn
// anew where it was drawn for another kind of terminal.
void ANSWERS_SETTLED() {
  AWAITING_ANSWERS = false;
  DECODER.AWAITING_ANSWERS = false;
  if (DECODER.HEARD.PRIMARY) term_raw_signals::AWAIT_ANSWERS_UNTIL(0);
  const char* TERM = std::getenv("TERM");
  const term_output::CAPS BEFORE = CAPS;
  term_kinds::FIT_TO_HOST(term_kinds::FIND_HOST(TERM ? TERM : "", DECODER.HEARD), CAPS, DECODER);
  if (CAPS.BCE != BEFORE.BCE || CAPS.DECSCUSR != BEFORE.DECSCUSR ||
      CAPS.SHAPE_PASSTHROUGH != BEFORE.SHAPE_PASSTHROUGH) {
    term_output::FORGET(SHOWN);
    TOO_SMALL_SHOWN = false;
  }
  PENDING += term_kinds::START_BYTES;
  MODES_PENDING = true;
  // Their undoing in place before they go out.
  RESTORE_STALE = true;
  PREPARE_RESTORE();
  UPDATE();
}

// Waits at most TIMEOUT_MS for input (or a resize), reads what came and
// hands it to the machine.
void READ_INPUT(int TIMEOUT_MS) {
  if (pc::KEYS_QUEUED() == 0 && term_buffer::UNREAD_WAITING() == 0) BURST_RANG = false;
  // Keys decoded from what waited are the program's at once: no wait for
  // more input before it has them (the terminal may not be read meanwhile).
  const size_t BEFORE = EVENTS.size();
  term_buffer::DECODE_WHAT_FITS(DECODER, EVENTS);
  if (EVENTS.size() > BEFORE) TIMEOUT_MS = 0;
  const int DUE = term_input::MS_TO_TIMEOUT(DECODER, NOW_MS());
  if (DUE >= 0 && (TIMEOUT_MS < 0 || DUE < TIMEOUT_MS)) TIMEOUT_MS = DUE;
  if (AWAITING_ANSWERS) {
    const uint64_t NOW = NOW_MS();
    const int ANSWERS_IN = ANSWERS_DUE_MS > NOW ? int(ANSWERS_DUE_MS - NOW) : 0;
    if (TIMEOUT_MS < 0 || ANSWERS_IN < TIMEOUT_MS) TIMEOUT_MS = ANSWERS_IN;
  }
  if (RESIZE_WAITING) {
    const uint64_t NOW = NOW_MS(), AT = RESIZE_DUE_MS();
    const int DRAW_IN = AT > NOW ? int(AT - NOW) : 0;
    if (TIMEOUT_MS < 0 || DRAW_IN < TIMEOUT_MS) TIMEOUT_MS = DRAW_IN;
  }
  // While what was read waits for room, or a Ctrl-C for the machine, the
  // terminal is not read: the rest stays in its input queue.
  const bool ROOM = term_buffer::UNREAD_WAITING() < term_buffer::UNREAD_MAX && !pc::BREAK_PENDING;
  pollfd FDS[2] = {{ROOM ? 0 : -1, POLLIN, 0}, {term_raw_signals::WAKE_FD(), POLLIN, 0}};
  // Waiting for nothing but input and signals, the wait is the read itself:
  // one call a key in place of a poll and a read. A signal cuts it short,
  // and the poll then takes what woke it.
  const bool READ = TIMEOUT_MS < 0 && ROOM && term_buffer::READ_TERMINAL(true);
  const int N = READ ? 0 : poll(FDS, 2, TIMEOUT_MS);
  const term_raw_signals::WOKEN WOKE = N > 0 && (FDS[1].revents & POLLIN)
                                           ? term_raw_signals::TAKE_WAKE()
                                           : term_raw_signals::WOKEN{false, false, 0};
  if (WOKE.CONTINUED) {
    // After a stop the terminal was given back: raw input and the modes
    // again, and all redrawn, at once.
    term_raw_signals::RAW_AGAIN();
    term_output::FORGET(SHOWN);
    TOO_SMALL_SHOWN = false;
    SEND_MODES_AGAIN();
    DRAW_SIZE();
  } else if (WOKE.RESIZED) {
    RESIZE_CAME(NOW_MS());
  }
  if (RESIZE_WAITING && NOW_MS() >= RESIZE_DUE_MS()) DRAW_SIZE();
  if (N > 0 && FDS[0].revents) term_buffer::READ_TERMINAL();
  term_buffer::DECODE_WHAT_FITS(DECODER, EVENTS);
  // A sequence whose rest has been read is not stalled, however long it
  // waits for room.
  if (term_buffer::UNREAD_WAITING() == 0) term_input::TIME_PASSED(DECODER, NOW_MS(), EVENTS);
  DELIVER();
  if (AWAITING_ANSWERS && (DECODER.HEARD.PRIMARY || NOW_MS() >= ANSWERS_DUE_MS)) ANSWERS_SETTLED();
  // An interrupt from outside is Ctrl-Break, as Ctrl-C typed is. The machine
  // acts on a break only at its next key read or console write; a second
  // interrupt before it has ends the program at once.
  for (int I = 0; I < WOKE.INTERRUPTS; ++I) {
    if (pc::BREAK_PENDING) term_raw_signals::END_BY(SIGINT);
    pc::BREAK_ARRIVED();
  }
}

// Keys already read go on into the key buffer before it runs dry, also
// between two looks at the terminal, so that a long paste is not held up
// for want of them (a refused key with nothing behind it waits for its
// whole beep).
void HAND_ON() {
  if (pc::KEYS_QUEUED() < pc::KEYS_ROOM() && term_buffer::UNREAD_WAITING() > 0) {
    term_buffer::DECODE_WHAT_FITS(DECODER, EVENTS);
    DELIVER();
  }
}

// The speaker as the terminal's bell: one ring as a tone starts, but none
// for the tones of a burst of keys that has rung already.
void TONE(uint32_t HZ) {
  static uint32_t SOUNDING = 0;
  const bool STARTED = HZ != 0 && SOUNDING == 0;
  SOUNDING = HZ;
  if (!STARTED || BURST_RANG) return;
  const uint64_t NOW = NOW_MS();
  if (RANG && NOW - LAST_BELL_MS < BELL_GAP_MS) return;
  RANG = BURST_RANG = true;
  LAST_BELL_MS = NOW;
  PENDING += '\a';
}

void NO_TEXT(const char*, size_t) {}

[[noreturn]] void CLOSE(int CODE) {
  // The last update and the restore go out together, in one write. Until
  // all of it is out, a way out by a signal still finds the restore bytes,
  // made for where the last update leaves the cursor.
  if (RESIZE_WAITING) TAKE_SIZE();
  std::string OUT = CHANGES();
  PREPARE_RESTORE();
  // The modes are undone by this write where they are on or sent with it.
  if (MODES_PENDING || term_raw_signals::MODES_NOW() == term_raw_signals::MODES::ON) {
    OUT += term_kinds::LEAVE_BYTES;
    term_raw_signals::SET_MODES(term_raw_signals::MODES::OFF);
  }
  OUT += term_output::RESTORE_BYTES(CAPS, SHOWN.ACS_ON, pc::CURSOR_COL, pc::CURSOR_ROW);
  WRITE_ALL(OUT);
  term_raw_signals::SET_RESTORE_BYTES("", 0, 0, 0);
  term_raw_signals::GIVE_BACK();
  std::exit(CODE);
}

}   // namespace

bool OPEN() {
  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", PROGRAM_NAME());
    return false;
  }
  if (!term_kinds::READ_CAPS(CAPS)) {
    const char* TERM = std::getenv("TERM");
    std::fprintf(stderr, "%s: this terminal (TERM=%s) cannot place its cursor\n", PROGRAM_NAME(),
                 TERM ? TERM : "");
    return false;
  }
  term_input::RESET(DECODER, CAPS.UTF8);
  term_kinds::READ_KEYS(DECODER);
  pc::ADAPTER_KIND = CAPS.COLOURS == 0 ? pc::ADAPTER::MONO : pc::ADAPTER::VGA;
  if (!term_raw_signals::TAKE()) {
    std::fprintf(stderr, "%s: cannot set up the terminal\n", PROGRAM_NAME());
    return false;
  }
  // First for the terminal that TERM and the environment name; the
  // questions of what it is go out with the first frame, and their
  // answers settle the rest when they come.
  const char* TERM = std::getenv("TERM");
  term_kinds::FIT_TO_HOST(term_kinds::FIND_HOST(TERM ? TERM : "", DECODER.HEARD), CAPS, DECODER);
  pc::MOUSE_ATTACHED = term_kinds::MOUSE_REPORTING;
  if (term_kinds::WORTH_ASKING()) {
    PENDING += term_kinds::QUESTIONS;
    AWAITING_ANSWERS = DECODER.AWAITING_ANSWERS = true;
    ANSWERS_DUE_MS = NOW_MS() + term_kinds::ANSWER_LIMIT_MS();
    term_raw_signals::AWAIT_ANSWERS_UNTIL(ANSWERS_DUE_MS);
  } else {
    PENDING += term_kinds::START_BYTES;
    MODES_PENDING = true;
  }
  PREPARE_RESTORE();
  pc::FRONT_END =
      pc::FRONT{pc::LIVE_POLL, pc::LIVE_WAIT, UPDATE, READ_INPUT, HAND_ON, NOW_MS, TONE, NO_TEXT, CLOSE};
  return true;
}

}   // namespace terminal
