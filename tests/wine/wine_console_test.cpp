// The Windows build, pay.exe, under wine, compared with the scripted
// console's screens of the same sessions.
//
// In a terminal: wine's console draws into the pseudo-terminal it runs in,
// here tmux's pane on the user's terminal of the multiplexer tests
// (tests/support/user_terminal.h), an 80 x 25 pseudo-terminal read back
// through libvterm; keys go in as an xterm sends them. Compared: every
// cell's glyph and colours, the cursor's place and visibility (wine's
// console passes no cursor size to a terminal), the exit code after Ctrl-C
// and the terminal as it is left.
//
// In a window: wine's windowed console on an X server of its own (Xvfb),
// driven with xdotool, which also reports mouse clicks and window sizes.
// A helper of the Windows build (console_peek.exe) runs the program in that
// console and writes what the console holds to a file: every cell's
// character and attribute, the cursor's place, size and visibility.
//
// One wine prefix, made in a temporary folder by the first test that needs
// it, serves every test of the run; its wineserver is ended and the folder
// removed at the end. The tests are skipped, saying why, when pay.exe was
// not built (make windows) or wine, tmux, Xvfb or xdotool is missing;
// PAY_WINE_TESTS_REQUIRED=1 (make windows-test) makes that a failure.
// PAY_WINDOWS_BUILD names the folder of pay.exe and console_peek.exe,
// and of the example built against the Windows build's installed kit
// (windows-kit-test/, which cmake/windows_kit_test.cmake leaves there);
// MUX_DUMP=PREFIX keeps what tmux sent to the test's terminal in
// PREFIX.wine, for looking into a failure.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console/script/script.h"
#include "console/sequences/term_glyphs.h"
#include "console/windows/windows_cells.h"
#include "examples/ask_number/ask_number.h"
#include "tests/key_script.h"
#include "tests/support/user_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

namespace ut = user_terminal;
namespace vt = vterm_screen;
using ut::CHECK;
using ut::NOW_MS;
using ut::STEP;

// wine starts within this, however loaded the machine (a fresh prefix is
// made once, before).
constexpr int START_TIMEOUT_MS = 60000;
// A key or click that changes nothing waits this long for the screen.
constexpr int STEP_TIMEOUT_MS = 15000;

std::string BUILD_FOLDER() {
  const char* B = std::getenv("PAY_WINDOWS_BUILD");
  return B && *B ? B : PAY_WINDOWS_BUILD;
}
std::string PAY_EXE() { return BUILD_FOLDER() + "/pay.exe"; }
std::string PEEK_EXE() { return BUILD_FOLDER() + "/console_peek.exe"; }
std::string KIT_EXAMPLE_EXE() { return BUILD_FOLDER() + "/windows-kit-test/examples/ask_number.exe"; }

bool REQUIRED() {
  const char* R = std::getenv("PAY_WINE_TESTS_REQUIRED");
  return R && std::string(R) == "1";
}

bool ON_PATH(const std::string& NAME) {
  const char* PATH = std::getenv("PATH");
  std::stringstream S(PATH ? PATH : "");
  std::string DIR;
  while (std::getline(S, DIR, ':'))
    if (!DIR.empty() && access((DIR + "/" + NAME).c_str(), X_OK) == 0) return true;
  return false;
}

// A Linux path as wine names it: on drive Z:, the whole file system.
std::string WINDOWS_PATH(const std::string& P) {
  std::string W = "Z:" + P;
  for (char& C : W)
    if (C == '/') C = '\\';
  return W;
}

// Starts ARGS with the extra environment in a process group of its own,
// its input and output on /dev/null and no other file open but KEEP_FD.
pid_t SPAWN(const std::vector<std::string>& ARGS, const std::vector<std::string>& ENV, int KEEP_FD = -1) {
  const pid_t PID = fork();
  if (PID == 0) {
    setpgid(0, 0);
    const int NUL = open("/dev/null", O_RDWR);
    dup2(NUL, 0);
    dup2(NUL, 1);
    dup2(NUL, 2);
    for (int FD = 3; FD < 256; ++FD)
      if (FD != KEEP_FD) close(FD);
    for (const std::string& E : ENV) putenv(const_cast<char*>(E.c_str()));
    ut::EXEC(ARGS);
  }
  return PID;
}

// Runs ARGS with the extra environment, output to /dev/null, for at most
// MS; its exit code, or -1 (killed) when it did not end in time.
int RUN_COMMAND(const std::vector<std::string>& ARGS, const std::vector<std::string>& ENV, int MS) {
  const pid_t PID = SPAWN(ARGS, ENV);
  if (PID < 0) return -1;
  const int STATUS = ut::WAIT_CHILD(PID, MS);
  if (STATUS != -1) return WIFEXITED(STATUS) ? WEXITSTATUS(STATUS) : -1;
  kill(-PID, SIGKILL);
  waitpid(PID, nullptr, 0);
  return -1;
}

