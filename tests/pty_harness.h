// Runs the program on a real pseudo-terminal, for the end-to-end and fault
// tests: start with a chosen size and environment, read what it draws, type
// keys, resize, end it, read the terminal's settings afterwards; and a small
// terminal model that turns what the program sent back into a screen of
// text. PAY_E2E_BINARY in the environment runs another binary in place of
// the program.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pty_harness {

inline const char* BINARY() {
  const char* B = std::getenv("PAY_E2E_BINARY");
  return B && *B ? B : PAY_BINARY;
}

inline uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

// ---- A terminal model: enough of an xterm to read the program's screens -------

constexpr int MAX_W = 200, MAX_H = 80;

struct SCREEN {
  int W = 80, H = 25;
  std::vector<std::string> CELLS = std::vector<std::string>(MAX_W * MAX_H, " ");   // one glyph each
  int ROW = 0, COL = 0;
  bool WRAP = false;            // the last column written, the wrap not yet done
  std::string LAST = " ";       // the last glyph, for CSI n b
  bool PEN_PLAIN = true;        // the rendition is the terminal's default
  bool CURSOR_VISIBLE = true;
  bool MOUSE_MOTION = false;    // ?1003
  bool MOUSE_SGR = false;       // ?1006
  bool ACS = false;             // line-drawing set selected
  int SHAPE = 0;                // as set by CSI n SP q
  int COLOUR_SGRS = 0;          // colour parameters seen (30-49, 90-107)
  int BELLS = 0;
  int ODD = 0;                  // bytes or sequences the model does not know
  std::string ODD_WHAT;
  size_t USED = 0;              // bytes of the stream taken so far
};

inline std::string& CELL(SCREEN& S, int R, int C) { return S.CELLS[size_t(R * MAX_W + C)]; }

inline void SCROLL(SCREEN& S) {
  for (int R = 1; R < S.H; ++R)
    for (int C = 0; C < S.W; ++C) CELL(S, R - 1, C) = CELL(S, R, C);
  for (int C = 0; C < S.W; ++C) CELL(S, S.H - 1, C) = " ";
}

inline void PUT(SCREEN& S, const std::string& G) {
  if (S.WRAP) {
    S.WRAP = false;
    S.COL = 0;
    if (S.ROW == S.H - 1) SCROLL(S);
    else ++S.ROW;
  }
  CELL(S, S.ROW, S.COL) = S.ACS ? "acs:" + G : G;
  S.LAST = G;
  if (S.COL == S.W - 1) S.WRAP = true;
  else ++S.COL;
}

inline void ERASE(SCREEN& S, int R, int FROM, int TO) {
  for (int C = FROM; C < TO; ++C) CELL(S, R, C) = " ";
}

inline void CLAMP(SCREEN& S) {
  if (S.ROW < 0) S.ROW = 0;
  if (S.ROW >= S.H) S.ROW = S.H - 1;
  if (S.COL < 0) S.COL = 0;
  if (S.COL >= S.W) S.COL = S.W - 1;
}

inline void ODD(SCREEN& S, const std::string& WHAT) {
  ++S.ODD;
  if (S.ODD_WHAT.size() < 200) S.ODD_WHAT += WHAT + " ";
}

inline void SGR(SCREEN& S, const std::vector<int>& P) {
  if (P.empty()) S.PEN_PLAIN = true;
  for (int V : P) {
    if (V == 0) S.PEN_PLAIN = true;
    else if (V == 1 || V == 4 || V == 5 || V == 7) S.PEN_PLAIN = false;
    else if (V == 22 || V == 24 || V == 25 || V == 27 || V == 39 || V == 49) {
    } else if ((V >= 30 && V <= 37) || (V >= 40 && V <= 47) || (V >= 90 && V <= 97) || (V >= 100 && V <= 107)) {
      S.PEN_PLAIN = false;
      ++S.COLOUR_SGRS;
    } else {
      ODD(S, "SGR " + std::to_string(V));
    }
  }
}

