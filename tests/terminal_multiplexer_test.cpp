// The real program inside tmux and GNU screen. The test is the user's
// terminal: an 80 x 25 pseudo-terminal (TERM=xterm-256color, UTF-8) running
// the multiplexer's client, which runs the program in a pane or window of
// its own with the TERM of the case. Keys go in as an xterm sends them, and
// what the multiplexer draws on the outer terminal is read back through
// libvterm, an independent emulator, and compared with the scripted
// console's screens of the same session: the glyph and the colours of every
// cell, the cursor, its shape, and the terminal as it is left at the end.
//
// Each multiplexer runs hermetically: its own configuration file, socket
// and home in a fresh temporary folder, no user or system configuration,
// and it is ended, with everything in it, at the end of every test.
// PAY_E2E_BINARY in the environment runs another binary in place of the
// program; MUX_DUMP=PREFIX keeps what each multiplexer sent to the user's
// terminal in PREFIX.CASE, for looking into a failure.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/pay.h"
#include "console/pc.h"
#include "console/script/script.h"
#include "console/terminal/term_glyphs.h"
#include "tests/key_script.h"
#include "tests/pty_harness.h"
#include "tests/vterm_screen.h"

namespace {

namespace vt = vterm_screen;
using pty_harness::NOW_MS;

// ---- The cases -----------------------------------------------------------------

enum class MUX { TMUX, SCREEN };

struct CASE {
  const char* NAME;
  MUX KIND;
  const char* CONFIGURED;   // the pane's terminal as the configuration names it
  const char* TERM;         // the program's TERM: GNU screen turns "screen" into screen.$TERM where that exists
  bool BRIGHT_BY_BOLD;      // that TERM has 8 colours: a bright foreground is bold and the base colour
};

const CASE CASES[] = {
    {"TmuxWithTmux256color", MUX::TMUX, "tmux-256color", "tmux-256color", false},
    {"TmuxWithScreen256color", MUX::TMUX, "screen-256color", "screen-256color", false},
    {"TmuxWithXterm256color", MUX::TMUX, "xterm-256color", "xterm-256color", false},
    {"ScreenWithItsOwnTerm", MUX::SCREEN, "screen", "screen.xterm-256color", false},
    {"ScreenWithScreen", MUX::SCREEN, "screen", "screen", true},
    {"ScreenWithXterm256color", MUX::SCREEN, "xterm-256color", "xterm-256color", false},
};

void PrintTo(const CASE& C, std::ostream* OS) { *OS << C.NAME; }

// A key that changes nothing waits this long for the multiplexer's output;
// the program and the multiplexers answer a key within milliseconds.
constexpr int KEY_TIMEOUT_MS = 10000;
// The multiplexer and the program start within this, however loaded the machine.
constexpr int START_TIMEOUT_MS = 20000;
// Once output came, this much quiet means the screen is as it will stay.
constexpr int QUIET_MS = 1000;

// ---- Small process helpers -----------------------------------------------------

// A process that has not ended yet (one that ended but is not yet reaped by
// its parent counts as ended).
bool ALIVE(pid_t PID) {
  if (PID <= 0) return false;
  std::ifstream F("/proc/" + std::to_string(PID) + "/stat");
  std::string STAT;
  if (!std::getline(F, STAT)) return false;
  const size_t NAME_END = STAT.rfind(')');
  return NAME_END != std::string::npos && NAME_END + 2 < STAT.size() && STAT[NAME_END + 2] != 'Z';
}

// Waits up to MS for a child to end; its wait status, or -1.
int WAIT_CHILD(pid_t PID, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  int STATUS = 0;
  for (;;) {
    const pid_t R = waitpid(PID, &STATUS, WNOHANG);
    if (R == PID) return STATUS;
    if (R < 0 || NOW_MS() >= END) return -1;
    usleep(5000);
  }
}

// Runs ARGS (with the extra environment) to its end, standard input and error
// on /dev/null; its standard output, or "" when it fails or hangs (it is then
// killed).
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
    for (const std::string& E : ENV) putenv(const_cast<char*>(E.c_str()));
    std::vector<char*> ARGV;
    for (const std::string& A : ARGS) ARGV.push_back(const_cast<char*>(A.c_str()));
    ARGV.push_back(nullptr);
    execvp(ARGV[0], ARGV.data());
    _exit(127);
  }
  close(P[1]);
  std::string OUT;
  const uint64_t END = NOW_MS() + 5000;
  for (;;) {
    pollfd FD{P[0], POLLIN, 0};
    const uint64_t NOW = NOW_MS();
    if (NOW >= END) break;
    if (poll(&FD, 1, int(END - NOW)) <= 0) break;
    char BUF[512];
    const ssize_t N = read(P[0], BUF, sizeof BUF);
    if (N <= 0) break;
    OUT.append(BUF, size_t(N));
  }
  close(P[0]);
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

