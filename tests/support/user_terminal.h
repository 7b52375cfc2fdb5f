// The user's terminal for the end-to-end tests that run the real program
// behind something else (a multiplexer, mosh, wine's console) or in another
// emulator: an 80 x 25 pseudo-terminal (TERM=xterm-256color, UTF-8) with a
// client or the program on it, whose output an emulator reads, and a
// session of steps played on it, each screen compared with the scripted
// console's screens of the same session: the glyph and the colours of
// every cell, the cursor and its shape, and the terminal as it is left at
// the end.
//
// The emulator is libvterm (tests/support/vterm_screen.h); its answers to
// queries go back as a terminal's would, unless the terminal is one that
// answers nothing.
//
// MUX_DUMP=PREFIX in the environment keeps what each user's terminal was
// sent in PREFIX.NAME, for looking into a failure.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "console/script/script.h"
#include "tests/support/pty_harness.h"
#include "tests/support/vterm_screen.h"

namespace user_terminal {

using pty_harness::NOW_MS;

constexpr int COLS = 80, ROWS = 25;

// A key that changes nothing waits this long for the screen to come; the
// program and what it runs behind answer a key within milliseconds.
constexpr int KEY_TIMEOUT_MS = 10000;
// The program and what it runs behind start within this, however loaded the machine.
constexpr int START_TIMEOUT_MS = 20000;
// Once output came, this much quiet means the screen is as it will stay.
constexpr int QUIET_MS = 1000;

// ---- Small process helpers -----------------------------------------------------

// A process that has not ended yet (one that ended but is not yet reaped by
// its parent counts as ended).
bool ALIVE(pid_t PID);

// Waits up to MS for a child to end; its wait status, or -1.
int WAIT_CHILD(pid_t PID, int MS);

// Ends a process that is not our child: asked first, then killed; waits up
// to MS in all for it to go.
void END_PROCESS(pid_t PID, int MS);

// Runs ARGS in place of this process (the program looked for on PATH);
// exit code 127 when it cannot be run.
[[noreturn]] void EXEC(const std::vector<std::string>& ARGS);

// Runs ARGS (with the extra environment) to its end, standard input and error
// on /dev/null; its standard output, or "" when it fails or hangs (it is then
// killed).
std::string RUN_COMMAND(const std::vector<std::string>& ARGS, const std::vector<std::string>& ENV);

void WRITE_FILE(const std::string& PATH, const std::string& TEXT);
std::string READ_FILE(const std::string& PATH);

// ---- The user's terminal ------------------------------------------------------

struct TERMINAL {
  const char* NAME = nullptr;   // for MUX_DUMP
  // How the PC's colours reach it: a bright foreground as bold and the
  // base colour (the program's TERM has 8 colours); light grey text and a
  // black background as the terminal's default colours (wine's console
  // leaves those to the terminal); blinking text not as the blink
  // attribute but shown and hidden in turn (wine's console), so that a
  // blinking cell may show its glyph or a blank.
  bool BRIGHT_BY_BOLD = false;
  bool GREY_ON_BLACK_AS_DEFAULT = false;
  bool BLINK_BY_HIDING = false;
  // How long what runs on it may take: to show the first screen, and to
  // answer a key. After QUIET_MS without output (0: never) a screen is as
  // it will stay, and a wait for another one ends.
  int START_MS = START_TIMEOUT_MS;
  int KEY_MS = KEY_TIMEOUT_MS;
  int QUIET_MS = user_terminal::QUIET_MS;
  int MASTER = -1;
  pid_t CHILD = -1;   // what runs on the terminal, our child
  std::string OUT;    // everything it sent to the terminal
  vterm_screen::TERMINAL VT{COLS, ROWS};
  bool ANSWERS = true;   // libvterm's answers to queries go back
  size_t REPLIED = 0;    // the answers sent back so far