// Takes the complete part of what came after S.USED; a sequence cut off at
// the end waits for the rest.
inline void FEED(SCREEN& S, const std::string& ALL) {
  size_t I = S.USED;
  while (I < ALL.size()) {
    const uint8_t B = uint8_t(ALL[I]);
    if (B == 27) {
      if (I + 1 >= ALL.size()) break;
      const char B1 = ALL[I + 1];
      if (B1 == '(') {
        if (I + 2 >= ALL.size()) break;
        S.ACS = ALL[I + 2] == '0';
        I += 3;
        continue;
      }
      if (B1 != '[') {
        ODD(S, std::string("ESC ") + B1);
        I += 2;
        continue;
      }
      size_t J = I + 2;
      bool PRIVATE = false;
      if (J < ALL.size() && ALL[J] == '?') {
        PRIVATE = true;
        ++J;
      }
      std::vector<int> P;
      std::string NUM;
      bool ANY = false;
      while (J < ALL.size() && ((ALL[J] >= '0' && ALL[J] <= '9') || ALL[J] == ';')) {
        if (ALL[J] == ';') {
          P.push_back(NUM.empty() ? 0 : std::atoi(NUM.c_str()));
          NUM.clear();
        } else {
          NUM += ALL[J];
        }
        ANY = true;
        ++J;
      }
      if (ANY) P.push_back(NUM.empty() ? 0 : std::atoi(NUM.c_str()));
      bool SPACE = false;
      if (J < ALL.size() && ALL[J] == ' ') {
        SPACE = true;
        ++J;
      }
      if (J >= ALL.size()) break;
      const char F = ALL[J];
      I = J + 1;
      const int N = P.empty() || P[0] == 0 ? 1 : P[0];
      if (PRIVATE) {
        if (F != 'h' && F != 'l') {
          ODD(S, std::string("CSI ? ") + F);
          continue;
        }
        for (int V : P) {
          if (V == 25) S.CURSOR_VISIBLE = F == 'h';
          else if (V == 1003) S.MOUSE_MOTION = F == 'h';
          else if (V == 1006) S.MOUSE_SGR = F == 'h';
          else if (V != 12) ODD(S, "mode " + std::to_string(V));
        }
        continue;
      }
      if (SPACE) {
        if (F == 'q') S.SHAPE = P.empty() ? 0 : P[0];
        else ODD(S, std::string("CSI SP ") + F);
        continue;
      }
      if (F != 'm' && F != 'b' && F != 'K' && F != 'J') S.WRAP = false;
      switch (F) {
        case 'H': case 'f':
          S.ROW = (P.size() > 0 && P[0] ? P[0] : 1) - 1;
          S.COL = (P.size() > 1 && P[1] ? P[1] : 1) - 1;
          break;
        case 'A': S.ROW -= N; break;
        case 'B': S.ROW += N; break;
        case 'C': S.COL += N; break;
        case 'D': S.COL -= N; break;
        case 'G': S.COL = N - 1; break;
        case 'd': S.ROW = N - 1; break;
        case 'm': SGR(S, P); break;
        case 'K': ERASE(S, S.ROW, S.COL, S.W); break;
        case 'J':
          if (!P.empty() && P[0] == 2) {
            for (int R = 0; R < S.H; ++R) ERASE(S, R, 0, S.W);
          } else {
            ERASE(S, S.ROW, S.COL, S.W);
            for (int R = S.ROW + 1; R < S.H; ++R) ERASE(S, R, 0, S.W);
          }
          break;
        case 'b':
          for (int K = 0; K < N; ++K) PUT(S, S.LAST);
          break;
        default: ODD(S, std::string("CSI ") + F);
      }
      CLAMP(S);
      continue;
    }
    if (B == '\r') { S.COL = 0; S.WRAP = false; ++I; continue; }
    if (B == '\n') {
      S.WRAP = false;
      if (S.ROW == S.H - 1) SCROLL(S);
      else ++S.ROW;
      ++I;
      continue;
    }
    if (B == '\b') { if (S.COL > 0) --S.COL; S.WRAP = false; ++I; continue; }
    if (B == '\a') { ++S.BELLS; ++I; continue; }
    if (B == 14 || B == 15) { S.ACS = B == 14; ++I; continue; }
    if (B < 32 || B == 127) { ODD(S, "control " + std::to_string(B)); ++I; continue; }
    const size_t LEN = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 1;
    if (I + LEN > ALL.size()) break;
    PUT(S, ALL.substr(I, LEN));
    I += LEN;
  }
  S.USED = I;
}

// A new size, as a terminal takes it: the content stays at the top left.
inline void RESIZE(SCREEN& S, int W, int H) {
  for (int R = 0; R < MAX_H; ++R)
    for (int C = 0; C < MAX_W; ++C)
      if (R >= H || C >= W) CELL(S, R, C) = " ";
  S.W = W;
  S.H = H;
  S.WRAP = false;
  CLAMP(S);
}

inline std::string ROW_TEXT(SCREEN& S, int R) {
  std::string T;
  for (int C = 0; C < S.W; ++C) T += CELL(S, R, C);
  return T;
}