// ---- The wine prefix -----------------------------------------------------------

struct PREFIX_STATE {
  std::string FOLDER;
  bool TRIED = false, READY = false;
  std::string WHY;
};
PREFIX_STATE PREFIX;

std::vector<std::string> WINE_ENV() {
  return {"WINEPREFIX=" + PREFIX.FOLDER + "/prefix", "WINEDEBUG=-all", "WINEARCH=win64",
          // No offer to install .NET or a browser engine in the new prefix.
          "WINEDLLOVERRIDES=mscoree,mshtml=", "HOME=" + PREFIX.FOLDER};
}

// The prefix, made once: wine's first start in it takes a while. The
// windowed console's right button goes to the program, not to its menu.
bool PREFIX_READY() {
  if (PREFIX.TRIED) return PREFIX.READY;
  PREFIX.TRIED = true;
  char TEMPLATE[] = "/tmp/pay-wine-XXXXXX";
  if (!mkdtemp(TEMPLATE)) {
    PREFIX.WHY = "no temporary folder";
    return false;
  }
  PREFIX.FOLDER = TEMPLATE;
  if (RUN_COMMAND({"wine", "wineboot", "-i"}, WINE_ENV(), 180000) != 0) {
    PREFIX.WHY = "wineboot could not make a prefix";
    return false;
  }
  const int R = RUN_COMMAND(
      {"wine", "reg", "add", "HKCU\\Console", "/v", "MenuMask", "/t", "REG_DWORD", "/d", "1", "/f"},
      WINE_ENV(), 60000);
  if (R != 0) {
    PREFIX.WHY = "the console's settings could not be written";
    return false;
  }
  PREFIX.READY = true;
  return true;
}

class PREFIX_CLEANUP : public ::testing::Environment {
 public:
  void TearDown() override {
    if (PREFIX.FOLDER.empty()) return;
    RUN_COMMAND({"wineserver", "-k"}, WINE_ENV(), 20000);
    std::error_code IGNORED;
    std::filesystem::remove_all(PREFIX.FOLDER, IGNORED);
    PREFIX.FOLDER.clear();
  }
};
[[maybe_unused]] ::testing::Environment* const CLEANUP =
    ::testing::AddGlobalTestEnvironment(new PREFIX_CLEANUP);

// What is missing for a test that needs the programs named; "" when nothing.
std::string MISSING(const std::vector<std::string>& PROGRAMS, bool PEEK) {
  if (access(PAY_EXE().c_str(), R_OK) != 0) return PAY_EXE() + " is not built (make windows)";
  if (PEEK && access(PEEK_EXE().c_str(), R_OK) != 0) return PEEK_EXE() + " is not built (make windows)";
  for (const std::string& P : PROGRAMS)
    if (!ON_PATH(P)) return P + " is not installed (tools/packages.sh windows)";
  if (!PREFIX_READY()) return "no wine prefix: " + PREFIX.WHY;
  return "";
}

#define NEEDS(PROGRAMS, PEEK)                        \
  do {                                               \
    const std::string WHY = MISSING(PROGRAMS, PEEK); \
    if (!WHY.empty()) {                              \
      if (REQUIRED()) FAIL() << WHY;                 \
      GTEST_SKIP() << WHY;                           \
    }                                                \
  } while (0)

// The scripted console's screens of a session, on a machine with a mouse
// as the Windows console is.
script::RESULT WINDOWS_SCREENS(const std::vector<STEP>& STEPS) { return ut::EXPECTED(STEPS, true); }

// ---- wine's console in a terminal: tmux -----------------------------------------

// tmux on the user's terminal, and its folder (configuration, socket, the
// pane's terminal's name).
struct TTY_SESSION {
  std::string FOLDER;
  ut::TERMINAL T;

  TTY_SESSION() = default;
  TTY_SESSION(const TTY_SESSION&) = delete;
  TTY_SESSION& operator=(const TTY_SESSION&) = delete;
  ~TTY_SESSION() { STOP(); }
  // tmux ended and its folder removed; the session as new.
  void STOP() {
    if (FOLDER.empty()) return;
    RUN_COMMAND({"tmux", "-S", FOLDER + "/tmux.socket", "kill-server"}, {}, 5000);
    ut::STOP(T, 3000);
    ut::CLOSE(T);
    std::error_code IGNORED;
    std::filesystem::remove_all(FOLDER, IGNORED);
    FOLDER.clear();
  }
};