// ---- A multiplexer on the user's terminal --------------------------------------

struct SESSION {
  CASE C{};
  std::string FOLDER;       // the temporary folder: configuration, socket, home
  pid_t CLIENT = -1;        // the multiplexer's client, our child
  pid_t SERVER = -1;        // its server, once known
  int MASTER = -1;
  vt::TERMINAL T{80, 25};   // the user's terminal
  std::string OUT;          // everything the multiplexer sent to it
  size_t REPLIED = 0;       // the terminal's answers sent back so far

  SESSION() = default;
  SESSION(const SESSION&) = delete;
  SESSION& operator=(const SESSION&) = delete;
  ~SESSION() {
    const char* DUMP = std::getenv("MUX_DUMP");
    if (DUMP && C.NAME) WRITE_FILE(std::string(DUMP) + "." + C.NAME, OUT);
    END();
  }

  std::string SOCKET() const { return FOLDER + "/tmux.socket"; }
  std::string SCREENDIR() const { return FOLDER + "/screens"; }
  std::vector<std::string> ENV() const {
    return {"HOME=" + FOLDER, "SCREENDIR=" + SCREENDIR(), "SYSSCREENRC=/dev/null"};
  }

  // The server's process, for the clean-up: tmux tells it, GNU screen names
  // its socket after it.
  void FIND_SERVER() {
    if (SERVER > 0) return;
    if (C.KIND == MUX::TMUX) {
      const std::string P = RUN_COMMAND({"tmux", "-S", SOCKET(), "display-message", "-p", "#{pid}"}, ENV());
      SERVER = std::atoi(P.c_str());
    } else if (::DIR* D = opendir((SCREENDIR()).c_str())) {
      while (dirent* E = readdir(D))
        if (std::atoi(E->d_name) > 0) SERVER = std::atoi(E->d_name);
      closedir(D);
    }
    if (SERVER <= 1) SERVER = -1;
  }

  // Ends the server (with the program and everything else in it), the
  // client, and removes the folder. Runs at the end of every test, also
  // after a failure.
  void END() {
    if (FOLDER.empty()) return;
    FIND_SERVER();
    if (C.KIND == MUX::TMUX)
      RUN_COMMAND({"tmux", "-S", SOCKET(), "kill-server"}, ENV());
    else
      RUN_COMMAND({"screen", "-S", "pay", "-X", "quit"}, ENV());
    const uint64_t UNTIL = NOW_MS() + 3000;
    while (ALIVE(SERVER) && NOW_MS() < UNTIL) usleep(10000);
    if (ALIVE(SERVER)) kill(SERVER, SIGKILL);
    if (CLIENT > 0) {
      if (WAIT_CHILD(CLIENT, 3000) == -1) {
        kill(CLIENT, SIGKILL);
        waitpid(CLIENT, nullptr, 0);
      }
      CLIENT = -1;
    }
    if (MASTER >= 0) close(MASTER);
    MASTER = -1;
    std::error_code IGNORED;
    std::filesystem::remove_all(FOLDER, IGNORED);
    FOLDER.clear();
  }
};