// The row on which TEXT shows, or -1.
inline int FIND_ROW(SCREEN& S, const std::string& TEXT) {
  for (int R = 0; R < S.H; ++R)
    if (ROW_TEXT(S, R).find(TEXT) != std::string::npos) return R;
  return -1;
}

inline std::string ALL_TEXT(SCREEN& S) {
  std::string T;
  for (int R = 0; R < S.H; ++R) T += ROW_TEXT(S, R) + "\n";
  return T;
}

// ---- The program on a pseudo-terminal ---------------------------------------------

struct OPTIONS {
  int COLS = 80, ROWS = 25;
  const char* TERM = "xterm-256color";   // null: TERM unset
  bool NONBLOCKING = false;              // the terminal's file opened non-blocking
  int STDOUT_FD = -1;                    // standard output on this file in place of the terminal
};

struct RUN {
  pid_t PID = -1;
  int MASTER = -1;
  int SLAVE = -1;        // kept open so the settings can be read after the end
  std::string SLAVE_NAME;
  std::string OUT;       // everything the program sent
  std::string STTY_BEFORE;
  SCREEN SHOWN;          // what a terminal would show of OUT
  rusage USAGE{};        // the program's resource use, once it ended
};

inline std::string STTY(const RUN& R) {
  const std::string CMD = "stty -a -F " + R.SLAVE_NAME + " 2>&1";
  FILE* P = popen(CMD.c_str(), "r");
  std::string S;
  char BUF[512];
  while (P && std::fgets(BUF, sizeof BUF, P)) S += BUF;
  if (P) pclose(P);
  return S;
}

