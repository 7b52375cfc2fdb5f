// The real program inside tmux and GNU screen. The test is the user's
// terminal (tests/support/user_terminal.h): an 80 x 25 pseudo-terminal
// (TERM=xterm-256color, UTF-8) running the multiplexer's client, which runs
// the program in a pane or window of its own with the TERM of the case.
// Keys go in as an xterm sends them, and what the multiplexer draws on the
// outer terminal is read back through libvterm, an independent emulator,
// and compared with the scripted console's screens of the same session.
//
// The cases "over ssh" are the program as a user reaches it through ssh
// from inside the multiplexer: TERM=xterm-256color, and none of the
// multiplexer's own variables (TMUX, STY ...), which ssh does not carry, so
// the program can tell the multiplexer only by what it answers.
//
// Each multiplexer runs hermetically: its own configuration file, socket
// and home in a fresh temporary folder, no user or system configuration,
// and it is ended, with everything in it, at the end of every test.
// PAY_E2E_BINARY in the environment runs another binary in place of the
// program; MUX_DUMP=PREFIX keeps what each multiplexer sent to the user's
// terminal in PREFIX.CASE, for looking into a failure.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/user_terminal.h"

namespace {

namespace ut = user_terminal;
using ut::NOW_MS;

// ---- The cases -----------------------------------------------------------------

enum class MUX { TMUX, SCREEN };

struct CASE {
  const char* NAME;
  MUX KIND;
  const char* CONFIGURED;   // the pane's terminal as the configuration names it
  const char* TERM;      // the program's TERM: GNU screen turns "screen" into screen.$TERM where that exists
  bool BRIGHT_BY_BOLD;   // that TERM has 8 colours: a bright foreground is bold and the base colour
  bool OVER_SSH = false;   // the program's environment as ssh leaves it: none of the multiplexer's variables
};

const CASE CASES[] = {
    {"TmuxWithTmux256color", MUX::TMUX, "tmux-256color", "tmux-256color", false},
    {"TmuxWithScreen256color", MUX::TMUX, "screen-256color", "screen-256color", false},
    {"TmuxWithXterm256color", MUX::TMUX, "xterm-256color", "xterm-256color", false},
    {"TmuxOverSsh", MUX::TMUX, "xterm-256color", "xterm-256color", false, true},
    {"ScreenWithItsOwnTerm", MUX::SCREEN, "screen", "screen.xterm-256color", false},
    {"ScreenWithScreen", MUX::SCREEN, "screen", "screen", true},
    {"ScreenWithXterm256color", MUX::SCREEN, "xterm-256color", "xterm-256color", false},
    {"ScreenOverSsh", MUX::SCREEN, "xterm-256color", "xterm-256color", false, true},
};

void PrintTo(const CASE& C, std::ostream* OS) { *OS << C.NAME; }

// ---- A multiplexer on the user's terminal --------------------------------------

struct SESSION {
  CASE C{};
  std::string FOLDER;   // the temporary folder: configuration, socket, home
  pid_t SERVER = -1;    // the multiplexer's server, once known
  ut::TERMINAL T;       // the user's terminal, the multiplexer's client on it

  SESSION() = default;
  SESSION(const SESSION&) = delete;
  SESSION& operator=(const SESSION&) = delete;
  ~SESSION() { END(); }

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
      const std::string P =
          ut::RUN_COMMAND({"tmux", "-S", SOCKET(), "display-message", "-p", "#{pid}"}, ENV());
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
      ut::RUN_COMMAND({"tmux", "-S", SOCKET(), "kill-server"}, ENV());
    else
      ut::RUN_COMMAND({"screen", "-S", "pay", "-X", "quit"}, ENV());
    const uint64_t UNTIL = NOW_MS() + 3000;
    while (ut::ALIVE(SERVER) && NOW_MS() < UNTIL) usleep(10000);
    if (ut::ALIVE(SERVER)) kill(SERVER, SIGKILL);
    ut::STOP(T, 3000);
    std::error_code IGNORED;
    std::filesystem::remove_all(FOLDER, IGNORED);
    FOLDER.clear();
  }
};