// The program's command in the pane, with the case's TERM: the program, then
// a line telling its exit code in whatever rendition it left, then a pause
// so that the pane stays to be read. The pause is bounded, and the pane goes
// with the client anyway (see the configurations), so nothing outlives a
// test killed midway.
std::vector<std::string> PANE_COMMAND(const CASE& C) {
  return {"env", std::string("TERM=") + C.TERM, "sh", "-c", "\"$0\"; echo \"[pay ended: $?]\"; exec sleep 120",
          pty_harness::BINARY()};
}

bool INSTALLED(const CASE& C) {
  return !(C.KIND == MUX::TMUX ? RUN_COMMAND({"tmux", "-V"}, {}) : RUN_COMMAND({"screen", "-v"}, {})).empty();
}

// Starts the multiplexer on a new 80 x 25 terminal; false when that fails.
bool START(SESSION& S, const CASE& C) {
  S.C = C;
  char TEMPLATE[] = "/tmp/pay-mux-XXXXXX";
  if (!mkdtemp(TEMPLATE)) return false;
  S.FOLDER = TEMPLATE;
  std::vector<std::string> ARGS;
  if (C.KIND == MUX::TMUX) {
    WRITE_FILE(S.FOLDER + "/tmux.conf", std::string("set -g escape-time 10\n") +
                                            "set -g default-terminal " + C.CONFIGURED + "\n"
                                            "set -g status off\n"
                                            "set -g destroy-unattached on\n");
    ARGS = {"tmux", "-S", S.SOCKET(), "-f", S.FOLDER + "/tmux.conf", "new-session"};
  } else {
    mkdir(S.SCREENDIR().c_str(), 0700);
    WRITE_FILE(S.FOLDER + "/screenrc", std::string("startup_message off\n"
                                                   "deflogin off\n"
                                                   "vbell off\n"
                                                   "autodetach off\n"
                                                   "term ") +
                                           C.CONFIGURED + "\n");
    ARGS = {"screen", "-S", "pay", "-c", S.FOLDER + "/screenrc"};
  }
  for (const std::string& A : PANE_COMMAND(C)) ARGS.push_back(A);

  winsize W{};
  W.ws_row = 25;
  W.ws_col = 80;
  int SLAVE = -1;
  if (openpty(&S.MASTER, &SLAVE, nullptr, nullptr, &W) != 0) return false;
  const std::vector<std::string> ENV = S.ENV();
  S.CLIENT = fork();
  if (S.CLIENT == 0) {
    setsid();
    ioctl(SLAVE, TIOCSCTTY, 0);
    dup2(SLAVE, 0);
    dup2(SLAVE, 1);
    dup2(SLAVE, 2);
    close(S.MASTER);
    if (SLAVE > 2) close(SLAVE);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    for (const char* V : {"LC_ALL", "LC_CTYPE", "TMUX", "TMUX_TMPDIR", "STY", "SCREENRC", "COLORTERM"}) unsetenv(V);
    for (const std::string& E : ENV) putenv(const_cast<char*>(E.c_str()));
    std::vector<char*> ARGV;
    for (const std::string& A : ARGS) ARGV.push_back(const_cast<char*>(A.c_str()));
    ARGV.push_back(nullptr);
    execvp(ARGV[0], ARGV.data());
    _exit(127);
  }
  close(SLAVE);
  return S.CLIENT > 0;
}

// Reads what the multiplexer sent, for up to MS; false when nothing came.
// The terminal's answers to its queries go back, as a terminal's would.
bool DRAIN(SESSION& S, int MS) {
  pollfd P{S.MASTER, POLLIN, 0};
  if (poll(&P, 1, MS) <= 0) return false;
  char BUF[16384];
  const ssize_t N = read(S.MASTER, BUF, sizeof BUF);
  if (N <= 0) {
    usleep(uint32_t(MS) * 1000);   // hung up: do not spin
    return false;
  }
  S.OUT.append(BUF, size_t(N));
  vt::FEED(S.T, std::string(BUF, size_t(N)));
  const std::string& R = vt::REPLIES(S.T);
  if (R.size() > S.REPLIED) {
    if (write(S.MASTER, R.data() + S.REPLIED, R.size() - S.REPLIED) < 0) {
    }
    S.REPLIED = R.size();
  }
  return true;
}

