/*
 * Plays a session of keys on a program behind a pseudo-terminal and holds each screen against a
 * snapshot of the same session on the scripted console. START forks the command onto the terminal,
 * and SEND types into its master side. Output comes in through DRAIN, which appends it to OUT,
 * feeds it to the emulator and sends back the emulator's answers; AWAIT repeats DRAIN until a
 * condition holds, so a screen changes only while something waits. RUN_STEPS joins these with the
 * snapshots from EXPECTED, which must be made first. STOP comes before CLOSE, after which the same
 * TERMINAL can be started again.
 */
#include "tests/support/user_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/pay.h"
#include "console/pc.h"
#include "console/sequences/term_glyphs.h"
#include "tests/key_script.h"

namespace user_terminal {

namespace vt = vterm_screen;

// ---- Small process helpers -----------------------------------------------------

bool ALIVE(pid_t PID) {
  // END_PROCESS leans on this test too: kill with 0 or -1 would signal a whole group, or every
  // process it may reach.
  if (PID <= 0) return false;
  std::ifstream F("/proc/" + std::to_string(PID) + "/stat");
  std::string STAT;
  if (!std::getline(F, STAT)) return false;
  // The process name stands in parentheses and may itself hold spaces or a ')', so the last ')' is
  // the one that ends it. In "42 (a) b) S 1" the state letter S is two places after it; Z marks a
  // process that ended but is not reaped.
  const size_t NAME_END = STAT.rfind(')');
  return NAME_END != std::string::npos && NAME_END + 2 < STAT.size() && STAT[NAME_END + 2] != 'Z';
}

int WAIT_CHILD(pid_t PID, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  int STATUS = 0;
  for (;;) {
    const pid_t R = waitpid(PID, &STATUS, WNOHANG);
    if (R == PID) return STATUS;
    // waitpid gives 0 while the child runs and a negative value when there is no such child, which
    // ends the wait at once. A real wait status is not negative, so -1 cannot be taken for one.
    if (R < 0 || NOW_MS() >= END) return -1;
    usleep(5000);
  }
}

void END_PROCESS(pid_t PID, int MS) {
  // There is no waitpid here, since that works only on our own children; /proc is asked instead,
  // every 10 ms.
  if (!ALIVE(PID)) return;
  kill(PID, SIGTERM);
  const uint64_t UNTIL = NOW_MS() + uint64_t(MS);
  while (ALIVE(PID) && NOW_MS() < UNTIL) usleep(10000);
  if (ALIVE(PID)) kill(PID, SIGKILL);
}

void EXEC(const std::vector<std::string>& ARGS) {
  std::vector<char*> ARGV;
  // execvp takes pointers to non-const characters but does not change them. ARGS must outlive the
  // call and hold at least the program's name.
  for (const std::string& A : ARGS) ARGV.push_back(const_cast<char*>(A.c_str()));
  ARGV.push_back(nullptr);
  execvp(ARGV[0], ARGV.data());
  // Reached only when execvp failed. _exit skips the exit handlers and the flushing of stdio
  // buffers, which the forked child has as copies of the test process's own.
  _exit(127);
}

std::string RUN_COMMAND(const std::vector<std::string>& ARGS, const std::vector<std::string>& ENV) {
  int P[2];
  if (pipe(P) != 0) return "";
  const pid_t PID = fork();
  if (PID == 0) {
    const int NUL = open("/dev/null", O_RDWR);
    dup2(NUL, 0);
    dup2(P[1], 1);
    dup2(NUL, 2);
    close(P[0]);
    // putenv keeps the pointer rather than a copy; ENV's strings stay alive until the exec
    // replaces the process.
    for (const std::string& E : ENV) putenv(const_cast<char*>(E.c_str()));
    EXEC(ARGS);
  }
  // The parent's copy of the write end has to go, or read would never see the end of the output.
  // After a failed fork this makes the loop end at once with OUT empty.
  close(P[1]);
  std::string OUT;
  const uint64_t END = NOW_MS() + 5000;
  for (;;) {
    pollfd FD{P[0], POLLIN, 0};
    const uint64_t NOW = NOW_MS();
    if (NOW >= END) break;
    // Each poll gets only what remains of the five seconds, so output that trickles in cannot
    // stretch the limit.
    if (poll(&FD, 1, int(END - NOW)) <= 0) break;
    char BUF[512];
    const ssize_t N = read(P[0], BUF, sizeof BUF);
    if (N <= 0) break;
    OUT.append(BUF, size_t(N));
  }
  close(P[0]);
  // The output may end, or its time run out, before the process does; it gets up to five seconds
  // more. One that is still there is killed and reaped, and its partial output dropped.
  if (PID > 0 && WAIT_CHILD(PID, 5000) == -1) {
    kill(PID, SIGKILL);
    waitpid(PID, nullptr, 0);
    return "";
  }
  return OUT;
}

void WRITE_FILE(const std::string& PATH, const std::string& TEXT) {
  std::ofstream F(PATH);
  F << TEXT;
}

std::string READ_FILE(const std::string& PATH) {
  std::ifstream F(PATH);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

// ---- The user's terminal ------------------------------------------------------

TERMINAL::~TERMINAL() {
  const char* DUMP = std::getenv("MUX_DUMP");
  // Only what came since the last CLOSE is written, as CLOSE empties OUT.
  if (DUMP && NAME) WRITE_FILE(std::string(DUMP) + "." + NAME, OUT);
  if (MASTER >= 0) close(MASTER);
}

bool START(TERMINAL& T, const std::vector<std::string>& ARGS, const std::vector<std::string>& ENV) {
  winsize W{};
  W.ws_row = ROWS;
  W.ws_col = COLS;
  int SLAVE = -1;
  // From here T owns the master side: when the fork fails it stays open until CLOSE or the
  // destructor.
  if (openpty(&T.MASTER, &SLAVE, nullptr, nullptr, &W) != 0) return false;
  T.CHILD = fork();
  if (T.CHILD == 0) {
    pty_harness::TAKE_TERMINAL(T.MASTER, SLAVE);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    for (const char* V : {"LC_ALL", "LC_CTYPE", "TMUX", "TMUX_PANE", "TMUX_TMPDIR", "STY", "WINDOW",
                          "SCREENRC", "COLORTERM", "SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "DISPLAY"})
      unsetenv(V);
    // Set last, so that ENV can override TERM and LANG or bring back a variable removed above.
    for (const std::string& E : ENV) putenv(const_cast<char*>(E.c_str()));
    EXEC(ARGS);
  }
  // With the parent's copy closed, the master side sees a hang-up once the last process on the
  // terminal has let go of it.
  close(SLAVE);
  return T.CHILD > 0;
}

void STOP(TERMINAL& T, int MS) {
  if (T.CHILD <= 0) return;
  if (WAIT_CHILD(T.CHILD, MS) == -1) {
    // TAKE_TERMINAL gave the child a session of its own, so its process id is also its group's,
    // and the negative number reaches what it started in that group. The second kill covers a
    // child that had not got that far yet.
    kill(-T.CHILD, SIGKILL);
    kill(T.CHILD, SIGKILL);
    waitpid(T.CHILD, nullptr, 0);
  }
  // A second STOP then does nothing, and cannot signal a process that was given the same id later.
  T.CHILD = -1;
}

void CLOSE(TERMINAL& T) {
  if (T.MASTER >= 0) close(T.MASTER);
  // Keeps the destructor from closing the descriptor again, when its number may belong to another
  // file.
  T.MASTER = -1;
  T.OUT.clear();
  T.VT = vt::TERMINAL(COLS, ROWS);
  // REPLIED counts bytes in the old emulator's answers; the new one starts with none, so both are
  // reset together.
  T.REPLIED = 0;
}

std::vector<std::string> PANE_COMMAND(const std::string& TERM, const std::vector<std::string>& REMOVED,
                                      const std::vector<std::string>& ADDED, const std::string& PID_FILE) {
  std::vector<std::string> C = {"env"};
  for (const std::string& V : REMOVED) {
    C.push_back("-u");
    C.push_back(V);
  }
  C.push_back("TERM=" + TERM);
  for (const std::string& V : ADDED) C.push_back(V);
  // sh -c takes the arguments after the script as $0 and $1: the program and PID_FILE, so their
  // paths need no quoting in the script. The last command is an exec, so the id written to
  // PID_FILE stays valid: the sleep takes over the shell's process.
  const std::string RUN = "\"$0\"; echo \"[pay ended: $?]\"; exec sleep 120";
  for (const std::string& A :
       {std::string("sh"), std::string("-c"), PID_FILE.empty() ? RUN : "echo $$ > \"$1\"; " + RUN})
    C.push_back(A);
  C.push_back(pty_harness::BINARY());
  if (!PID_FILE.empty()) C.push_back(PID_FILE);
  return C;
}

bool DRAIN(TERMINAL& T, int MS) {
  const std::string CAME = pty_harness::READ_SOME(T.MASTER, MS);
  if (CAME.empty()) return false;
  T.OUT += CAME;
  vt::FEED(T.VT, CAME);
  const std::string& R = vt::REPLIES(T.VT);
  // REPLIES holds the answers since the emulator was made, so only the part past REPLIED is new:
  // with 10 bytes sent back and 16 there, the last 6 go out.
  if (T.ANSWERS && R.size() > T.REPLIED) {
    if (write(T.MASTER, R.data() + T.REPLIED, R.size() - T.REPLIED) < 0) {}
    T.REPLIED = R.size();
  }
  return true;
}

void SEND(TERMINAL& T, const std::string& BYTES) {
  // A short write counts as a failure as well, since the rest of the keys would be lost. Empty
  // BYTES, as in a session's first step, pass.
  if (write(T.MASTER, BYTES.data(), BYTES.size()) != ssize_t(BYTES.size()))
    ADD_FAILURE() << "write to the terminal failed";
}

bool AWAIT(TERMINAL& T, size_t SINCE, const std::function<bool()>& DONE, const std::function<bool()>& READY,
           int TIMEOUT_MS) {
  const uint64_t END = NOW_MS() + uint64_t(TIMEOUT_MS < 0 ? T.KEY_MS : TIMEOUT_MS);
  uint64_t LAST = NOW_MS();
  for (;;) {
    // Asked before the clock, so a screen completed by the last output read still counts when the
    // time is just up.
    if (DONE()) return true;
    const uint64_t NOW = NOW_MS();
    if (NOW >= END) return false;
    // Quiet counts only once something came after SINCE, so a slow start is not taken for a
    // finished screen. With QUIET_MS 1000 and the last output at 400 ms, the wait ends at about
    // 1400 ms, unless READY does not hold yet.
    if (T.QUIET_MS > 0 && T.OUT.size() > SINCE && NOW >= LAST + uint64_t(T.QUIET_MS) && (!READY || READY()))
      return false;
    if (DRAIN(T, 20)) LAST = NOW_MS();
  }
}

bool SHOWS(const TERMINAL& T, const std::string& TEXT) { return vt::FIND_ROW(T.VT, TEXT) >= 0; }

std::string SHOWN(const TERMINAL& T) {
  std::string S;
  for (int R = 0; R < ROWS; ++R) {
    char N[8];
    std::snprintf(N, sizeof N, "%2d |", R + 1);
    S += N + vt::ROW_TEXT(T.VT, R) + "|\n";
  }
  return S;
}

// ---- Comparing with the scripted console ---------------------------------------

namespace {

std::string GLYPH(uint8_t CODE) {
  char BUF[4];
  return std::string(BUF, size_t(term_glyphs::UTF8(term_glyphs::UNICODE_OF(CODE), BUF)));
}

// A PC colour (0-15) as the ANSI palette index it is sent as.
int ANSI(int PC) {
  // The PC has blue in bit 0 and red in bit 2, ANSI the other way round; bit 3 is brightness in
  // both. PC blue 1 becomes 4, bright blue 9 becomes 12.
  static const int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ORDER[PC & 7] + (PC & 8 ? 8 : 0);
}

// A PC colour as the terminal shows it: the ANSI palette index it is sent
// as, or where the terminal leaves them to its defaults, light grey text
// and the black background as the default colours.
bool SAME_COLOUR(const TERMINAL& T, int PC, int SHOWN, bool FOREGROUND) {
  // The emulator's cells give -1 for a default colour; only PC colour 7 as text and 0 as
  // background may come that way.
  return SHOWN == ANSI(PC) || (T.GREY_ON_BLACK_AS_DEFAULT && SHOWN == -1 && PC == (FOREGROUND ? 7 : 0));
}

bool IS_BLANK(uint8_t CODE) { return CODE == 0 || CODE == ' ' || CODE == 255; }

std::string DESCRIBE(const vt::CELL& K) {
  std::string D = "\"" + K.GLYPH + "\" fg " + std::to_string(K.FG) + " bg " + std::to_string(K.BG);
  if (K.BOLD) D += " bold";
  if (K.BLINK) D += " blink";
  if (K.UL) D += " underline";
  if (K.REV) D += " reverse";
  return D;
}

// The taller cursor (three scan lines or more) is a block, else an underline.
int SHAPE_OF(const script::SCREEN& SHOT) {
  return SHOT.CURSOR_END - SHOT.CURSOR_START >= 2 ? vt::BLOCK : vt::UNDERLINE;
}

const char* SHAPE_NAME(int SHAPE) {
  return SHAPE == vt::BLOCK ? "block" : SHAPE == vt::UNDERLINE ? "underline" : "bar";
}

// Finds TEXT on the user's terminal, cell by cell: its row and column, or -1.
std::pair<int, int> FIND_CELLS(const TERMINAL& T, const std::string& TEXT) {
  // One byte is compared with one cell, so TEXT must be plain ASCII, and text that wraps onto the
  // next row is not found.
  for (int R = 0; R < ROWS; ++R)
    for (int C = 0; C + int(TEXT.size()) <= COLS; ++C) {
      size_t I = 0;
      while (I < TEXT.size() && vt::AT(T.VT, R, C + int(I)).GLYPH == std::string(1, TEXT[I])) ++I;
      if (I == TEXT.size()) return {R, C};
    }
  return {-1, -1};
}

void PROGRAM() { PAY::MAIN(); }

}   // namespace

// Each cell's glyph; its background; on a cell with a visible glyph its
// foreground and rendition (a blank shows no foreground). A glyph in its
// own background colour (the black shadow blocks) shows only the
// background, so it may come as a blank; so may a blinking one where blink
// is shown by hiding.
std::string DIFFERENCES(const TERMINAL& T, const script::SCREEN& SHOT) {
  std::string D;
  int COLOUR_FAULTS = 0;
  for (int ROW = 0; ROW < ROWS; ++ROW) {
    std::string WANT, GOT;
    for (int COL = 0; COL < COLS; ++COL) {
      // The snapshot counts rows and columns from 1, the emulator from 0.
      const uint8_t CODE = SHOT.CODE(COL + 1, ROW + 1), A = SHOT.ATTRIBUTE(COL + 1, ROW + 1);
      const vt::CELL K = vt::AT(T.VT, ROW, COL);
      // The attribute byte has the foreground in bits 0 to 3, the background in bits 4 to 6 and
      // blink in bit 7: 9Eh is foreground 14 on background 1, blinking.
      const int FG = A & 15, BG = (A >> 4) & 7;
      const bool BLINKS = A & 0x80;
      const bool BLANK = IS_BLANK(CODE) || ((FG == BG || (BLINKS && T.BLINK_BY_HIDING)) && K.GLYPH == " ");
      WANT += BLANK ? " " : GLYPH(CODE);
      GOT += K.GLYPH;
      bool OK = SAME_COLOUR(T, BG, K.BG, false) && !K.UL && !K.REV;
      if (T.BLINK_BY_HIDING) OK = OK && !K.BLINK;
      if (!BLANK) {
        // Foreground 14 is wanted here as palette index 3 (PC colour 6) with bold, and otherwise
        // as index 11 without bold.
        if (T.BRIGHT_BY_BOLD)
          OK = OK && SAME_COLOUR(T, FG & 7, K.FG, true) && K.BOLD == bool(FG & 8);
        else
          OK = OK && SAME_COLOUR(T, FG, K.FG, true) && !K.BOLD;
        if (!T.BLINK_BY_HIDING) OK = OK && K.BLINK == BLINKS;
      }
      // Only the first six cells are described, but the count goes on for the total below. Wrong
      // glyphs are told row by row instead.
      if (!OK && ++COLOUR_FAULTS <= 6) {
        char WHERE[96];
        std::snprintf(WHERE, sizeof WHERE, "row %d col %d, attribute %02Xh: wanted fg %d bg %d%s, shown ",
                      ROW + 1, COL + 1, A, BLANK ? -2 : ANSI(FG), ANSI(BG), BLANK ? " (any fg)" : "");
        D += WHERE + DESCRIBE(K) + "\n";
      }
    }
    if (GOT != WANT)
      D += "row " + std::to_string(ROW + 1) + ":\n  shown  \"" + GOT + "\"\n  wanted \"" + WANT + "\"\n";
  }
  if (COLOUR_FAULTS > 6) D += std::to_string(COLOUR_FAULTS) + " cells in the wrong colours in all\n";
  const vt::CURSOR CUR = vt::GET_CURSOR(T.VT);
  // The place is compared only when the cursor shows on both sides; its shape is left to
  // CHECK::CURSOR_SHAPE.
  if (CUR.VISIBLE != !SHOT.CURSOR_HIDDEN())
    D += std::string("cursor ") + (CUR.VISIBLE ? "shown" : "hidden") + ", wanted " +
         (SHOT.CURSOR_HIDDEN() ? "hidden" : "shown") + "\n";
  else if (CUR.VISIBLE && (CUR.ROW != SHOT.CURSOR_ROW - 1 || CUR.COL != SHOT.CURSOR_COL - 1))
    D += "cursor at row " + std::to_string(CUR.ROW + 1) + " col " + std::to_string(CUR.COL + 1) +
         ", wanted row " + std::to_string(SHOT.CURSOR_ROW) + " col " + std::to_string(SHOT.CURSOR_COL) + "\n";
  return D;
}

// ---- Sessions ------------------------------------------------------------------

const std::vector<STEP> EVERY_SCREEN = {
    {"splash", "", "", "Tamberlyn Software"},
    {"title", "x", "x"},
    {"period", "x", "x"},
    {"rate", "1\r", "1\r"},
    {"hours", "10\r", "10\r"},
    {"pause", "45\r", "45\r"},
    {"report", " ", " "},
    {"continue", " ", " "},
};

// The field goes from 12 to 1 (Left, Del), 31 (3 inserted at Home), 3 (BackSpace at the end) and 4
// (overwritten). Home comes in both its CSI and SS3 forms. Esc and d are separate literals because
// d is a hex digit: joined, "\x1bd" would be read as a single escape.
const std::vector<STEP> EDITING_KEYS = {
    {"splash", "", "", "Tamberlyn Software", CHECK::NOTHING},
    {"title", "x", "x", "For the working stiff", CHECK::NOTHING},
    {"period question", "x", "x"},
    {"12 typed", "12", "12"},
    {"Left", "~L", "\x1b[D"},
    {"Del", "~D", "\x1b[3~"},
    {"Home", "~H", "\x1b[H"},
    {"Ins: insert mode", "~I", "\x1b[2~"},
    {"3 inserted", "3", "3"},
    {"End", "~E", "\x1bOF"},
    {"BackSpace", "\b", "\x7f"},
    {"Ins: overwrite mode", "~I", "\x1b[2~"},
    {"Home as SS3 H", "~H", "\x1bOH"},
    {"4 over the 3", "4", "4"},
    {"Alt-D clears", "~A",
     "\x1b"
     "d"},
    {"45 typed", "45", "45"},
    {"Esc: the question again, empty", "\x1b", "\x1b"},
    {"-1 refused with a beep", "-1\r", "-1\r", "Error value must be", CHECK::SCREEN, true},
    {"Esc puts the value back", "\x1b", "\x1b"},
    {"rate question", "~A1\r",
     "\x1b"
     "d1\r"},
    {"7.5 typed", "7.5", "7.5"},
    {"Esc: on to the hours, the rate left 0", "\x1b", "\x1b"},
    {"pause", "45\r", "45\r"},
    {"report", " ", " "},
    {"continue prompt", " ", " "},
    {"Esc keeps the Y: a new pass", "\x1b", "\x1b"},
};

const std::vector<STEP> INSERT_CURSOR = {
    {"splash", "", "", "Tamberlyn Software", CHECK::CURSOR_SHAPE},
    {"title", "x", "x", "For the working stiff", CHECK::CURSOR_SHAPE},
    {"period", "x", "x", "1 Week or 2 Weeks?", CHECK::CURSOR_SHAPE},
    {"ins", "~I", "\x1b[2~", nullptr, CHECK::CURSOR_SHAPE},
    {"ins again", "~I", "\x1b[2~", nullptr, CHECK::CURSOR_SHAPE},
    {"ins once more", "~I", "\x1b[2~", nullptr, CHECK::CURSOR_SHAPE},
};

// Keys and snapshots are queued in turn, so each snapshot falls after its step's keys, and RUN
// then plays the whole queue. Labels must differ within a session, as SHOT_OF finds a screen by
// its label.
script::RESULT EXPECTED(const std::vector<STEP>& STEPS, bool MOUSE) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET(MOUSE);
  for (const STEP& S : STEPS) {
    key_script::QUEUE(S.KEYS);
    script::SNAPSHOT(S.LABEL);
  }
  return script::RUN(PROGRAM);
}

const script::SCREEN* SHOT_OF(const script::RESULT& WANT, const STEP& STEP) {
  const script::SCREEN* SHOT = WANT.SHOT(STEP.LABEL);
  if (!SHOT) ADD_FAILURE() << "no scripted screen for " << STEP.LABEL;
  return SHOT;
}

bool RUN_STEPS(TERMINAL& T, const std::vector<STEP>& STEPS, const script::RESULT& WANT, bool GO_ON) {
  bool ALL = true;
  for (const STEP& STEP : STEPS) {
    SCOPED_TRACE(STEP.LABEL);
    const script::SCREEN* SHOT = SHOT_OF(WANT, STEP);
    if (!SHOT) return false;
    // Both are taken before the keys go out, so that only output and bells read afterwards count
    // for this step.
    const size_t SINCE = T.OUT.size();
    const int BELLS = vt::BELLS(T.VT);
    SEND(T, STEP.TYPED);
    const auto UP = [&] { return !STEP.SHOWS || SHOWS(T, STEP.SHOWS); };
    const auto CURSOR_AS_SHOT = [&] {
      const vt::CURSOR CUR = vt::GET_CURSOR(T.VT);
      return CUR.VISIBLE == !SHOT->CURSOR_HIDDEN() && (!CUR.VISIBLE || CUR.SHAPE == SHAPE_OF(*SHOT));
    };
    // The text in SHOWS is looked for first; a step without one depends on the comparison alone.
    const auto SAME = [&] {
      switch (STEP.WHAT) {
        case CHECK::SCREEN: return UP() && DIFFERENCES(T, *SHOT).empty();
        case CHECK::CURSOR_SHAPE: return UP() && CURSOR_AS_SHOT();
        case CHECK::NOTHING: break;
      }
      return UP();
    };
    // The first screen waits for everything to start.
    const bool CAME = AWAIT(T, SINCE, SAME, UP, &STEP == &STEPS.front() ? T.START_MS : T.KEY_MS);
    // A missing bell fails the test but does not end the session or change the result returned,
    // which tells only of screens.
    if (STEP.BELL) {
      EXPECT_GT(vt::BELLS(T.VT), BELLS) << "no bell reached the user's terminal";
    }
    if (CAME) continue;
    ALL = false;
    // SHOWS is not null here: without a text, such a step would have been done at once.
    if (STEP.WHAT == CHECK::NOTHING) {
      ADD_FAILURE() << "\"" << STEP.SHOWS << "\" never shows:\n" << SHOWN(T);
    } else if (STEP.WHAT == CHECK::SCREEN) {
      ADD_FAILURE() << "the screen differs from the scripted console's:\n"
                    << DIFFERENCES(T, *SHOT) << "the user's terminal shows:\n"
                    << SHOWN(T);
    } else {
      const vt::CURSOR CUR = vt::GET_CURSOR(T.VT);
      EXPECT_EQ(CUR.VISIBLE, !SHOT->CURSOR_HIDDEN()) << "the cursor's visibility on the user's terminal";
      // Compared as strings, so that the letters count and not the pointers, and a failure names
      // the shapes.
      EXPECT_EQ(SHAPE_NAME(CUR.SHAPE), std::string(SHAPE_NAME(SHAPE_OF(*SHOT))))
          << "the cursor's shape on the user's terminal (scan lines " << int(SHOT->CURSOR_START) << " to "
          << int(SHOT->CURSOR_END) << ")";
    }
    if (!GO_ON) return false;
  }
  return ALL;
}

void EXPECT_ENDS_AND_PUT_BACK(TERMINAL& T) {
  // The line comes from the shell in PANE_COMMAND, so the program must have been started through
  // that command; 255 is the exit code expected after Ctrl-C.
  const std::string ENDED = "[pay ended: 255]";
  const size_t SINCE = T.OUT.size();
  SEND(T, "\x03");
  ASSERT_TRUE(AWAIT(T, SINCE, [&] { return FIND_CELLS(T, ENDED).first >= 0; }))
      << "the program did not end at Ctrl-C:\n"
      << SHOWN(T);
  const uint64_t END = NOW_MS() + 300;   // whatever else comes with it
  while (NOW_MS() < END) DRAIN(T, 20);
  // Looked for again, since the output read meanwhile may have moved the line.
  const auto [ROW, COL] = FIND_CELLS(T, ENDED);
  ASSERT_GE(ROW, 0) << SHOWN(T);
  // The shell's echo sets no colours itself, so these cells show the rendition the program left
  // behind. One bad cell is enough to report.
  for (int I = 0; I < int(ENDED.size()); ++I) {
    const vt::CELL K = vt::AT(T.VT, ROW, COL + I);
    if (K.FG != -1 || K.BG != -1 || K.BOLD || K.BLINK || K.UL || K.REV) {
      ADD_FAILURE() << "the line after the program's end is not in the default rendition: " << DESCRIBE(K);
      break;
    }
  }
  const vt::CURSOR CUR = vt::GET_CURSOR(T.VT);
  EXPECT_TRUE(CUR.VISIBLE) << "the cursor is left hidden";
  EXPECT_EQ(SHAPE_NAME(CUR.SHAPE), std::string("block"))
      << "the cursor is left in another shape than the terminal's own";
  EXPECT_EQ(vt::MOUSE_MODE(T.VT), vt::MOUSE_NONE) << "mouse reporting is left on";
}

}   // namespace user_terminal
