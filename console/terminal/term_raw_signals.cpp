#include "console/terminal/term_raw_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace term_raw_signals {

namespace {

termios KEPT{};
bool TAKEN = false;
bool INSTALLED = false;
volatile sig_atomic_t GIVEN_BACK = 0;
int PIPE_FDS[2] = {-1, -1};

// Two buffers: the new bytes go into the one not in use, then it becomes
// the one in use, so that a signal at any moment finds whole bytes. Only
// the one not in use is ever grown, and only outside the handlers.
struct RESTORE_BUFFER {
  char* BYTES;
  size_t LENGTH;
  size_t MODES_LENGTH;   // the first bytes, that undo the session's modes
  size_t CURSOR_AT;      // where the cursor's placement goes
  size_t ROOM;           // for the bytes, and again for them with the placement
};
RESTORE_BUFFER RESTORE[2] = {{nullptr, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0}};
// The cursor's cell for the restore, as ROW * CURSOR_ROW_STEP + COL.
constexpr int CURSOR_ROW_STEP = 1 << 12;
volatile sig_atomic_t RESTORE_CURSOR = 0;
// The longest placement: Esc [ row ; col H.
constexpr size_t PLACEMENT_MAX = 16;
volatile sig_atomic_t RESTORE_CURRENT = 0;
volatile sig_atomic_t MODES_STATE = int(MODES::OFF);

// The bytes typed before the terminal was taken that have not been read yet.
size_t TYPED_BEFORE = 0;

// Until when the answers to the terminal's questions are due; 0: none are.
volatile uint64_t ANSWERS_UNTIL_MS = 0;

// The bytes the pipe carries.
constexpr char WAKE_RESIZE = 1;
constexpr char WAKE_INTERRUPT = 2;
constexpr char WAKE_CONTINUE = 3;

// A terminal that takes no output for this long holds the restore behind
// what is queued for it.
constexpr int STALL_MS = 100;

// Whether the terminal has room for output within MS milliseconds. A
// terminal that has hung up counts as having room: the write finds out.
bool ROOM_WITHIN(int MS) {
  const uint64_t END = CLOCK_MS() + uint64_t(MS);
  for (;;) {
    const uint64_t NOW = CLOCK_MS();
    pollfd FD{1, POLLOUT, 0};
    const int READY = poll(&FD, 1, NOW >= END ? 0 : int(END - NOW));
    if (READY > 0 || (READY < 0 && errno != EINTR)) return true;
    if (READY == 0) return false;
  }
}

// Where the piece of output that begins at AT ends: a control sequence
// or string whole, or a single byte.
size_t PIECE_END(const char* P, size_t N, size_t AT) {
  if (P[AT] != '\x1b' || AT + 1 >= N) return AT + 1;
  const char KIND = P[AT + 1];
  size_t I = AT + 2;
  if (KIND == '[') {
    while (I < N && !(P[I] >= 0x40 && P[I] <= 0x7e)) ++I;
    return I < N ? I + 1 : N;
  }
  if (KIND == 'P' || KIND == ']' || KIND == '_' || KIND == '^' || KIND == 'X') {
    for (; I < N; ++I) {
      if (P[I] == '\a') return I + 1;
      if (P[I] == '\x1b' && I + 1 < N && P[I + 1] == '\\') return I + 2;
    }
    return N;
  }
  I = AT + 1;
  while (I < N && P[I] >= 0x20 && P[I] <= 0x2f) ++I;
  return I < N ? I + 1 : N;
}

// Writes the restore bytes for a way out: a byte at a time, each once the
// terminal has room for it, so that no write blocks. When the terminal
// takes nothing for a moment, what is still queued for it (display output
// ahead of the restore, and any of the restore behind it) is dropped and
// the restore begins again, with all the room it needs: the display is
// going away, and the restore is what the user is left with. After
// RESTORE_MS the terminal is given up on, between two sequences: a
// sequence cut short would swallow what the shell writes next, so one
// begun is taken back out of the queue when the terminal has not read it.
void WRITE_RESTORE(const char* P, size_t N) {
  if (N == 0) return;
  const uint64_t GIVE_UP = CLOCK_MS() + RESTORE_MS;
  size_t DONE = 0, PIECE_FROM = 0, PIECE_TO = 0;
  while (DONE < N) {
    if (DONE == PIECE_TO) {
      PIECE_FROM = DONE;
      PIECE_TO = PIECE_END(P, N, DONE);
    }
    const uint64_t NOW = CLOCK_MS();
    if (NOW >= GIVE_UP) {
      if (DONE != PIECE_FROM) tcflush(1, TCOFLUSH);
      return;
    }
    const uint64_t LEFT = GIVE_UP - NOW;
    if (!ROOM_WITHIN(LEFT < STALL_MS ? int(LEFT) : STALL_MS)) {
      tcflush(1, TCOFLUSH);
      DONE = PIECE_FROM = PIECE_TO = 0;
      continue;
    }
    const ssize_t W = write(1, P + DONE, 1);
    if (W == 1)
      ++DONE;
    else if (W == 0 || (errno != EINTR && errno != EAGAIN))
      return;   // hung up
  }
}

// The restore bytes, those that undo the session's modes only while they
// are on; AFTER is what the modes are then.
void WRITE_CURRENT_RESTORE(MODES AFTER) {
  const int NOW = RESTORE_CURRENT;
  std::atomic_signal_fence(std::memory_order_acquire);
  const RESTORE_BUFFER& R = RESTORE[NOW];
  const bool ON = MODES_STATE == int(MODES::ON);
  const size_t FROM = ON ? 0 : R.MODES_LENGTH;
  if (ON) MODES_STATE = int(AFTER);
  if (R.LENGTH == 0) return;
  // The bytes with the cursor's placement, made up in the room after them.
  char* OUT = R.BYTES + R.LENGTH;
  size_t N = 0;
  for (size_t I = FROM; I < R.CURSOR_AT; ++I) OUT[N++] = R.BYTES[I];
  const int AT = RESTORE_CURSOR;
  char DIGITS[8];
  OUT[N++] = '\x1b';
  OUT[N++] = '[';
  for (const int V : {AT / CURSOR_ROW_STEP + 1, AT % CURSOR_ROW_STEP + 1}) {
    int D = 0;
    for (int X = V; X > 0 && D < 8; X /= 10) DIGITS[D++] = char('0' + X % 10);
    while (D > 0) OUT[N++] = DIGITS[--D];
    OUT[N++] = ';';
  }
  OUT[N - 1] = 'H';
  for (size_t I = R.CURSOR_AT; I < R.LENGTH; ++I) OUT[N++] = R.BYTES[I];
  WRITE_RESTORE(OUT, N);
}

// The terminal put back for a while (a stop, a handler found in place):
// the restore bytes, then the kept settings. What was typed stays queued.
void PUT_BACK() {
  if (!TAKEN || GIVEN_BACK) return;
  WRITE_CURRENT_RESTORE(MODES::PUT_BACK);
  tcsetattr(0, TCSANOW, &KEPT);
}

// The terminal under a descriptor of its own, for a read that blocks until
// input comes or a signal is told (READ_OR_WAKE), and the read end of a pipe
// whose other end is closed, which reads as ended at once. A told signal
// points the read's descriptor at that pipe while a read may be under way,
// so that a read about to start, or restarted after the handler, ends at
// once: no flag alone can close the gap between looking at it and the read.
int READ_FD = -1, ENDED_FD = -1;
volatile sig_atomic_t READING = 0, CUT_SHORT = 0;
// Set as a signal is told, cleared as the pipe is emptied.
volatile sig_atomic_t TOLD = 0;

void TELL(char B) {
  const int SAVED = errno;
  TOLD = 1;
  if (write(PIPE_FDS[1], &B, 1) < 0) {}
  if (READING && !CUT_SHORT) {
    CUT_SHORT = 1;
    dup2(ENDED_FD, READ_FD);
  }
  errno = SAVED;
}

// The descriptors READ_OR_WAKE needs, opened at its first call (after the
// first frame has gone out); without them it reads nothing.
void OPEN_READ_FDS() {
  static bool TRIED = false;
  if (TRIED) return;
  TRIED = true;
  int ENDS[2];
  if (pipe(ENDS) != 0) return;
  close(ENDS[1]);
  fcntl(ENDS[0], F_SETFD, FD_CLOEXEC);
  ENDED_FD = ENDS[0];
  READ_FD = fcntl(0, F_DUPFD_CLOEXEC, 3);
}

// The dispositions found in place of the handler installed here.
struct sigaction PREVIOUS[NSIG];

bool HAS_HANDLER(const struct sigaction& A) {
  if (A.sa_flags & SA_SIGINFO) return A.sa_sigaction != nullptr;
  return A.sa_handler != SIG_DFL && A.sa_handler != SIG_IGN;
}

bool IGNORED(const struct sigaction& A) { return !(A.sa_flags & SA_SIGINFO) && A.sa_handler == SIG_IGN; }

void CAUGHT(int SIG, siginfo_t* INFO, void* CONTEXT);

struct sigaction OURS() {
  struct sigaction A {};
  A.sa_sigaction = CAUGHT;
  sigemptyset(&A.sa_mask);
  A.sa_flags = SA_SIGINFO | SA_RESTART;
  return A;
}

bool IS_OURS(const struct sigaction& A) {
  return (A.sa_flags & SA_SIGINFO) && A.sa_sigaction == CAUGHT;
}

// Calls the handler found in place. It may have put a disposition of its
// own in place meanwhile (a stop handler sets the default around its own
// stop, then itself again): that one is the one found from now on, and
// this one goes back in place unless it is an ignore.
void CALL_FOUND(int SIG, siginfo_t* INFO, void* CONTEXT) {
  const struct sigaction OLD = PREVIOUS[SIG];
  if (OLD.sa_flags & SA_SIGINFO)
    OLD.sa_sigaction(SIG, INFO, CONTEXT);
  else
    OLD.sa_handler(SIG);
  struct sigaction NOW {};
  if (sigaction(SIG, nullptr, &NOW) != 0 || IS_OURS(NOW)) return;
  PREVIOUS[SIG] = NOW;
  if (IGNORED(NOW)) return;
  const struct sigaction A = OURS();
  sigaction(SIG, &A, nullptr);
}

// A stop (the program reads Ctrl-Z as a key, so only another process sends
// it): the terminal is put back while the program is stopped; the continue
// that follows sets raw input again and redraws.
void STOP() {
  PUT_BACK();
  // SIGSTOP, which stops even a program whose process group has no shell
  // left to continue it; whoever stopped it continues it.
  raise(SIGSTOP);
  TELL(WAKE_CONTINUE);
}

// Reads what the terminal sends, and drops it, until the primary device
// attributes' answer (CSI ? ... c), which terminals send after their other
// answers, has come whole, or until the answers are no longer due.
void SWALLOW_ANSWERS() {
  const uint64_t UNTIL = ANSWERS_UNTIL_MS;
  ANSWERS_UNTIL_MS = 0;
  if (UNTIL == 0) return;
  int STATE = 0;   // 0 nothing, 1 Esc, 2 Esc [, 3 Esc [ ? and parameters
  for (;;) {
    const uint64_t NOW = CLOCK_MS();
    if (NOW >= UNTIL) return;
    pollfd FD{0, POLLIN, 0};
    const int READY = poll(&FD, 1, int(UNTIL - NOW));
    if (READY < 0 && errno == EINTR) continue;
    if (READY <= 0) return;
    unsigned char BUF[256];
    const ssize_t N = read(0, BUF, sizeof BUF);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (N <= 0) return;   // hung up
    for (ssize_t I = 0; I < N; ++I) {
      const unsigned char B = BUF[I];
      if (B == 0x1b)
        STATE = 1;
      else if (STATE == 1)
        STATE = B == '[' ? 2 : 0;
      else if (STATE == 2)
        STATE = B == '?' ? 3 : 0;
      else if (STATE == 3 && B == 'c')
        return;
      else if (STATE == 3 && !((B >= '0' && B <= '9') || B == ';'))
        STATE = 0;
    }
  }
}

// Every signal caught. A resize, a continue and an interrupt are told to
// the input wait (an interrupt from outside is the Ctrl-Break key); a stop
// puts the terminal back and stops; any other signal ends the process as
// the signal would, the terminal put back first. A handler found in place
// is called in their stead, with the terminal put back; after one for a
// resize, a continue or a stop the terminal is taken again, after any
// other the process ends by the signal.
void CAUGHT(int SIG, siginfo_t* INFO, void* CONTEXT) {
  const int SAVED = errno;
  const bool FOUND = HAS_HANDLER(PREVIOUS[SIG]);
  switch (SIG) {
    case SIGWINCH:
    case SIGCONT:
    case SIGTSTP:
      if (FOUND) {
        PUT_BACK();
        CALL_FOUND(SIG, INFO, CONTEXT);
        TELL(WAKE_CONTINUE);
      } else if (SIG == SIGWINCH) {
        TELL(WAKE_RESIZE);
      } else if (SIG == SIGCONT) {
        TELL(WAKE_CONTINUE);
      } else {
        STOP();
      }
      break;
    case SIGINT:
      if (!FOUND) {
        TELL(WAKE_INTERRUPT);
        break;
      }
      [[fallthrough]];
    default:
      GIVE_BACK();
      if (FOUND) CALL_FOUND(SIG, INFO, CONTEXT);
      END_BY(SIG);
  }
  errno = SAVED;
}

void AT_EXIT() { GIVE_BACK(); }

// Every signal but those no handler can catch, the broken pipe (a write
// error, which the writer reads as a hang-up) and those whose default is
// to do nothing or to stop for terminal access. One ignored stays ignored,
// but for a resize and a continue, which the display needs.
void INSTALL() {
  const struct sigaction A = OURS();
  for (int SIG = 1; SIG < NSIG; ++SIG) {
    switch (SIG) {
      case SIGKILL:
      case SIGSTOP:
      case SIGPIPE:
      case SIGCHLD:
      case SIGURG:
      case SIGTTIN:
      case SIGTTOU: continue;
      default: break;
    }
    if (sigaction(SIG, &A, &PREVIOUS[SIG]) != 0) continue;   // numbers the C library keeps for itself
    if (IGNORED(PREVIOUS[SIG]) && SIG != SIGWINCH && SIG != SIGCONT) sigaction(SIG, &PREVIOUS[SIG], nullptr);
  }
  struct sigaction IGNORE {};
  IGNORE.sa_handler = SIG_IGN;
  sigemptyset(&IGNORE.sa_mask);
  sigaction(SIGPIPE, &IGNORE, nullptr);
}

}   // namespace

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
  if (!INSTALLED) {
    INSTALLED = true;
    std::atexit(AT_EXIT);
    INSTALL();
  }
  RAW_AGAIN();
  // Raw now, the whole queue counts, the line not yet ended included.
  int QUEUED = 0;
  TYPED_BEFORE = ioctl(0, FIONREAD, &QUEUED) == 0 && QUEUED > 0 ? size_t(QUEUED) : 0;
  return true;
}