void SEND(SESSION& S, const std::string& BYTES) {
  if (write(S.MASTER, BYTES.data(), BYTES.size()) != ssize_t(BYTES.size())) ADD_FAILURE() << "write to the terminal failed";
}

// Reads until DONE holds (true), or until output came after SINCE bytes and
// then QUIET_MS passed without more, or TIMEOUT_MS passed (false). READY,
// when given, must hold as well before quiet counts as the end.
bool AWAIT(SESSION& S, size_t SINCE, const std::function<bool()>& DONE,
           const std::function<bool()>& READY = nullptr, int TIMEOUT_MS = KEY_TIMEOUT_MS) {
  const uint64_t END = NOW_MS() + uint64_t(TIMEOUT_MS);
  uint64_t LAST = NOW_MS();
  for (;;) {
    if (DONE()) return true;
    const uint64_t NOW = NOW_MS();
    if (NOW >= END) return false;
    if (S.OUT.size() > SINCE && NOW >= LAST + QUIET_MS && (!READY || READY())) return false;
    if (DRAIN(S, 20)) LAST = NOW_MS();
  }
}

bool SHOWS(const SESSION& S, const std::string& TEXT) { return vt::FIND_ROW(S.T, TEXT) >= 0; }

// The user's terminal as text, its rows numbered, for a failure's message.
std::string SHOWN(const SESSION& S) {
  std::string T;
  for (int R = 0; R < 25; ++R) {
    char N[8];
    std::snprintf(N, sizeof N, "%2d |", R + 1);
    T += N + vt::ROW_TEXT(S.T, R) + "|\n";
  }
  return T;
}

// ---- Comparing with the scripted console ---------------------------------------

std::string GLYPH(uint8_t CODE) {
  char BUF[4];
  return std::string(BUF, size_t(term_glyphs::UTF8(term_glyphs::UNICODE_OF(CODE), BUF)));
}

