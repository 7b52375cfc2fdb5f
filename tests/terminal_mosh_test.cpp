// The real program through mosh, with TERM=xterm-256color, whose description
// lists the repeat sequence, which mosh does not do. mosh-server runs on the
// loopback address with the program in its own pseudo-terminal, and
// mosh-client runs on the user's terminal (tests/support/user_terminal.h), an 80 x 25
// pseudo-terminal read by libvterm. Keys go in as an xterm sends them; mosh
// draws on the user's terminal what its own emulator made of the program's
// output, and every screen and the editing keys are compared cell for cell
// with the scripted console's screens of the same session. (mosh 1.4 does
// not pass the cursor's shape on: the user's terminal keeps its own.)
//
// Hermetic: a fresh temporary folder as home, a UTF-8 locale (mosh insists),
// no network beyond 127.0.0.1, the client's prediction off (what it shows is
// then only what the server sent), and the client, the server and the
// program ended at the end of every test; a server left behind by a test
// killed midway goes by itself once it has heard nothing for a minute.
// Where no UDP datagram goes through the loopback address, mosh cannot run
// and the tests are skipped saying so.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/user_terminal.h"

namespace {

namespace ut = user_terminal;

// Why a datagram cannot go from one socket on 127.0.0.1 to another, or ""
// when it can.
std::string LOOPBACK_FAULT() {
  const int A = socket(AF_INET, SOCK_DGRAM, 0), B = socket(AF_INET, SOCK_DGRAM, 0);
  std::string FAULT;
  sockaddr_in AT{};
  socklen_t LEN = sizeof AT;
  AT.sin_family = AF_INET;
  AT.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  pollfd P{A, POLLIN, 0};
  char BYTE = 0;
  if (A < 0 || B < 0)
    FAULT = std::string("socket: ") + std::strerror(errno);
  else if (bind(A, reinterpret_cast<sockaddr*>(&AT), sizeof AT) != 0 ||
           getsockname(A, reinterpret_cast<sockaddr*>(&AT), &LEN) != 0)
    FAULT = std::string("bind to 127.0.0.1: ") + std::strerror(errno);
  else if (sendto(B, "x", 1, 0, reinterpret_cast<sockaddr*>(&AT), sizeof AT) != 1)
    FAULT = std::string("send to 127.0.0.1: ") + std::strerror(errno);
  else if (poll(&P, 1, 2000) <= 0 || recv(A, &BYTE, 1, 0) != 1)
    FAULT = "a datagram sent to 127.0.0.1 never came";
  if (A >= 0) close(A);
  if (B >= 0) close(B);
  return FAULT;
}

struct SESSION {
  std::string FOLDER;   // home, the server's output, the pane's process id
  pid_t SERVER = -1;    // mosh-server, detached: not our child
  ut::TERMINAL T;       // the user's terminal, mosh-client on it

  SESSION() = default;
  SESSION(const SESSION&) = delete;
  SESSION& operator=(const SESSION&) = delete;
  ~SESSION() { END(); }

  std::string PID_FILE() const { return FOLDER + "/pane.pid"; }