void MEND_TYPED_BEFORE(unsigned char* BYTES, size_t N) {
  const size_t MENDED = N < TYPED_BEFORE ? N : TYPED_BEFORE;
  TYPED_BEFORE -= MENDED;
  if ((KEPT.c_iflag & (ICRNL | INLCR | IGNCR)) != ICRNL) return;
  for (size_t I = 0; I < MENDED; ++I)
    if (BYTES[I] == '\n') BYTES[I] = '\r';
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

void SET_RESTORE_BYTES(const char* BYTES, size_t N, size_t MODES_LENGTH, size_t CURSOR_AT) {
  const int NEXT = 1 - RESTORE_CURRENT;
  RESTORE_BUFFER& R = RESTORE[NEXT];
  const size_t ROOM = 2 * N + PLACEMENT_MAX;
  if (R.ROOM < ROOM) {
    char* MORE = static_cast<char*>(std::malloc(ROOM));
    if (MORE == nullptr) return;   // the bytes in use stay: whole, if older
    std::free(R.BYTES);
    R.BYTES = MORE;
    R.ROOM = ROOM;
  }
  if (N > 0) std::memcpy(R.BYTES, BYTES, N);
  R.LENGTH = N;
  // The placement after the modes' undoing and within the bytes.
  R.MODES_LENGTH = MODES_LENGTH < N ? MODES_LENGTH : N;
  R.CURSOR_AT = CURSOR_AT < R.MODES_LENGTH ? R.MODES_LENGTH : CURSOR_AT > N ? N : CURSOR_AT;
  // The bytes are in place before a handler can find them in use.
  std::atomic_signal_fence(std::memory_order_release);
  RESTORE_CURRENT = NEXT;
}

void GIVE_BACK() {
  // No other signal comes between: the restore goes out whole, once.
  sigset_t ALL, BEFORE;
  sigfillset(&ALL);
  sigprocmask(SIG_BLOCK, &ALL, &BEFORE);
  if (TAKEN && !GIVEN_BACK) {
    GIVEN_BACK = 1;
    WRITE_CURRENT_RESTORE(MODES::OFF);
    // What was typed and not read goes with the program, not to the shell,
    // and so do the answers still to come.
    SWALLOW_ANSWERS();
    tcflush(0, TCIFLUSH);
    tcsetattr(0, TCSANOW, &KEPT);
  }
  sigprocmask(SIG_SETMASK, &BEFORE, nullptr);
}

uint64_t CLOCK_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

void AWAIT_ANSWERS_UNTIL(uint64_t UNTIL_MS) { ANSWERS_UNTIL_MS = UNTIL_MS; }

void SET_RESTORE_CURSOR(int ROW, int COL) {
  if (ROW < 0) ROW = 0;
  if (COL < 0) COL = 0;
  if (ROW >= CURSOR_ROW_STEP) ROW = CURSOR_ROW_STEP - 1;
  if (COL >= CURSOR_ROW_STEP) COL = CURSOR_ROW_STEP - 1;
  RESTORE_CURSOR = ROW * CURSOR_ROW_STEP + COL;
}

MODES MODES_NOW() { return MODES(int(MODES_STATE)); }

void SET_MODES(MODES M) { MODES_STATE = int(M); }

int WAKE_FD() { return PIPE_FDS[0]; }

ssize_t READ_OR_WAKE(void* BUF, size_t N) {
  if (TAKEN) OPEN_READ_FDS();
  if (READ_FD < 0) {
    errno = EAGAIN;
    return -1;
  }
  READING = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const ssize_t R = TOLD ? 0 : read(READ_FD, BUF, N);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  READING = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const bool WOKEN_BY_SIGNAL = TOLD || CUT_SHORT;
  if (CUT_SHORT) {
    dup2(0, READ_FD);
    fcntl(READ_FD, F_SETFD, FD_CLOEXEC);
    CUT_SHORT = 0;
  }
  // Bytes read are the terminal's, whenever the signal came; an end read
  // after a signal is the pipe's (a hang-up reads as ended again).
  if (R > 0 || !WOKEN_BY_SIGNAL) return R;
  errno = EINTR;
  return -1;
}

WOKEN TAKE_WAKE() {
  TOLD = 0;
  WOKEN W{false, false, 0};
  char BUF[64];
  ssize_t N;
  while ((N = read(PIPE_FDS[0], BUF, sizeof BUF)) > 0)
    for (ssize_t I = 0; I < N; ++I) {
      if (BUF[I] == WAKE_INTERRUPT)
        ++W.INTERRUPTS;
      else if (BUF[I] == WAKE_CONTINUE)
        W.CONTINUED = W.RESIZED = true;
      else
        W.RESIZED = true;
    }
  return W;
}

}   // namespace term_raw_signals