// A PC colour (0-15) as the ANSI palette index it is sent as.
int ANSI(int PC) {
  static const int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ORDER[PC & 7] + (PC & 8 ? 8 : 0);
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

// What the user's terminal shows differently from the snapshot: "" when
// nothing. Each cell's glyph; its background; on a cell with a visible glyph
// its foreground and rendition (a blank shows no foreground). A glyph in its
// own background colour (the black shadow blocks) shows only the background,
// so it may come as a blank.
std::string DIFFERENCES(const SESSION& S, const script::SCREEN& SHOT) {
  std::string D;
  int COLOUR_FAULTS = 0;
  for (int ROW = 0; ROW < 25; ++ROW) {
    std::string WANT, GOT;
    for (int COL = 0; COL < 80; ++COL) {
      const uint8_t CODE = SHOT.CODE(COL + 1, ROW + 1), A = SHOT.ATTRIBUTE(COL + 1, ROW + 1);
      const vt::CELL K = vt::AT(S.T, ROW, COL);
      const int FG = A & 15, BG = (A >> 4) & 7;
      const bool BLANK = IS_BLANK(CODE) || (FG == BG && K.GLYPH == " ");
      WANT += BLANK ? " " : GLYPH(CODE);
      GOT += K.GLYPH;
      bool OK = K.BG == ANSI(BG) && !K.UL && !K.REV;
      if (!BLANK) {
        const bool BRIGHT = FG & 8;
        if (S.C.BRIGHT_BY_BOLD)
          OK = OK && K.FG == ANSI(FG & 7) && K.BOLD == BRIGHT;
        else
          OK = OK && K.FG == ANSI(FG) && !K.BOLD;
        OK = OK && K.BLINK == bool(A & 0x80);
      }
      if (!OK && ++COLOUR_FAULTS <= 6) {
        char WHERE[96];
        std::snprintf(WHERE, sizeof WHERE, "row %d col %d, attribute %02Xh: wanted fg %d bg %d%s, shown ", ROW + 1,
                      COL + 1, A, BLANK ? -2 : ANSI(FG), ANSI(BG), BLANK ? " (any fg)" : "");
        D += WHERE + DESCRIBE(K) + "\n";
      }
    }
    if (GOT != WANT) D += "row " + std::to_string(ROW + 1) + ":\n  shown  \"" + GOT + "\"\n  wanted \"" + WANT + "\"\n";
  }
  if (COLOUR_FAULTS > 6) D += std::to_string(COLOUR_FAULTS) + " cells in the wrong colours in all\n";
  const vt::CURSOR CUR = vt::GET_CURSOR(S.T);
  if (CUR.VISIBLE != !SHOT.CURSOR_HIDDEN())
    D += std::string("cursor ") + (CUR.VISIBLE ? "shown" : "hidden") + ", wanted " +
         (SHOT.CURSOR_HIDDEN() ? "hidden" : "shown") + "\n";
  else if (CUR.VISIBLE && (CUR.ROW != SHOT.CURSOR_ROW - 1 || CUR.COL != SHOT.CURSOR_COL - 1))
    D += "cursor at row " + std::to_string(CUR.ROW + 1) + " col " + std::to_string(CUR.COL + 1) + ", wanted row " +
         std::to_string(SHOT.CURSOR_ROW) + " col " + std::to_string(SHOT.CURSOR_COL) + "\n";
  return D;
}

// The taller cursor (three scan lines or more) is a block, else an underline.
int SHAPE_OF(const script::SCREEN& SHOT) {
  return SHOT.CURSOR_END - SHOT.CURSOR_START >= 2 ? vt::BLOCK : vt::UNDERLINE;
}

const char* SHAPE_NAME(int SHAPE) {
  return SHAPE == vt::BLOCK ? "block" : SHAPE == vt::UNDERLINE ? "underline" : "bar";
}

// ---- Sessions ------------------------------------------------------------------

// One step: keys, then the screen they lead to. The keys are written twice:
// for the scripted console (key_script notation) and as the bytes an xterm
// sends for them. SHOWS, when given, is a text the screen shows once it is
// up (the program may still be starting). What is compared: the whole
// screen and the cursor's place, only the cursor's visibility and shape, or
// nothing (the screen on the way to the ones a test is about: SHOWS is only
// waited for). BELL: the keys ring the bell of the user's terminal.
enum class CHECK { SCREEN, CURSOR_SHAPE, NOTHING };

struct STEP {
  const char* LABEL;
  const char* KEYS;
  const char* TYPED;
  const char* SHOWS = nullptr;
  CHECK WHAT = CHECK::SCREEN;
  bool BELL = false;
};

void PROGRAM() { PAY::MAIN(); }

// The snapshot after each step, from the same session on the scripted console.
script::RESULT EXPECTED(const std::vector<STEP>& STEPS) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET();
  for (const STEP& S : STEPS) {
    key_script::QUEUE(S.KEYS);
    script::SNAPSHOT(S.LABEL);
  }
  return script::RUN(PROGRAM);
}