  TERMINAL() = default;
  TERMINAL(const TERMINAL&) = delete;
  TERMINAL& operator=(const TERMINAL&) = delete;
  ~TERMINAL();
};

// Starts ARGS on a new 80 x 25 terminal, in a session of its own, with
// TERM=xterm-256color, a UTF-8 locale, none of the variables a multiplexer,
// ssh, an X display or a terminal of its own sets, and the extra
// environment; false when that fails.
bool START(TERMINAL& T, const std::vector<std::string>& ARGS, const std::vector<std::string>& ENV);

// Ends what runs on the terminal: it has MS to end by itself, then its
// process group is killed.
void STOP(TERMINAL& T, int MS);

// After STOP: the terminal closed and its screen and output forgotten, its
// settings kept, for another START.
void CLOSE(TERMINAL& T);

// The program's command where it runs, with TERM, without the REMOVED
// variables and with the ADDED ones: the program, then a line telling its
// exit code in whatever rendition it left, then a bounded pause so that the
// screen stays to be read. With PID_FILE, the shell first writes its
// process id there, for the clean-up.
std::vector<std::string> PANE_COMMAND(const std::string& TERM, const std::vector<std::string>& REMOVED = {},
                                      const std::vector<std::string>& ADDED = {},
                                      const std::string& PID_FILE = "");

// Reads what came, for up to MS; false when nothing came. libvterm's
// answers to queries go back, as a terminal's would, where it answers.
bool DRAIN(TERMINAL& T, int MS);

void SEND(TERMINAL& T, const std::string& BYTES);

// Reads until DONE holds (true), or until output came after SINCE bytes and
// then the terminal's QUIET_MS passed without more, or TIMEOUT_MS passed
// (the terminal's KEY_MS when -1) (false). READY, when given, must hold as
// well before quiet counts as the end.
bool AWAIT(TERMINAL& T, size_t SINCE, const std::function<bool()>& DONE,
           const std::function<bool()>& READY = nullptr, int TIMEOUT_MS = -1);

bool SHOWS(const TERMINAL& T, const std::string& TEXT);

// The user's terminal as text, its rows numbered, for a failure's message.
std::string SHOWN(const TERMINAL& T);

// ---- Sessions ------------------------------------------------------------------

// One step: keys, then the screen they lead to. The keys are written twice:
// for the scripted console (key_script notation) and as what reaches the
// program's terminal or console (the bytes an xterm sends for them, or
// what else types them). SHOWS, when given, is a text the screen shows
// once it is up (the program may still be starting). What is compared: the
// whole screen and the cursor's place, only the cursor's visibility and
// shape, or nothing (the screen on the way to the ones a test is about:
// SHOWS is only waited for). BELL: the keys ring the bell of the user's
// terminal.
enum class CHECK { SCREEN, CURSOR_SHAPE, NOTHING };

struct STEP {
  const char* LABEL;
  const char* KEYS;
  const char* TYPED;
  const char* SHOWS = nullptr;
  CHECK WHAT = CHECK::SCREEN;
  bool BELL = false;
};

// The session of the README's screens, splash to the continue prompt. (The
// closing screens take ten seconds whatever is typed; the program puts the
// terminal back the same way at Ctrl-C as at its own end.)
extern const std::vector<STEP> EVERY_SCREEN;

// The editing keys of a number field, Esc in a field, after an error
// message and at the continue prompt, as a user's terminal sends them.
extern const std::vector<STEP> EDITING_KEYS;

// Ins toggles the taller cursor of insert mode: a block on the user's
// terminal, and overwrite mode's an underline.
extern const std::vector<STEP> INSERT_CURSOR;

// The snapshot after each step, from the same session of the program on
// the scripted console (with a mouse when MOUSE).
script::RESULT EXPECTED(const std::vector<STEP>& STEPS, bool MOUSE = false);

// The scripted console's screen after STEP; null, after a failure, when
// there is none.
const script::SCREEN* SHOT_OF(const script::RESULT& WANT, const STEP& STEP);

// What the user's terminal shows differently from the snapshot: "" when
// nothing.
std::string DIFFERENCES(const TERMINAL& T, const script::SCREEN& SHOT);

// Runs the steps, each step's keys once the screen before them is up, and
// compares every screen with the scripted console's. A screen that does not
// come ends the session when GO_ON is false (the keys after it would land
// elsewhere). Returns false when a screen differed.
bool RUN_STEPS(TERMINAL& T, const std::vector<STEP>& STEPS, const script::RESULT& WANT, bool GO_ON);

// Ctrl-C ends the program; the terminal is then as the program found it:
// the line after the program comes in the default rendition, the cursor
// shows in the terminal's own shape, and no mouse reporting is left on.
void EXPECT_ENDS_AND_PUT_BACK(TERMINAL& T);

}   // namespace user_terminal