// tmux on the user's terminal, its pane running PROGRAM (pay.exe, or the
// kit's example) under wine, then a line telling the exit code (the shell
// outlives the interrupt that wine's console sends its terminal's
// processes at Ctrl-C). Home and End reach wine in the forms its
// console reads (xterm's), not tmux's own; tmux repeats no characters on
// the test's terminal, whose emulator has no repeat (wine's console writes
// a blank row as 80 spaces, which tmux would send as one and a repeat).
//
// tmux takes keys that come less than assume-paste-time apart for a paste
// and passes them on without their bindings: on a busy machine the test's
// keys can reach it that close, and Home or End would go to wine in the
// form it ignores. So no key is ever taken for a paste here. A lone Esc
// waits escape-time for the rest of a sequence; the test types nothing
// until its screen is up, long after.
//
// wine's console resets the terminal's colours as it ends, after the
// program has ended and wine has returned: the line after waits for the
// prefix's last process (wineserver -w), so that it comes after that reset.
// The pane names its terminal in pane.tty first, for CONSOLE_TAKES_KEYS.
//
// wine's console leaves light grey on black to the terminal's default
// colours and blinks by hiding the glyph; it takes longer than a terminal
// program to start and to answer a key, and draws a screen in more than
// one go, so that only the time limits end a wait for a screen.
bool LAUNCH_TTY(TTY_SESSION& S, const std::string& PROGRAM) {
  char TEMPLATE[] = "/tmp/pay-wine-tmux-XXXXXX";
  if (!mkdtemp(TEMPLATE)) return false;
  S.FOLDER = TEMPLATE;
  std::ofstream(S.FOLDER + "/tmux.conf") << "set -g escape-time 10\n"
                                            "set -g assume-paste-time 0\n"
                                            "set -g default-terminal xterm-256color\n"
                                            "set -g status off\n"
                                            "set -g destroy-unattached on\n"
                                            "set -as terminal-overrides ',*:rep@'\n"
                                            "bind -n Home send-keys -H 1b 5b 48\n"
                                            "bind -n End send-keys -H 1b 5b 46\n";
  S.T.NAME = "wine";
  S.T.GREY_ON_BLACK_AS_DEFAULT = true;
  S.T.BLINK_BY_HIDING = true;
  S.T.START_MS = START_TIMEOUT_MS;
  S.T.KEY_MS = STEP_TIMEOUT_MS;
  S.T.QUIET_MS = 0;
  return ut::START(
      S.T,
      {"tmux", "-S", S.FOLDER + "/tmux.socket", "-f", S.FOLDER + "/tmux.conf", "new-session", "sh", "-c",
       "trap : INT; tty >\"$1\"; wine \"$0\"; CODE=$?; wineserver -w; echo "
       "\"[pay ended: $CODE]\"; exec sleep 120",
       PROGRAM, S.FOLDER + "/pane.tty"},
      WINE_ENV());
}

// The terminal as text, for a failure's message.
std::string TTY_TEXT(const TTY_SESSION& S) { return ut::SHOWN(S.T); }