// Runs the steps in the multiplexer, each step's keys once the screen before
// them is up, and compares every screen with the scripted console's. A
// screen that does not come ends the session when GO_ON is false (the keys
// after it would land elsewhere). Returns false when a screen differed.
bool RUN_STEPS(SESSION& S, const std::vector<STEP>& STEPS, const script::RESULT& WANT, bool GO_ON) {
  bool ALL = true;
  for (const STEP& STEP : STEPS) {
    SCOPED_TRACE(STEP.LABEL);
    const script::SCREEN* SHOT = WANT.SHOT(STEP.LABEL);
    if (!SHOT) {
      ADD_FAILURE() << "no scripted screen";
      return false;
    }
    const size_t SINCE = S.OUT.size();
    const int BELLS = vt::BELLS(S.T);
    SEND(S, STEP.TYPED);
    const auto UP = [&] { return !STEP.SHOWS || SHOWS(S, STEP.SHOWS); };
    const auto CURSOR_AS_SHOT = [&] {
      const vt::CURSOR CUR = vt::GET_CURSOR(S.T);
      return CUR.VISIBLE == !SHOT->CURSOR_HIDDEN() && (!CUR.VISIBLE || CUR.SHAPE == SHAPE_OF(*SHOT));
    };
    const auto SAME = [&] {
      switch (STEP.WHAT) {
        case CHECK::SCREEN: return UP() && DIFFERENCES(S, *SHOT).empty();
        case CHECK::CURSOR_SHAPE: return UP() && CURSOR_AS_SHOT();
        case CHECK::NOTHING: break;
      }
      return UP();
    };
    // The first screen waits for the multiplexer and the program to start.
    const bool CAME = AWAIT(S, SINCE, SAME, UP, &STEP == &STEPS.front() ? START_TIMEOUT_MS : KEY_TIMEOUT_MS);
    if (STEP.BELL) {
      EXPECT_GT(vt::BELLS(S.T), BELLS) << "no bell reached the user's terminal";
    }
    if (CAME) continue;
    ALL = false;
    if (STEP.WHAT == CHECK::NOTHING) {
      ADD_FAILURE() << "\"" << STEP.SHOWS << "\" never shows:\n" << SHOWN(S);
    } else if (STEP.WHAT == CHECK::SCREEN) {
      ADD_FAILURE() << "the screen differs from the scripted console's:\n"
                    << DIFFERENCES(S, *SHOT) << "the user's terminal shows:\n"
                    << SHOWN(S);
    } else {
      const vt::CURSOR CUR = vt::GET_CURSOR(S.T);
      EXPECT_EQ(CUR.VISIBLE, !SHOT->CURSOR_HIDDEN()) << "the cursor's visibility on the user's terminal";
      EXPECT_EQ(SHAPE_NAME(CUR.SHAPE), std::string(SHAPE_NAME(SHAPE_OF(*SHOT))))
          << "the cursor's shape on the user's terminal (scan lines " << int(SHOT->CURSOR_START) << " to "
          << int(SHOT->CURSOR_END) << ")";
    }
    if (!GO_ON) return false;
  }
  return ALL;
}

// Finds TEXT on the user's terminal, cell by cell: its row and column, or -1.
std::pair<int, int> FIND_CELLS(const SESSION& S, const std::string& TEXT) {
  for (int R = 0; R < 25; ++R)
    for (int C = 0; C + int(TEXT.size()) <= 80; ++C) {
      size_t I = 0;
      while (I < TEXT.size() && vt::AT(S.T, R, C + int(I)).GLYPH == std::string(1, TEXT[I])) ++I;
      if (I == TEXT.size()) return {R, C};
    }
  return {-1, -1};
}

// Ctrl-C ends the program; the terminal is then as the program found it:
// the pane's line after the program comes in the default rendition, the
// cursor shows in the terminal's own shape, and no mouse reporting is left on.
void EXPECT_ENDS_AND_PUT_BACK(SESSION& S) {
  const std::string ENDED = "[pay ended: 255]";
  const size_t SINCE = S.OUT.size();
  SEND(S, "\x03");
  ASSERT_TRUE(AWAIT(S, SINCE, [&] { return FIND_CELLS(S, ENDED).first >= 0; }))
      << "the program did not end at Ctrl-C:\n" << SHOWN(S);
  const uint64_t END = NOW_MS() + 300;   // whatever else comes with it
  while (NOW_MS() < END) DRAIN(S, 20);
  const auto [ROW, COL] = FIND_CELLS(S, ENDED);
  ASSERT_GE(ROW, 0) << SHOWN(S);
  for (int I = 0; I < int(ENDED.size()); ++I) {
    const vt::CELL K = vt::AT(S.T, ROW, COL + I);
    if (K.FG != -1 || K.BG != -1 || K.BOLD || K.BLINK || K.UL || K.REV) {
      ADD_FAILURE() << "the line after the program's end is not in the default rendition: " << DESCRIBE(K);
      break;
    }
  }
  const vt::CURSOR CUR = vt::GET_CURSOR(S.T);
  EXPECT_TRUE(CUR.VISIBLE) << "the cursor is left hidden";
  EXPECT_EQ(SHAPE_NAME(CUR.SHAPE), std::string("block")) << "the cursor is left in another shape than the terminal's own";
  EXPECT_EQ(vt::MOUSE_MODE(S.T), vt::MOUSE_NONE) << "mouse reporting is left on";
}