// The program's command in the pane. The pause after it is bounded, and the
// pane goes with the client anyway (see the configurations), so nothing
// outlives a test killed midway.
std::vector<std::string> PANE_COMMAND(const CASE& C) {
  if (!C.OVER_SSH) return ut::PANE_COMMAND(C.TERM);
  return ut::PANE_COMMAND(C.TERM, {"TMUX", "TMUX_PANE", "STY", "WINDOW"},
                          {"SSH_CONNECTION=127.0.0.1 50022 127.0.0.1 22", "SSH_CLIENT=127.0.0.1 50022 22"});
}

bool INSTALLED(const CASE& C) {
  return !(C.KIND == MUX::TMUX ? ut::RUN_COMMAND({"tmux", "-V"}, {}) : ut::RUN_COMMAND({"screen", "-v"}, {}))
              .empty();
}

// Starts the multiplexer on a new 80 x 25 terminal; false when that fails.
bool START(SESSION& S, const CASE& C) {
  S.C = C;
  S.T.NAME = C.NAME;
  S.T.BRIGHT_BY_BOLD = C.BRIGHT_BY_BOLD;
  char TEMPLATE[] = "/tmp/pay-mux-XXXXXX";
  if (!mkdtemp(TEMPLATE)) return false;
  S.FOLDER = TEMPLATE;
  std::vector<std::string> ARGS;
  if (C.KIND == MUX::TMUX) {
    ut::WRITE_FILE(S.FOLDER + "/tmux.conf", std::string("set -g escape-time 10\n") +
                                                "set -g default-terminal " + C.CONFIGURED +
                                                "\n"
                                                "set -g status off\n"
                                                "set -g destroy-unattached on\n");
    ARGS = {"tmux", "-S", S.SOCKET(), "-f", S.FOLDER + "/tmux.conf", "new-session"};
  } else {
    mkdir(S.SCREENDIR().c_str(), 0700);
    ut::WRITE_FILE(S.FOLDER + "/screenrc", std::string("startup_message off\n"
                                                       "deflogin off\n"
                                                       "vbell off\n"
                                                       "autodetach off\n"
                                                       "term ") +
                                               C.CONFIGURED + "\n");
    ARGS = {"screen", "-S", "pay", "-c", S.FOLDER + "/screenrc"};
  }
  for (const std::string& A : PANE_COMMAND(C)) ARGS.push_back(A);
  return ut::START(S.T, ARGS, S.ENV());
}

class TerminalMultiplexer : public ::testing::TestWithParam<CASE> {};

// Starts the case's multiplexer with the program in it.
#define START_SESSION(S)                                                                         \
  ASSERT_TRUE(INSTALLED(GetParam())) << GetParam().NAME << ": the multiplexer is not installed"; \
  SESSION S;                                                                                     \
  ASSERT_TRUE(START(S, GetParam())) << "the multiplexer could not be started";                   \
  static_cast<void>(0)

// Every screen reaches the user's terminal cell for cell, in its colours.
TEST_P(TerminalMultiplexer, EveryScreenCellForCellInItsColours) {
  const script::RESULT WANT = ut::EXPECTED(ut::EVERY_SCREEN);
  START_SESSION(S);
  ut::RUN_STEPS(S.T, ut::EVERY_SCREEN, WANT, true);
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

// The editing keys and Esc, as a user's terminal sends them through the
// multiplexer.
TEST_P(TerminalMultiplexer, EditingKeysAndEsc) {
  const script::RESULT WANT = ut::EXPECTED(ut::EDITING_KEYS);
  START_SESSION(S);
  if (!ut::RUN_STEPS(S.T, ut::EDITING_KEYS, WANT, false)) return;
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

// The taller cursor of insert mode reaches the user's terminal as a block,
// overwrite mode's as an underline.
TEST_P(TerminalMultiplexer, InsertModeCursorReachesTheTerminal) {
  const script::RESULT WANT = ut::EXPECTED(ut::INSERT_CURSOR);
  START_SESSION(S);
  ut::RUN_STEPS(S.T, ut::INSERT_CURSOR, WANT, true);
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

INSTANTIATE_TEST_SUITE_P(Mux, TerminalMultiplexer, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CASE>& I) { return std::string(I.param.NAME); });

}   // namespace
