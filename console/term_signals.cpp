/*
 * Saves the settings of standard input, switches it to raw mode and has both exit and fatal
 * signals undo that. TAKE comes first: until it succeeds, RAW_AGAIN and GIVE_BACK do nothing.
 * LEAVE and AT_EXIT both go through GIVE_BACK, whose flag lets one pass until the next TAKE. WAKE
 * just puts a byte in a pipe, which TAKE_WAKE drains outside the handler.
 */
#include "console/term_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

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

char RESTORE_BYTES[512];
volatile size_t RESTORE_LENGTH = 0;

void WRITE_ALL(const char* P, size_t N) {
  while (N > 0) {
    const ssize_t W = write(1, P, N);
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) return;
    P += W;
    N -= size_t(W);
  }
}

void WAKE(int) {
  // The interrupted code may be about to read errno, so the handler leaves it as found.
  const int SAVED = errno;
  const char B = 1;
  if (write(PIPE_FDS[1], &B, 1) < 0) {
  }
  errno = SAVED;
}

// A terminating or crash signal: the terminal put back, then the signal's
// own action, so that the process ends as the signal would end it.
void LEAVE(int SIG) {
  GIVE_BACK();
  signal(SIG, SIG_DFL);
  // A signal is blocked while its handler runs; without unblocking, raise would leave it pending
  // and SIGTERM would end as exit code 143 (128 + 15), not as a death by signal.
  sigset_t SET;
  sigemptyset(&SET);
  sigaddset(&SET, SIG);
  sigprocmask(SIG_UNBLOCK, &SET, nullptr);
  raise(SIG);
  _exit(128 + SIG);
}

void AT_EXIT() { GIVE_BACK(); }

void ON(int SIG, void (*HANDLER)(int), int FLAGS) {
  struct sigaction A {};
  A.sa_handler = HANDLER;
  sigemptyset(&A.sa_mask);
  A.sa_flags = FLAGS;
  sigaction(SIG, &A, nullptr);
}

}  // namespace

bool TAKE() {
  if (tcgetattr(0, &KEPT) != 0) return false;
  TAKEN = true;
  GIVEN_BACK = 0;
  if (PIPE_FDS[0] < 0 && pipe(PIPE_FDS) == 0) {
    for (int FD : PIPE_FDS) {
      // Non-blocking, so WAKE cannot stall on a full pipe and the loop in TAKE_WAKE ends once it
      // is empty.
      fcntl(FD, F_SETFL, fcntl(FD, F_GETFL) | O_NONBLOCK);
      fcntl(FD, F_SETFD, FD_CLOEXEC);
    }
  }
  std::atexit(AT_EXIT);
  for (int SIG : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
    ON(SIG, LEAVE, 0);
  ON(SIGWINCH, WAKE, SA_RESTART);
  ON(SIGCONT, WAKE, SA_RESTART);
  ON(SIGPIPE, SIG_IGN, 0);
  RAW_AGAIN();
  return true;
}

void RAW_AGAIN() {
  if (!TAKEN) return;
  // Built from KEPT, not the current settings, so repeated calls give the same result.
  termios RAW = KEPT;
  RAW.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  RAW.c_oflag &= ~tcflag_t(OPOST);
  // Without ISIG, Ctrl-C arrives as byte 3 instead of raising SIGINT.
  RAW.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  RAW.c_cflag = (RAW.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  RAW.c_cc[VMIN] = 1;
  RAW.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &RAW);
}

void SET_RESTORE_BYTES(const char* BYTES, size_t N) {
  if (N > sizeof RESTORE_BYTES) N = sizeof RESTORE_BYTES;
  RESTORE_LENGTH = 0;   // a signal meanwhile writes nothing half-made
  std::memcpy(RESTORE_BYTES, BYTES, N);
  RESTORE_LENGTH = N;
}

void GIVE_BACK() {
  if (!TAKEN || GIVEN_BACK) return;
  // Set before writing, so that a signal landing midway does not start the restore again.
  GIVEN_BACK = 1;
  WRITE_ALL(RESTORE_BYTES, RESTORE_LENGTH);
  tcsetattr(0, TCSANOW, &KEPT);
}

int WAKE_FD() { return PIPE_FDS[0]; }

bool TAKE_WAKE() {
  char BUF[64];
  bool ANY = false;
  while (read(PIPE_FDS[0], BUF, sizeof BUF) > 0) ANY = true;
  return ANY;
}

}  // namespace term_signals