class TerminalMultiplexer : public ::testing::TestWithParam<CASE> {};

// Starts the case's multiplexer with the program in it.
#define START_SESSION(S)                                                                       \
  ASSERT_TRUE(INSTALLED(GetParam())) << GetParam().NAME << ": the multiplexer is not installed"; \
  SESSION S;                                                                                   \
  ASSERT_TRUE(START(S, GetParam())) << "the multiplexer could not be started";               \
  static_cast<void>(0)

// The session of the README's screens, splash to the continue prompt: every
// screen reaches the user's terminal cell for cell, in its colours. (The
// closing screens take ten seconds whatever is typed; the program puts the
// terminal back the same way at Ctrl-C as at its own end.)
TEST_P(TerminalMultiplexer, EveryScreenCellForCellInItsColours) {
  const std::vector<STEP> STEPS = {
      {"splash", "", "", "Tamberlyn Software"},
      {"title", "x", "x"},
      {"period", "x", "x"},
      {"rate", "1\r", "1\r"},
      {"hours", "10\r", "10\r"},
      {"pause", "45\r", "45\r"},
      {"report", " ", " "},
      {"continue", " ", " "},
  };
  const script::RESULT WANT = EXPECTED(STEPS);
  START_SESSION(S);
  RUN_STEPS(S, STEPS, WANT, true);
  EXPECT_ENDS_AND_PUT_BACK(S);
}

// The editing keys of a number field, Esc in a field, after an error
// message and at the continue prompt, as a user's terminal sends them
// through the multiplexer.
TEST_P(TerminalMultiplexer, EditingKeysAndEsc) {
  const std::vector<STEP> STEPS = {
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
      {"Alt-D clears", "~A", "\x1b" "d"},
      {"45 typed", "45", "45"},
      {"Esc: the question again, empty", "\x1b", "\x1b"},
      {"-1 refused with a beep", "-1\r", "-1\r", "Error value must be", CHECK::SCREEN, true},
      {"Esc puts the value back", "\x1b", "\x1b"},
      {"rate question", "~A1\r", "\x1b" "d1\r"},
      {"7.5 typed", "7.5", "7.5"},
      {"Esc: on to the hours, the rate left 0", "\x1b", "\x1b"},
      {"pause", "45\r", "45\r"},
      {"report", " ", " "},
      {"continue prompt", " ", " "},
      {"Esc keeps the Y: a new pass", "\x1b", "\x1b"},
  };
  const script::RESULT WANT = EXPECTED(STEPS);
  START_SESSION(S);
  if (!RUN_STEPS(S, STEPS, WANT, false)) return;
  EXPECT_ENDS_AND_PUT_BACK(S);
}

// Ins toggles the taller cursor of insert mode; it reaches the user's
// terminal as a block, and overwrite mode's as an underline.
TEST_P(TerminalMultiplexer, InsertModeCursorReachesTheTerminal) {
  const std::vector<STEP> STEPS = {
      {"splash", "", "", "Tamberlyn Software", CHECK::CURSOR_SHAPE},
      {"title", "x", "x", "For the working stiff", CHECK::CURSOR_SHAPE},
      {"period", "x", "x", "1 Week or 2 Weeks?", CHECK::CURSOR_SHAPE},
      {"ins", "~I", "\x1b[2~", nullptr, CHECK::CURSOR_SHAPE},
      {"ins again", "~I", "\x1b[2~", nullptr, CHECK::CURSOR_SHAPE},
      {"ins once more", "~I", "\x1b[2~", nullptr, CHECK::CURSOR_SHAPE},
  };
  const script::RESULT WANT = EXPECTED(STEPS);
  START_SESSION(S);
  RUN_STEPS(S, STEPS, WANT, true);
  EXPECT_ENDS_AND_PUT_BACK(S);
}

INSTANTIATE_TEST_SUITE_P(Mux, TerminalMultiplexer, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CASE>& I) { return std::string(I.param.NAME); });

}  // namespace