inline RUN START(const OPTIONS& O = OPTIONS()) {
  RUN R;
  winsize W{};
  W.ws_row = uint16_t(O.ROWS);
  W.ws_col = uint16_t(O.COLS);
  char NAME[128];
  if (openpty(&R.MASTER, &R.SLAVE, NAME, nullptr, &W) != 0) return R;
  R.SLAVE_NAME = NAME;
  R.SHOWN.W = O.COLS;
  R.SHOWN.H = O.ROWS;
  R.STTY_BEFORE = STTY(R);
  R.PID = fork();
  if (R.PID == 0) {
    setsid();
    ioctl(R.SLAVE, TIOCSCTTY, 0);
    if (O.NONBLOCKING) fcntl(R.SLAVE, F_SETFL, fcntl(R.SLAVE, F_GETFL) | O_NONBLOCK);
    dup2(R.SLAVE, 0);
    dup2(O.STDOUT_FD >= 0 ? O.STDOUT_FD : R.SLAVE, 1);
    dup2(R.SLAVE, 2);
    close(R.MASTER);
    if (R.SLAVE > 2) close(R.SLAVE);
    if (O.STDOUT_FD > 2) close(O.STDOUT_FD);
    rlimit NO_CORE{0, 0};
    setrlimit(RLIMIT_CORE, &NO_CORE);
    if (O.TERM) setenv("TERM", O.TERM, 1);
    else unsetenv("TERM");
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    execl(BINARY(), BINARY(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return R;
}

// Reads what came, without waiting; false when nothing was there.
inline bool DRAIN_ONCE(RUN& R, int POLL_MS) {
  pollfd P{R.MASTER, POLLIN, 0};
  if (poll(&P, 1, POLL_MS) <= 0) return false;
  char BUF[16384];
  const ssize_t N = read(R.MASTER, BUF, sizeof BUF);
  if (N <= 0) {
    if (POLL_MS > 0) usleep(uint32_t(POLL_MS) * 1000);   // hung up: do not spin
    return false;
  }
  R.OUT.append(BUF, size_t(N));
  FEED(R.SHOWN, R.OUT);
  return true;
}

// Reads what the program sends for up to MS milliseconds, or until TEXT
// has come in the raw output (when TEXT is not empty). True when TEXT came.
inline bool READ(RUN& R, int MS, const std::string& TEXT = "") {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  const size_t FROM = R.OUT.size();
  while (NOW_MS() < END) {
    if (!TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos) return true;
    DRAIN_ONCE(R, 20);
  }
  return !TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos;
}

// Reads until TEXT shows on the modelled screen; true when it did within MS.
inline bool UNTIL_SHOWN(RUN& R, const std::string& TEXT, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  for (;;) {
    if (FIND_ROW(R.SHOWN, TEXT) >= 0) return true;
    if (NOW_MS() >= END) return false;
    DRAIN_ONCE(R, 20);
  }
}

// Reads until the program has sent nothing for QUIET_MS (at most MS in all).
inline void SETTLE(RUN& R, int QUIET_MS = 150, int MS = 3000) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  uint64_t LAST = NOW_MS();
  while (NOW_MS() < END && NOW_MS() < LAST + uint64_t(QUIET_MS))
    if (DRAIN_ONCE(R, 10)) LAST = NOW_MS();
}

inline void SEND(RUN& R, const std::string& BYTES) {
  if (write(R.MASTER, BYTES.data(), BYTES.size()) != ssize_t(BYTES.size()))
    ADD_FAILURE() << "write to the terminal failed";
}

// A new terminal size; the kernel tells the program with SIGWINCH. What came
// before is taken at the old size first, as a terminal would.
inline void RESIZE(RUN& R, int COLS, int ROWS) {
  while (DRAIN_ONCE(R, 0)) {
  }
  winsize W{};
  W.ws_row = uint16_t(ROWS);
  W.ws_col = uint16_t(COLS);
  ioctl(R.MASTER, TIOCSWINSZ, &W);
  RESIZE(R.SHOWN, COLS, ROWS);
}

// Waits for the end (reading the output meanwhile); the wait status, or -1
// when the program did not end within MS.
inline int FINISH(RUN& R, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  int STATUS = 0;
  while (NOW_MS() < END) {
    if (wait4(R.PID, &STATUS, WNOHANG, &R.USAGE) == R.PID) {
      if (R.MASTER >= 0) READ(R, 30);
      R.PID = -1;
      return STATUS;
    }
    if (R.MASTER >= 0) READ(R, 10);
    else usleep(2000);
  }
  return -1;
}

inline void STOP(RUN& R) {
  if (R.PID > 0) {
    kill(R.PID, SIGKILL);
    waitpid(R.PID, nullptr, 0);
    R.PID = -1;
  }
  if (R.MASTER >= 0) close(R.MASTER);
  if (R.SLAVE >= 0) close(R.SLAVE);
  R.MASTER = R.SLAVE = -1;
}

// CPU time the process used so far, in milliseconds (from /proc).
inline long CPU_MS(pid_t PID) {
  const std::string PATH = "/proc/" + std::to_string(PID) + "/stat";
  FILE* F = std::fopen(PATH.c_str(), "r");
  if (!F) return -1;
  char BUF[1024];
  const size_t N = std::fread(BUF, 1, sizeof BUF - 1, F);
  std::fclose(F);
  BUF[N] = 0;
  const char* P = std::strrchr(BUF, ')');
  if (!P) return -1;
  long UTIME = 0, STIME = 0;
  // Fields after the name: state, then 11 more before utime and stime.
  if (std::sscanf(P + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &UTIME, &STIME) != 2) return -1;
  return (UTIME + STIME) * 1000 / sysconf(_SC_CLK_TCK);
}

inline long CPU_MS(const rusage& U) {
  return long(U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1000 + long(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1000;
}

const char SPLASH_TEXT[] = "Tamberlyn Software";

inline bool SHOWS_SPLASH(RUN& R) {
  for (int I = 0; I < 150; ++I) {
    if (READ(R, 20, SPLASH_TEXT)) return true;
    if (waitpid(R.PID, nullptr, WNOHANG) == R.PID) {   // ended without one
      R.PID = -1;
      return false;
    }
  }
  return false;
}

// Everything the program turned on is off again at the end of its output.
inline void EXPECT_PUT_BACK(const RUN& R) {
  const std::string TAIL = R.OUT.substr(R.OUT.size() > 80 ? R.OUT.size() - 80 : 0);
  EXPECT_NE(TAIL.find("\x1b[?25h"), std::string::npos) << "cursor not shown again";
  EXPECT_NE(TAIL.find("\x1b[m"), std::string::npos) << "rendition not reset";
  EXPECT_NE(TAIL.find("\x1b[0 q"), std::string::npos) << "cursor shape not reset";
  EXPECT_NE(TAIL.find("\x1b[?1003l"), std::string::npos) << "mouse reporting left on";
  EXPECT_EQ(R.OUT.find("\x1b[?1049h"), std::string::npos) << "alternate screen used";
}

}  // namespace pty_harness

// Starts the program and waits for its splash screen; fails the test when
// the program shows none.
#define START_PROGRAM(R, ...)                                 \
  pty_harness::RUN R = pty_harness::START(__VA_ARGS__);       \
  ASSERT_GT(R.PID, 0);                                        \
  if (!pty_harness::SHOWS_SPLASH(R)) {                        \
    pty_harness::STOP(R);                                     \
    FAIL() << "the program shows no splash screen";           \
  }