  // The client, the program with its shell (a process group of its own in
  // the server's pseudo-terminal), the server; then the folder.
  void END() {
    if (FOLDER.empty()) return;
    ut::STOP(T, 0);
    const pid_t PANE = std::atoi(ut::READ_FILE(PID_FILE()).c_str());
    if (PANE > 1) kill(-PANE, SIGKILL);
    ut::END_PROCESS(SERVER, 3000);
    std::error_code IGNORED;
    std::filesystem::remove_all(FOLDER, IGNORED);
    FOLDER.clear();
  }
};

// The number after TAG in TEXT, or "".
std::string AFTER(const std::string& TEXT, const std::string& TAG) {
  const size_t AT = TEXT.find(TAG);
  if (AT == std::string::npos) return "";
  size_t END = AT + TAG.size();
  while (END < TEXT.size() && TEXT[END] != ' ' && TEXT[END] != '\n' && TEXT[END] != ']') ++END;
  return TEXT.substr(AT + TAG.size(), END - AT - TAG.size());
}

// Starts mosh-server with the program, then mosh-client on the user's
// terminal; "" when both run, else what went wrong.
std::string START(SESSION& S) {
  char TEMPLATE[] = "/tmp/pay-mosh-XXXXXX";
  if (!mkdtemp(TEMPLATE)) return "no temporary folder";
  S.FOLDER = TEMPLATE;
  S.T.NAME = "mosh";
  // The server prints where it listens and its key, then detaches.
  std::vector<std::string> ARGS = {"mosh-server", "new", "-i",  "127.0.0.1", "-p",
                                   "61000:61999", "-c",  "256", "--"};
  for (const std::string& A : ut::PANE_COMMAND("xterm-256color", {}, {}, S.PID_FILE())) ARGS.push_back(A);
  const std::string OUT = S.FOLDER + "/server.out", ERR = S.FOLDER + "/server.err";
  const pid_t STARTER = fork();
  if (STARTER == 0) {
    const int NUL = open("/dev/null", O_RDWR), O = open(OUT.c_str(), O_WRONLY | O_CREAT, 0600),
              E = open(ERR.c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(NUL, 0);
    dup2(O, 1);
    dup2(E, 2);
    setenv("HOME", S.FOLDER.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("MOSH_SERVER_NETWORK_TMOUT", "60", 1);
    for (const char* V : {"LC_ALL", "LC_CTYPE", "TMUX", "TMUX_PANE", "STY", "WINDOW", "COLORTERM",
                          "SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"})
      unsetenv(V);
    ut::EXEC(ARGS);
  }
  if (STARTER < 0) return "fork failed";
  const int STATUS = ut::WAIT_CHILD(STARTER, 10000);
  const std::string SAID = ut::READ_FILE(OUT), ERRORS = ut::READ_FILE(ERR);
  S.SERVER = std::atoi(AFTER(ERRORS, "detached, pid = ").c_str());
  if (STATUS == -1) {
    kill(STARTER, SIGKILL);
    waitpid(STARTER, nullptr, 0);
    return "mosh-server did not detach:\n" + ERRORS;
  }
  const std::string PORT = AFTER(SAID, "MOSH CONNECT "), KEY = AFTER(SAID, "MOSH CONNECT " + PORT + " ");
  if (PORT.empty() || KEY.empty() || S.SERVER <= 1) return "mosh-server did not start:\n" + SAID + ERRORS;
  if (!ut::START(S.T, {"mosh-client", "127.0.0.1", PORT},
                 {"HOME=" + S.FOLDER, "MOSH_KEY=" + KEY, "MOSH_PREDICTION_DISPLAY=never"}))
    return "mosh-client could not be started";
  return "";
}

bool INSTALLED() {
  const std::string FOUND =
      ut::RUN_COMMAND({"sh", "-c", "command -v mosh-server && command -v mosh-client"}, {});
  return FOUND.find("mosh-client") != std::string::npos;
}

#define START_SESSION(S)                                                                         \
  if (const std::string WHY = LOOPBACK_FAULT(); !WHY.empty())                                    \
    GTEST_SKIP() << "mosh needs UDP on the loopback address, which does not work here: " << WHY; \
  ASSERT_TRUE(INSTALLED()) << "mosh-server and mosh-client are not both installed";              \
  SESSION S;                                                                                     \
  if (const std::string FAULT = START(S); !FAULT.empty()) FAIL() << FAULT;                       \
  static_cast<void>(0)

TEST(TerminalMosh, EveryScreenCellForCellInItsColours) {
  const script::RESULT WANT = ut::EXPECTED(ut::EVERY_SCREEN);
  START_SESSION(S);
  ut::RUN_STEPS(S.T, ut::EVERY_SCREEN, WANT, true);
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

TEST(TerminalMosh, EditingKeysAndEsc) {
  const script::RESULT WANT = ut::EXPECTED(ut::EDITING_KEYS);
  START_SESSION(S);
  if (!ut::RUN_STEPS(S.T, ut::EDITING_KEYS, WANT, false)) return;
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

}   // namespace
