#include "console/terminal/term_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace term_signals {

namespace {

termios KEPT{};
bool TAKEN = false;
volatile sig_atomic_t GIVEN_BACK = 0;
int PIPE_FDS[2] = {-1, -1};

// Two buffers: the new bytes go into the one not in use, then become the
// one in use, so that a signal at any moment finds whole bytes.
char RESTORE_BYTES[2][512];
size_t RESTORE_LENGTH[2] = {0, 0};
volatile sig_atomic_t RESTORE_CURRENT = 0;

// The bytes the pipe carries.
constexpr char WAKE_RESIZE = 1;
constexpr char WAKE_INTERRUPT = 2;
constexpr char WAKE_CONTINUE = 3;

// Writes for a way out. A byte at a time, each once the terminal has room
// for it, so that no write blocks: a terminal that takes nothing for
// 100 ms five times over (its reader stalled) is given up on.
void WRITE_ALL(const char* P, size_t N) {
  int WAITS = 0;
  while (N > 0) {
    pollfd FD{1, POLLOUT, 0};
    const int READY = poll(&FD, 1, 100);
    if (READY < 0 && errno == EINTR) continue;
    if (READY == 0 && ++WAITS < 5) continue;
    if (READY <= 0 || !(FD.revents & POLLOUT)) return;
    const ssize_t W = write(1, P, 1);
    if (W < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (W <= 0) return;
    ++P;
    --N;
  }
}

void TELL(char B) {
  const int SAVED = errno;
  if (write(PIPE_FDS[1], &B, 1) < 0) {
  }
  errno = SAVED;
}

void RESIZED(int) { TELL(WAKE_RESIZE); }

void CONTINUED(int) { TELL(WAKE_CONTINUE); }

// An interrupt from outside is the Ctrl-Break key: the input wait hands it
// to the machine.
void INTERRUPT(int) { TELL(WAKE_INTERRUPT); }

// The handlers found in place of the ones installed here, called on: the
// library may run inside a program that has its own.
struct sigaction PREVIOUS[NSIG];

bool HAS_HANDLER(const struct sigaction& A) {
  if (A.sa_flags & SA_SIGINFO) return A.sa_sigaction != nullptr;
  return A.sa_handler != SIG_DFL && A.sa_handler != SIG_IGN;
}

bool IS_CRASH(int SIG) {
  return SIG == SIGSEGV || SIG == SIGBUS || SIG == SIGFPE || SIG == SIGILL || SIG == SIGABRT || SIG == SIGTRAP ||
         SIG == SIGSYS;
}

// A signal whose default action ends the process: the terminal put back,
// then the signal's own action, so that the process ends as the signal
// would end it. Where a handler was installed before, it is called instead
// (after the terminal is put back, for a crash, which it will not survive).
void LEAVE(int SIG, siginfo_t* INFO, void* CONTEXT) {
  const struct sigaction& OLD = PREVIOUS[SIG];
  if (!HAS_HANDLER(OLD)) END_BY(SIG);
  if (IS_CRASH(SIG)) GIVE_BACK();
  if (OLD.sa_flags & SA_SIGINFO)
    OLD.sa_sigaction(SIG, INFO, CONTEXT);
  else
    OLD.sa_handler(SIG);
}

void AT_EXIT() { GIVE_BACK(); }

// A stop from outside (the program reads Ctrl-Z as a key, so only another
// process sends it): the terminal is put back while the program is stopped;
// the continue that follows sets raw input again and redraws.
void STOP(int) {
  const int SAVED = errno;
  if (TAKEN && !GIVEN_BACK) {
    const int NOW = RESTORE_CURRENT;
    std::atomic_signal_fence(std::memory_order_acquire);
    WRITE_ALL(RESTORE_BYTES[NOW], RESTORE_LENGTH[NOW]);
    tcsetattr(0, TCSANOW, &KEPT);
  }
  // SIGSTOP, which stops even a program whose process group has no shell
  // left to continue it; whoever stopped it continues it.
  raise(SIGSTOP);
  errno = SAVED;
}

void ON(int SIG, void (*HANDLER)(int), int FLAGS) {
  struct sigaction A {};
  A.sa_handler = HANDLER;
  sigemptyset(&A.sa_mask);
  A.sa_flags = FLAGS;
  sigaction(SIG, &A, nullptr);
}

// Every signal whose default action ends the process, but the interrupt
// (Ctrl-Break) and the broken pipe (a write error, read as a hang-up).
// One that was being ignored stays ignored.
void ON_TERMINATING() {
  for (int SIG = 1; SIG < NSIG; ++SIG) {
    switch (SIG) {
      case SIGKILL: case SIGSTOP: case SIGINT: case SIGPIPE:
      case SIGCHLD: case SIGURG: case SIGWINCH: case SIGCONT:
      case SIGTSTP: case SIGTTIN: case SIGTTOU:
        continue;
      default:
        break;
    }
    struct sigaction A {};
    A.sa_sigaction = LEAVE;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_SIGINFO;
    if (sigaction(SIG, &A, &PREVIOUS[SIG]) != 0) continue;   // numbers the C library keeps for itself
    if (!(PREVIOUS[SIG].sa_flags & SA_SIGINFO) && PREVIOUS[SIG].sa_handler == SIG_IGN)
      sigaction(SIG, &PREVIOUS[SIG], nullptr);
  }
}

}  // namespace

void END_BY(int SIG) {
  GIVE_BACK();
  signal(SIG, SIG_DFL);
  sigset_t SET;
  sigemptyset(&SET);
  sigaddset(&SET, SIG);
  sigprocmask(SIG_UNBLOCK, &SET, nullptr);
  raise(SIG);
  _exit(128 + SIG);
}

bool TAKE() {
  if (tcgetattr(0, &KEPT) != 0) return false;
  TAKEN = true;
  GIVEN_BACK = 0;
  if (PIPE_FDS[0] < 0 && pipe(PIPE_FDS) == 0) {
    for (int FD : PIPE_FDS) {
      fcntl(FD, F_SETFL, fcntl(FD, F_GETFL) | O_NONBLOCK);
      fcntl(FD, F_SETFD, FD_CLOEXEC);
    }
  }
  std::atexit(AT_EXIT);
  ON_TERMINATING();
  ON(SIGINT, INTERRUPT, SA_RESTART);
  ON(SIGWINCH, RESIZED, SA_RESTART);
  ON(SIGCONT, CONTINUED, SA_RESTART);
  ON(SIGTSTP, STOP, SA_RESTART);
  ON(SIGPIPE, SIG_IGN, 0);
  RAW_AGAIN();
  return true;
}

void RAW_AGAIN() {
  if (!TAKEN) return;
  termios RAW = KEPT;
  RAW.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  RAW.c_oflag &= ~tcflag_t(OPOST);
  RAW.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  RAW.c_cflag = (RAW.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  RAW.c_cc[VMIN] = 1;
  RAW.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &RAW);
}

void SET_RESTORE_BYTES(const char* BYTES, size_t N) {
  const int NEXT = 1 - RESTORE_CURRENT;
  if (N > sizeof RESTORE_BYTES[NEXT]) N = sizeof RESTORE_BYTES[NEXT];
  std::memcpy(RESTORE_BYTES[NEXT], BYTES, N);
  RESTORE_LENGTH[NEXT] = N;
  // The bytes are in place before a handler can find them in use.
  std::atomic_signal_fence(std::memory_order_release);
  RESTORE_CURRENT = NEXT;
}

void GIVE_BACK() {
  if (!TAKEN || GIVEN_BACK) return;
  GIVEN_BACK = 1;
  const int NOW = RESTORE_CURRENT;
  std::atomic_signal_fence(std::memory_order_acquire);
  WRITE_ALL(RESTORE_BYTES[NOW], RESTORE_LENGTH[NOW]);
  // What was typed and not read goes with the program, not to the shell.
  tcflush(0, TCIFLUSH);
  tcsetattr(0, TCSANOW, &KEPT);
}

int WAKE_FD() { return PIPE_FDS[0]; }

WOKEN TAKE_WAKE() {
  WOKEN W{false, false, 0};
  char BUF[64];
  ssize_t N;
  while ((N = read(PIPE_FDS[0], BUF, sizeof BUF)) > 0)
    for (ssize_t I = 0; I < N; ++I) {
      if (BUF[I] == WAKE_INTERRUPT) ++W.INTERRUPTS;
      else if (BUF[I] == WAKE_CONTINUE) W.CONTINUED = W.RESIZED = true;
      else W.RESIZED = true;
    }
  return W;
}

}  // namespace term_signals