// Whether wine's console reads the pane's keys: it turns the terminal's
// echo and line editing off as it starts reading, which may be a while
// after the first screen is out. A key typed before would be echoed into
// the pane and held back for a whole line.
bool CONSOLE_TAKES_KEYS(const TTY_SESSION& S) {
  std::ifstream F(S.FOLDER + "/pane.tty");
  std::string NAME;
  if (!std::getline(F, NAME) || F.eof() || NAME.empty()) return false;   // not written whole yet
  const int FD = open(NAME.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (FD < 0) return false;
  termios MODES{};
  const bool RAW = tcgetattr(FD, &MODES) == 0 && !(MODES.c_lflag & (ECHO | ICANON));
  close(FD);
  return RAW;
}

// tmux started and wine's console reading its keys: "" then, else what
// went wrong. wine now and then ends at once, before its console comes
// up (it could not reserve the address space it needs): it is started
// again then.
std::string START_TTY(TTY_SESSION& S, const std::string& PROGRAM = PAY_EXE()) {
  for (int TRY = 0; TRY < 3; ++TRY) {
    S.STOP();
    if (!LAUNCH_TTY(S, PROGRAM)) return "tmux could not be started";
    bool ENDED = false;
    const bool TAKES = ut::AWAIT(
        S.T, 0,
        [&] {
          ENDED = vt::FIND_ROW(S.T.VT, "[pay ended:") >= 0;
          return ENDED || CONSOLE_TAKES_KEYS(S);
        },
        nullptr, START_TIMEOUT_MS);
    if (TAKES && !ENDED) return "";
    if (!ENDED) return "wine's console did not start reading keys; the terminal shows:\n" + TTY_TEXT(S);
  }
  return "wine ended before its console came up, three times; the terminal shows:\n" + TTY_TEXT(S);
}

#define START_TTY_SESSION(S)                                \
  NEEDS((std::vector<std::string>{"wine", "tmux"}), false); \
  TTY_SESSION S;                                            \
  {                                                         \
    const std::string WHY = START_TTY(S);                   \
    ASSERT_TRUE(WHY.empty()) << WHY;                        \
  }                                                         \
  static_cast<void>(0)

// Every screen of a session, splash to the continue prompt, cell for cell
// in its colours, then Ctrl-C.
TEST(WineTerminal, EveryScreenCellForCellThenCtrlC) {
  const script::RESULT WANT = WINDOWS_SCREENS(ut::EVERY_SCREEN);
  START_TTY_SESSION(S);
  if (!ut::RUN_STEPS(S.T, ut::EVERY_SCREEN, WANT, false)) return;
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

// The editing keys of a number field, Alt-D, a refused key, Esc in a field
// and after an error message, as a terminal sends them to wine's console:
// the user's terminal's session of them to the rate question, with a
// letter typed among them. pay.exe sounds its beep on Windows' own
// speaker, not on the terminal.
std::vector<STEP> EDITING_KEYS() {
  std::vector<STEP> STEPS;
  for (const STEP& S : ut::EDITING_KEYS) {
    STEPS.push_back(S);
    STEPS.back().BELL = false;
    if (std::string(S.LABEL) == "12 typed") STEPS.push_back({"a letter refused", "a", "a"});
    if (std::string(S.LABEL) == "rate question") break;
  }
  return STEPS;
}

TEST(WineTerminal, EditingKeysAltDAndARefusedKey) {
  const std::vector<STEP> STEPS = EDITING_KEYS();
  const script::RESULT WANT = WINDOWS_SCREENS(STEPS);
  START_TTY_SESSION(S);
  if (!ut::RUN_STEPS(S.T, STEPS, WANT, false)) return;
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

// ---- The Windows kit: a program built against the installed library ------------

// The example's screens on the scripted console, with a mouse as the
// Windows console has.
script::RESULT EXAMPLE_SCREENS(const std::vector<STEP>& STEPS) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET(true);
  for (const STEP& S : STEPS) {
    key_script::QUEUE(S.KEYS);
    script::SNAPSHOT(S.LABEL);
  }
  return script::RUN([] { ASK_NUMBER::MAIN(); });
}

// ask_number, as cmake/windows_kit_test.cmake built it from the kit's
// examples with the kit's toolchain file and CMake package, opens wine's
// console and shows its question as the scripted console does, takes an
// answer and ends by itself with exit code 0.
TEST(WineKit, ExampleBuiltAgainstTheKitAsksAndAnswers) {
  const std::vector<STEP> STEPS = {
      {"question", "", "", "How many cups of coffee today?"},
      {"answer", "7\r", "7\r", "That makes 7 cups."},
  };
  const script::RESULT WANT = EXAMPLE_SCREENS(STEPS);
  NEEDS((std::vector<std::string>{"wine", "tmux"}), false);
  if (access(KIT_EXAMPLE_EXE().c_str(), R_OK) != 0) {
    const std::string WHY = KIT_EXAMPLE_EXE() + " is not built (ctest in the Windows build)";
    if (REQUIRED()) FAIL() << WHY;
    GTEST_SKIP() << WHY;
  }
  TTY_SESSION S;
  {
    const std::string WHY = START_TTY(S, KIT_EXAMPLE_EXE());
    ASSERT_TRUE(WHY.empty()) << WHY;
  }
  if (!ut::RUN_STEPS(S.T, STEPS, WANT, false)) return;
  ut::SEND(S.T, "x");
  EXPECT_TRUE(ut::AWAIT(
      S.T, 0, [&] { return vt::FIND_ROW(S.T.VT, "[pay ended: 0]") >= 0; }, nullptr, STEP_TIMEOUT_MS))
      << "the example did not end with exit code 0; the terminal shows:\n"
      << TTY_TEXT(S);
}

// ---- wine's windowed console: Xvfb, xdotool and console_peek ---------------------

// COUNT characters from FROM on as text: printable ASCII as it is, no
// character a blank, anything else a question mark.
std::string CELLS_TEXT(const std::vector<uint16_t>& CHARS, size_t FROM, int COUNT) {
  std::string T;
  for (int C = 0; C < COUNT; ++C) {
    const uint16_t U = CHARS[FROM + size_t(C)];
    T += U >= 32 && U < 127 ? char(U) : U == 0 ? ' ' : '?';
  }
  return T;
}

// The console as console_peek wrote it: the window and the screen
// buffer's last row, the buffer's size and the size it was found with.
struct CONSOLE_VIEW {
  bool VALID = false;
  int W = 0, H = 0, CURSOR_COL = 0, CURSOR_ROW = 0, CURSOR_SIZE = 0;
  int BUFFER_W = 0, BUFFER_H = 0, FOUND_W = 0, FOUND_H = 0;
  bool VISIBLE = false;
  std::vector<uint16_t> CHARS;
  std::vector<uint8_t> ATTRS;
  std::string LAST_ROW;   // the text of the buffer's last row
  std::string ROW_TEXT(int R) const { return CELLS_TEXT(CHARS, size_t(R * W), W); }
  bool SHOWS(const std::string& TEXT) const {
    for (int R = 0; R < H; ++R)
      if (ROW_TEXT(R).find(TEXT) != std::string::npos) return true;
    return false;
  }
  std::string TEXT() const {
    std::string T;
    for (int R = 0; R < H; ++R) T += "|" + ROW_TEXT(R) + "|\n";
    return T;
  }
};

CONSOLE_VIEW READ_VIEW(const std::string& PATH) {
  CONSOLE_VIEW V;
  std::ifstream F(PATH);
  std::string HEAD;
  if (!std::getline(F, HEAD)) return V;
  int VISIBLE = 0;
  if (std::sscanf(HEAD.c_str(), "window %d %d cursor %d %d size %d visible %d buffer %d %d found %d %d", &V.W,
                  &V.H, &V.CURSOR_COL, &V.CURSOR_ROW, &V.CURSOR_SIZE, &VISIBLE, &V.BUFFER_W, &V.BUFFER_H,
                  &V.FOUND_W, &V.FOUND_H) != 10 ||
      V.W <= 0 || V.H <= 0 || V.BUFFER_W <= 0)
    return V;
  V.VISIBLE = VISIBLE != 0;
  std::string LINE;
  for (int R = 0; R <= V.H; ++R) {
    const int WIDE = R < V.H ? V.W : V.BUFFER_W;
    if (!std::getline(F, LINE) || LINE.size() != size_t(WIDE) * 6) return V;
    std::vector<uint16_t> CHARS;
    for (int C = 0; C < WIDE; ++C) {
      CHARS.push_back(uint16_t(std::stoul(LINE.substr(size_t(C) * 6, 4), nullptr, 16)));
      if (R < V.H) V.ATTRS.push_back(uint8_t(std::stoul(LINE.substr(size_t(C) * 6 + 4, 2), nullptr, 16)));
    }
    if (R < V.H)
      V.CHARS.insert(V.CHARS.end(), CHARS.begin(), CHARS.end());
    else
      V.LAST_ROW = CELLS_TEXT(CHARS, 0, WIDE);
  }
  V.VALID = true;
  return V;
}

// What the console holds differently from the snapshot: "" when nothing.
// The page is drawn from the window's top left; every cell's character
// and attribute, and the cursor's place, size and visibility, as the
// front end gives them to the console.
std::string VIEW_DIFFERENCES(const CONSOLE_VIEW& V, const script::SCREEN& SHOT) {
  if (!V.VALID) return "no console read yet\n";
  if (V.W < 80 || V.H < 25)
    return "the window is " + std::to_string(V.W) + " x " + std::to_string(V.H) + "\n";
  std::string D;
  int FAULTS = 0;
  for (int R = 0; R < 25; ++R)
    for (int C = 0; C < 80; ++C) {
      const uint8_t CODE = SHOT.CODE(C + 1, R + 1), A = SHOT.ATTRIBUTE(C + 1, R + 1);
      const size_t I = size_t(R * V.W + C);
      const bool SAME = V.CHARS[I] == term_glyphs::UNICODE_OF(CODE) &&
                        (V.ATTRS[I] == windows_cells::ATTRIBUTE_OF(A, false, false) ||
                         V.ATTRS[I] == windows_cells::ATTRIBUTE_OF(A, false, true));
      if (!SAME && ++FAULTS <= 6) {
        char BUF[128];
        std::snprintf(BUF, sizeof BUF, "row %d col %d: %04x/%02x, wanted code %d attribute %02x\n", R + 1,
                      C + 1, unsigned(V.CHARS[I]), unsigned(V.ATTRS[I]), CODE, A);
        D += BUF;
      }
    }
  if (FAULTS > 6) D += std::to_string(FAULTS) + " cells differ in all\n";
  const int SIZE = windows_cells::CURSOR_SIZE(SHOT.CURSOR_START, SHOT.CURSOR_END, false);
  if (V.VISIBLE != (SIZE > 0))
    D += std::string("cursor ") + (V.VISIBLE ? "shown" : "hidden") + ", wanted the other\n";
  if (SIZE > 0 && V.CURSOR_SIZE != SIZE)
    D += "cursor size " + std::to_string(V.CURSOR_SIZE) + ", wanted " + std::to_string(SIZE) + "\n";
  if (SIZE > 0 && (V.CURSOR_COL != SHOT.CURSOR_COL - 1 || V.CURSOR_ROW != SHOT.CURSOR_ROW - 1))
    D += "cursor at col " + std::to_string(V.CURSOR_COL + 1) + " row " + std::to_string(V.CURSOR_ROW + 1) +
         ", wanted col " + std::to_string(SHOT.CURSOR_COL) + " row " + std::to_string(SHOT.CURSOR_ROW) + "\n";
  return D;
}

struct X_SESSION {
  std::string FOLDER;
  pid_t XVFB = -1, CONSOLE = -1;
  std::string DISPLAY;
  std::string WINDOW;                // the console window's X id
  int WIDTH_PX = 0, HEIGHT_PX = 0;   // its first size

  X_SESSION() = default;
  X_SESSION(const X_SESSION&) = delete;
  X_SESSION& operator=(const X_SESSION&) = delete;
  ~X_SESSION() {
    for (pid_t P : {CONSOLE, XVFB}) {
      if (P <= 0) continue;
      kill(-P, SIGKILL);
      waitpid(P, nullptr, 0);
    }
    if (!FOLDER.empty()) {
      std::error_code IGNORED;
      std::filesystem::remove_all(FOLDER, IGNORED);
    }
  }
  std::string SCREEN_FILE() const { return FOLDER + "/console.txt"; }
  std::vector<std::string> ENV() const {
    std::vector<std::string> E = WINE_ENV();
    E.push_back("DISPLAY=" + DISPLAY);
    return E;
  }
};

// xdotool's standard output, "" when it fails.
std::string XDOTOOL(const X_SESSION& X, const std::vector<std::string>& ARGS) {
  char PATH[] = "/tmp/pay-xdotool-XXXXXX";
  const int FD = mkstemp(PATH);
  if (FD < 0) return "";
  std::vector<std::string> ALL = {"sh", "-c", "exec xdotool \"$@\" >\"$0\"", PATH};
  for (const std::string& A : ARGS) ALL.push_back(A);
  std::vector<std::string> ENV = {"DISPLAY=" + X.DISPLAY};
  RUN_COMMAND(ALL, ENV, 10000);
  std::string OUT;
  char BUF[512];
  ssize_t N;
  while ((N = read(FD, BUF, sizeof BUF)) > 0) OUT.append(BUF, size_t(N));
  close(FD);
  unlink(PATH);
  return OUT;
}

bool START_CONSOLE(X_SESSION& X);

// Xvfb on a display of its own, then the program in wine's windowed
// console, run by console_peek; false when either does not come up.
bool START_X(X_SESSION& X) {
  char TEMPLATE[] = "/tmp/pay-wine-x-XXXXXX";
  if (!mkdtemp(TEMPLATE)) return false;
  X.FOLDER = TEMPLATE;
  int P[2];
  if (pipe(P) != 0) return false;
  X.XVFB =
      SPAWN({"Xvfb", "-displayfd", std::to_string(P[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            {}, P[1]);
  close(P[1]);
  std::string NUMBER;
  pollfd F{P[0], POLLIN, 0};
  const uint64_t END = NOW_MS() + 20000;
  while (NUMBER.find('\n') == std::string::npos && NOW_MS() < END && poll(&F, 1, 200) >= 0) {
    char C;
    if ((F.revents & POLLIN) && read(P[0], &C, 1) == 1)
      NUMBER += C;
    else if (F.revents & POLLHUP)
      break;
  }
  close(P[0]);
  if (NUMBER.empty() || NUMBER.back() != '\n') return false;
  X.DISPLAY = ":" + NUMBER.substr(0, NUMBER.size() - 1);
  // The first windowed console in a new prefix has been seen to start its
  // program without a console it can use (the program ends at once, with
  // nothing drawn): it is started again then.
  for (int TRY = 0; TRY < 3; ++TRY) {
    if (START_CONSOLE(X)) return true;
    sleep(2);
  }
  return false;
}

// The console window's size in pixels, as xdotool tells it.
bool WINDOW_PIXELS(const X_SESSION& X, int& WIDTH, int& HEIGHT) {
  const std::string G = XDOTOOL(X, {"getwindowgeometry", "--shell", X.WINDOW});
  const size_t W = G.find("WIDTH="), H = G.find("HEIGHT=");
  if (W == std::string::npos || H == std::string::npos) return false;
  WIDTH = std::atoi(G.c_str() + W + 6);
  HEIGHT = std::atoi(G.c_str() + H + 7);
  return true;
}

bool START_CONSOLE(X_SESSION& X) {
  if (X.CONSOLE > 0) {
    kill(-X.CONSOLE, SIGKILL);
    waitpid(X.CONSOLE, nullptr, 0);
  }
  unlink((X.SCREEN_FILE() + ".exit").c_str());
  X.CONSOLE = SPAWN({"wine", "wineconsole", WINDOWS_PATH(PEEK_EXE()), WINDOWS_PATH(X.SCREEN_FILE()),
                     WINDOWS_PATH(PAY_EXE())},
                    X.ENV());
  const uint64_t UNTIL = NOW_MS() + START_TIMEOUT_MS;
  while (NOW_MS() < UNTIL) {
    if (access((X.SCREEN_FILE() + ".exit").c_str(), R_OK) == 0) return false;   // ended at once
    std::string ID = XDOTOOL(X, {"search", "--name", "console_peek"});
    if (!ID.empty()) {
      X.WINDOW = ID.substr(0, ID.find('\n'));
      WINDOW_PIXELS(X, X.WIDTH_PX, X.HEIGHT_PX);
      XDOTOOL(X, {"windowfocus", "--sync", X.WINDOW});
      return true;
    }
    usleep(200000);
  }
  return false;
}

bool AWAIT_VIEW(const X_SESSION& X, const std::function<bool(const CONSOLE_VIEW&)>& DONE, int MS,
                CONSOLE_VIEW& V) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  for (;;) {
    V = READ_VIEW(X.SCREEN_FILE());
    if (V.VALID && DONE(V)) return true;
    if (NOW_MS() >= END) return false;
    usleep(50000);
  }
}

// Types a step's input: xdotool arguments, words apart ("type 45",
// "key Return", "click 1" after a move into the window).
void X_INPUT(const X_SESSION& X, const std::string& WHAT) {
  if (WHAT.empty()) return;
  std::vector<std::string> ARGS;
  std::stringstream S(WHAT);
  std::string A;
  while (S >> A) ARGS.push_back(A);
  if (ARGS[0] == "click") {
    XDOTOOL(X, {"mousemove", "--window", X.WINDOW, "300", "200"});
    usleep(200000);
  }
  if (ARGS[0] == "type" || ARGS[0] == "key") ARGS.insert(ARGS.begin() + 1, {"--delay", "60"});
  XDOTOOL(X, ARGS);
}

bool RUN_X_STEPS(X_SESSION& X, const std::vector<STEP>& STEPS, const script::RESULT& WANT) {
  for (const STEP& STEP : STEPS) {
    SCOPED_TRACE(STEP.LABEL);
    const script::SCREEN* SHOT = ut::SHOT_OF(WANT, STEP);
    if (!SHOT) return false;
    X_INPUT(X, STEP.TYPED);
    CONSOLE_VIEW V;
    const auto SAME = [&](const CONSOLE_VIEW& W) {
      return (!STEP.SHOWS || W.SHOWS(STEP.SHOWS)) &&
             (STEP.WHAT == CHECK::NOTHING || VIEW_DIFFERENCES(W, *SHOT).empty());
    };
    if (AWAIT_VIEW(X, SAME, &STEP == &STEPS.front() ? START_TIMEOUT_MS : STEP_TIMEOUT_MS, V)) continue;
    ADD_FAILURE() << "the console differs from the scripted console's screen:\n"
                  << VIEW_DIFFERENCES(V, *SHOT) << "the console holds:\n"
                  << V.TEXT();
    return false;
  }
  return true;
}

// The program's exit code as console_peek wrote it, -1 when none came.
int AWAIT_EXIT(const X_SESSION& X, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  while (NOW_MS() < END) {
    std::ifstream F(X.SCREEN_FILE() + ".exit");
    int CODE = -1;
    if (F >> CODE) return CODE;
    usleep(100000);
  }
  return -1;
}

#define START_X_SESSION(X)                                                      \
  NEEDS((std::vector<std::string>{"wine", "Xvfb", "xdotool"}), true);           \
  X_SESSION X;                                                                  \
  ASSERT_TRUE(START_X(X)) << "Xvfb or wine's windowed console did not come up"; \
  static_cast<void>(0)

// A session in the windowed console: the splash and the title passed with
// x, the period question compared, then the steps THEN.
std::vector<STEP> AT_THE_PERIOD_QUESTION(const std::vector<STEP>& THEN) {
  std::vector<STEP> STEPS = {
      {"splash", "", "", "Tamberlyn Software", CHECK::NOTHING},
      {"title", "x", "key x", "For the working stiff", CHECK::NOTHING},
      {"period question", "x", "key x"},
  };
  STEPS.insert(STEPS.end(), THEN.begin(), THEN.end());
  return STEPS;
}

// In the windowed console: the left button takes a field and the right
// one leaves one, the insert cursor is the taller one, a window made
// smaller than 80 x 25 shows the notice and holds the keys typed meanwhile,
// and the page comes back whole at the old size; Ctrl-C ends with 255.
TEST(WineWindow, ClicksInsertCursorAndTooSmallWindow) {
  const std::vector<STEP> STEPS = AT_THE_PERIOD_QUESTION({
      {"1 typed", "1", "type 1"},
      {"Ins: the taller cursor", "~I", "key Insert"},
      {"the left button takes the field", "~l", "click 1", "Hourly Pay Rate?"},
      {"7 typed", "7", "type 7"},
      {"the right button leaves it", "~r", "click 3", "How many hours"},
      {"4 typed", "4", "type 4"},
  });
  const script::RESULT WANT = WINDOWS_SCREENS(STEPS);
  START_X_SESSION(X);
  if (!RUN_X_STEPS(X, STEPS, WANT)) return;

  // Below 80 x 25: the notice, and a 5 typed meanwhile is held.
  XDOTOOL(X, {"windowsize", X.WINDOW, std::to_string(X.WIDTH_PX / 2), std::to_string(X.HEIGHT_PX / 2)});
  CONSOLE_VIEW V;
  ASSERT_TRUE(AWAIT_VIEW(
      X, [](const CONSOLE_VIEW& W) { return W.SHOWS("80 x 25"); }, STEP_TIMEOUT_MS, V))
      << "no notice in the small window:\n"
      << V.TEXT();
  EXPECT_TRUE(V.W < 80 || V.H < 25) << "the window did not get smaller";
  X_INPUT(X, "type 5");
  usleep(500000);
  V = READ_VIEW(X.SCREEN_FILE());
  EXPECT_TRUE(V.SHOWS("80 x 25")) << "the key typed in the small window reached it:\n" << V.TEXT();

  // Back to a size that holds the page: the screen whole, the 5 in the field.
  const std::vector<STEP> BACK = {{"45 in the field", "5", ""}};
  std::vector<STEP> ALL = STEPS;
  ALL.insert(ALL.end(), BACK.begin(), BACK.end());
  const script::RESULT WANT_BACK = WINDOWS_SCREENS(ALL);
  XDOTOOL(X, {"windowsize", X.WINDOW, std::to_string(X.WIDTH_PX + 40), std::to_string(X.HEIGHT_PX + 40)});
  if (!RUN_X_STEPS(X, BACK, WANT_BACK)) return;

  X_INPUT(X, "key ctrl+c");
  EXPECT_EQ(AWAIT_EXIT(X, STEP_TIMEOUT_MS), 255);
}

// The screen buffer is the window's size while the program runs: the
// wheel over the window (which scrolls a taller buffer's rows into it)
// leaves the page where it is, at the first size and after the window was
// made larger and then as small as before (wine makes the buffer grow with
// the window, but not shrink). Alt with the keypad's 5 and 3 types a 5
// (wine leaves the character out of Alt's release). On the way out the
// buffer has its old size again and its last row as it was.
TEST(WineWindow, WheelLeavesThePageAndAltWithTheKeypadTypes) {
  const std::vector<STEP> STEPS = AT_THE_PERIOD_QUESTION({
      {"the wheel turned down", "", "click --repeat 3 5"},
      {"Alt with keypad 5, 3 types 5", "5", "keydown Alt_L key KP_5 KP_3 keyup Alt_L"},
  });
  const std::vector<STEP> AFTER_RESIZE = {
      {"the wheel turned down again", "", "click --repeat 3 5"},
      {"3 typed", "3", "type 3"},
  };
  std::vector<STEP> ALL = STEPS;
  ALL.insert(ALL.end(), AFTER_RESIZE.begin(), AFTER_RESIZE.end());
  const script::RESULT WANT = WINDOWS_SCREENS(ALL);
  START_X_SESSION(X);
  if (!RUN_X_STEPS(X, STEPS, WANT)) return;
  CONSOLE_VIEW V = READ_VIEW(X.SCREEN_FILE());
  EXPECT_TRUE(V.BUFFER_W == V.W && V.BUFFER_H == V.H)
      << "buffer " << V.BUFFER_W << " x " << V.BUFFER_H << ", window " << V.W << " x " << V.H;
  EXPECT_GT(V.FOUND_H, V.H) << "the console's buffer was no taller than its window: nothing to scroll";

  // Ten columns and three rows larger, then the first size again.
  int PX_W = 0, PX_H = 0;
  ASSERT_TRUE(WINDOW_PIXELS(X, PX_W, PX_H));
  XDOTOOL(X, {"windowsize", X.WINDOW, std::to_string(PX_W + PX_W / 8), std::to_string(PX_H + PX_H * 3 / 25)});
  ASSERT_TRUE(AWAIT_VIEW(
      X, [](const CONSOLE_VIEW& W) { return W.W == 90 && W.H == 28; }, STEP_TIMEOUT_MS, V))
      << "the window did not become 90 x 28 but " << V.W << " x " << V.H;
  XDOTOOL(X, {"windowsize", X.WINDOW, std::to_string(PX_W), std::to_string(PX_H)});
  ASSERT_TRUE(AWAIT_VIEW(
      X, [](const CONSOLE_VIEW& W) { return W.W == 80 && W.H == 25; }, STEP_TIMEOUT_MS, V))
      << "the window did not become 80 x 25 again but " << V.W << " x " << V.H;
  if (!RUN_X_STEPS(X, AFTER_RESIZE, WANT)) return;
  V = READ_VIEW(X.SCREEN_FILE());
  EXPECT_TRUE(V.BUFFER_W == 80 && V.BUFFER_H == 25) << "buffer " << V.BUFFER_W << " x " << V.BUFFER_H;

  X_INPUT(X, "key ctrl+c");
  ASSERT_EQ(AWAIT_EXIT(X, STEP_TIMEOUT_MS), 255);
  V = READ_VIEW(X.SCREEN_FILE());
  EXPECT_TRUE(V.BUFFER_W == V.FOUND_W && V.BUFFER_H == V.FOUND_H)
      << "buffer " << V.BUFFER_W << " x " << V.BUFFER_H << ", found " << V.FOUND_W << " x " << V.FOUND_H;
  EXPECT_NE(V.LAST_ROW.find("console_peek's mark"), std::string::npos)
      << "the buffer's last row is now \"" << V.LAST_ROW << "\"";
}

}   // namespace
