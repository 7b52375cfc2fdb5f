/*
 * Plays a queue of input events into the pc machine and records what the program shows, sounds and
 * writes. RESET installs the procedures below as the machine's front end; from then on the
 * program's own polls and waits take events from QUEUE and move CLOCK_MS, so no real time is
 * spent. All state is file-level, one machine per process, and RESET empties the queue, so
 * queueing comes after it. RUN then forks: the child inherits the queue, and FINISH copies its
 * records into shared memory for the parent to read.
 */
#include "console/script/script.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "console/pc.h"

namespace script {

namespace {

enum class KIND : uint8_t { KEY, MOUSE_MOVE, MOUSE_BUTTONS, BREAK, SNAPSHOT, TIMED_SNAPSHOT };

struct EVENT {
  KIND WHAT = KIND::KEY;
  uint8_t CH = 0, SCAN = 0, BITS = 0;
  int DCOL = 0, DROW = 0;
  uint32_t DELAY_MS = 0;
  bool TOGETHER = false;
  std::string LABEL;
};

std::vector<EVENT> QUEUE;
// Index of the first event not yet taken. Taken events stay in QUEUE until RESET, so NEXT never
// passes its size.
size_t NEXT = 0;
uint32_t NEXT_DELAY = 0;
bool NEXT_TOGETHER = false;
uint64_t CLOCK_MS = 0;
uint64_t LAST_DELIVERY_MS = 0;
int KEYBOARD_POLLS_SINCE_MOUSE_QUERY = 0;

std::vector<SCREEN> SHOT_LIST;
SHOT_CHECK CHECK_SHOT = nullptr;
std::vector<TONE> TONE_LIST;
std::string TEXT_WRITTEN;

// Set in the child of RUN: the shared record the parent reads afterwards.
struct SHARED_SCREEN {
  char LABEL[64];
  DISPLAY SHOWN;
};
static_assert(std::is_trivially_copyable_v<SHARED_SCREEN>, "the parent reads it straight from shared memory");
constexpr int MAX_TONES = 4096;
constexpr int MAX_TEXT = 1 << 16;
struct SHARED {
  int EXIT_CODE;
  int FINISHED;
  uint64_t TIME_MS;
  SHARED_SCREEN FINAL;
  int SHOT_COUNT, TONE_COUNT, TEXT_LENGTH;
  TONE TONES[MAX_TONES];
  char TEXT[MAX_TEXT];
  SHARED_SCREEN SHOTS[1];   // MAX_SHOTS of them follow
};
// Set only in the child, so it also tells the two processes apart: while it is null the records
// have no limit and FINISH aborts.
SHARED* IN_CHILD = nullptr;
int CHILD_MAX_SHOTS = 0;

// Moves the marks left by AFTER and TOGETHER into the event and clears them, so each mark applies
// to one event.
void QUEUE_EVENT(EVENT E) {
  E.DELAY_MS = NEXT_DELAY;
  E.TOGETHER = NEXT_TOGETHER;
  NEXT_DELAY = 0;
  NEXT_TOGETHER = false;
  QUEUE.push_back(std::move(E));
}

// With the last delivery at 200 and a delay of 50, an event is due from 250 on; a TOGETHER event
// ignores its delay.
bool DUE(const EVENT& E) { return E.TOGETHER || CLOCK_MS >= LAST_DELIVERY_MS + E.DELAY_MS; }

void TAKE_SHOT(const std::string& LABEL, uint64_t TIME_MS) {
  SCREEN S = SCREEN_NOW();
  S.LABEL = LABEL;
  // Replaces the time SCREEN_NOW filled in, because WAITED takes snapshots for moments the clock
  // has not reached yet.
  S.TIME_MS = TIME_MS;
  // Asked before the limit below, so the check still sees snapshots once the list is full.
  if (CHECK_SHOT && !CHECK_SHOT(S)) return;
  if (IN_CHILD && SHOT_LIST.size() >= size_t(CHILD_MAX_SHOTS)) return;   // RUN could not hand it back
  SHOT_LIST.push_back(S);
}

void DELIVER(const EVENT& E) {
  switch (E.WHAT) {
    case KIND::KEY: pc::KEY_ARRIVED(E.CH, E.SCAN); break;
    case KIND::MOUSE_MOVE: pc::MOUSE_MOVED(E.DCOL * 8, E.DROW * 8); break;
    case KIND::MOUSE_BUTTONS: pc::MOUSE_SET_BUTTONS(E.BITS); break;
    case KIND::BREAK: pc::BREAK_ARRIVED(); break;
    case KIND::SNAPSHOT:
    case KIND::TIMED_SNAPSHOT: TAKE_SHOT(E.LABEL, CLOCK_MS); break;
  }
  if (!E.TOGETHER) LAST_DELIVERY_MS = CLOCK_MS;
}

bool IS_MOUSE(const EVENT& E) { return E.WHAT == KIND::MOUSE_MOVE || E.WHAT == KIND::MOUSE_BUTTONS; }

void COPY_SCREEN(SHARED_SCREEN& TO, const SCREEN& FROM) {
  std::snprintf(TO.LABEL, sizeof TO.LABEL, "%s", FROM.LABEL.c_str());
  TO.SHOWN = FROM;   // all of the snapshot but its label
}

SCREEN FROM_SHARED(const SHARED_SCREEN& S) { return SCREEN{S.SHOWN, S.LABEL}; }

// SHARED already contains one record, so 64 snapshots get room for 65; FINISH never fills the
// spare one.
size_t SHARED_SIZE(int MAX_SHOTS) { return sizeof(SHARED) + sizeof(SHARED_SCREEN) * size_t(MAX_SHOTS); }

// The front end's procedures, below.
void POLL(bool MOUSE_QUERY, bool IDLE);
void WAITED(uint32_t MS);
void TONE_CHANGED(uint32_t HZ);
void CONSOLE_WROTE(const char* TEXT, size_t N);
[[noreturn]] void FINISH(int CODE);

}   // namespace

std::string SCREEN::TEXT(int ROW) const { return TEXT(1, ROW, pc::COLUMNS); }

std::string SCREEN::TEXT(int COL, int ROW, int LEN) const {
  std::string S;
  for (int I = 0; I < LEN; ++I) {
    const int AT = (ROW - 1) * pc::COLUMNS + COL - 1 + I;
    // A text may run on into the next row, but stops at the end of the page and then comes back
    // shorter than LEN.
    if (AT < 0 || AT >= pc::COLUMNS * pc::ROWS) break;
    S += char(CELLS[AT * 2]);
  }
  return S;
}

// The pointer leads into SHOTS, so it is good only while this RESULT lives and its SHOTS is
// unchanged.
const SCREEN* RESULT::SHOT(const std::string& LABEL) const {
  for (const SCREEN& S : SHOTS)
    if (S.LABEL == LABEL) return &S;
  return nullptr;
}

void RESET(bool MOUSE) {
  QUEUE.clear();
  NEXT = 0;
  NEXT_DELAY = 0;
  NEXT_TOGETHER = false;
  CLOCK_MS = 0;
  LAST_DELIVERY_MS = 0;
  KEYBOARD_POLLS_SINCE_MOUSE_QUERY = 0;
  SHOT_LIST.clear();
  CHECK_SHOT = nullptr;
  TONE_LIST.clear();
  TEXT_WRITTEN.clear();
  pc::FRONT_END =
      pc::FRONT{POLL, WAITED, nullptr, nullptr, nullptr, NOW_MS, TONE_CHANGED, CONSOLE_WROTE, FINISH};
  pc::MOUSE_ATTACHED = MOUSE;
  pc::POWER_ON();
}

void AFTER(uint32_t MS) { NEXT_DELAY = MS; }
void TOGETHER() { NEXT_TOGETHER = true; }

void KEY(uint8_t CH, uint8_t SCAN) {
  EVENT E;
  E.WHAT = KIND::KEY;
  E.CH = CH;
  E.SCAN = SCAN;
  QUEUE_EVENT(E);
}

// A delay or TOGETHER mark set beforehand goes to the first character alone. An empty TEXT queues
// nothing and leaves the marks for the next event.
void TYPE(const std::string& TEXT) {
  const uint32_t DELAY_FIRST = NEXT_DELAY;
  const bool TOGETHER_FIRST = NEXT_TOGETHER;
  bool FIRST = true;
  for (unsigned char CH : TEXT) {
    if (FIRST) {
      NEXT_DELAY = DELAY_FIRST;
      NEXT_TOGETHER = TOGETHER_FIRST;
      FIRST = false;
    }
    KEY(CH, pc::SCAN_OF_CHARACTER(CH));
  }
}

void EXTENDED(uint8_t SCAN) { KEY(0, SCAN); }

void MOUSE_MOVE(int DCOL, int DROW) {
  EVENT E;
  E.WHAT = KIND::MOUSE_MOVE;
  E.DCOL = DCOL;
  E.DROW = DROW;
  QUEUE_EVENT(E);
}

void MOUSE_BUTTONS(uint8_t BITS) {
  EVENT E;
  E.WHAT = KIND::MOUSE_BUTTONS;
  E.BITS = BITS;
  QUEUE_EVENT(E);
}

void CLICK(uint8_t BITS) {
  MOUSE_BUTTONS(BITS);
  MOUSE_BUTTONS(0);
}

void CTRL_BREAK() {
  EVENT E;
  E.WHAT = KIND::BREAK;
  QUEUE_EVENT(E);
}

void SNAPSHOT(const std::string& LABEL) {
  EVENT E;
  E.WHAT = KIND::SNAPSHOT;
  E.LABEL = LABEL;
  QUEUE_EVENT(E);
}

void SNAPSHOT_IN(const std::string& LABEL, uint32_t MS) {
  EVENT E;
  E.WHAT = KIND::TIMED_SNAPSHOT;
  E.LABEL = LABEL;
  // Overrides a delay set by AFTER.
  NEXT_DELAY = MS;
  QUEUE_EVENT(E);
}

int PENDING() { return int(QUEUE.size() - NEXT); }

void ON_SNAPSHOT(SHOT_CHECK CHECK) { CHECK_SHOT = CHECK; }

SCREEN SCREEN_NOW() {
  SCREEN S{};
  std::memcpy(S.CELLS, pc::VISIBLE_PAGE(), sizeof S.CELLS);
  S.CURSOR_COL = uint8_t(pc::CURSOR_COL + 1);
  S.CURSOR_ROW = uint8_t(pc::CURSOR_ROW + 1);
  S.CURSOR_START = pc::CURSOR_START;
  S.CURSOR_END = pc::CURSOR_END;
  S.TIME_MS = CLOCK_MS;
  return S;
}

const std::vector<TONE>& TONES() { return TONE_LIST; }
const std::string& CONSOLE_TEXT() { return TEXT_WRITTEN; }

uint64_t NOW_MS() { return CLOCK_MS; }

namespace {

// The machine's front end while a script runs it.

void POLL(bool MOUSE_QUERY, bool IDLE) {
  // The test below needs a count of 2 at most; stopping at 1000 keeps a long run from overflowing
  // it.
  if (MOUSE_QUERY)
    KEYBOARD_POLLS_SINCE_MOUSE_QUERY = 0;
  else if (KEYBOARD_POLLS_SINCE_MOUSE_QUERY < 1000)
    ++KEYBOARD_POLLS_SINCE_MOUSE_QUERY;

  bool DELIVERED_ONE = false;
  while (NEXT < QUEUE.size()) {
    // E refers into QUEUE and is read again after DELIVER, so nothing called from there, a
    // snapshot check included, may queue events.
    const EVENT& E = QUEUE[NEXT];
    if (DELIVERED_ONE && !E.TOGETHER) return;
    if (!DELIVERED_ONE && pc::KEYS_QUEUED() > 0) return;
    if (!DUE(E)) {
      if (!IDLE) return;
      // Last delivery 200, delay 50, clock 210: the clock jumps to 250. It can only go forward,
      // since DUE was false.
      CLOCK_MS = LAST_DELIVERY_MS + E.DELAY_MS;   // the program idles until it is due
    }
    if (IS_MOUSE(E) && !E.TOGETHER && !MOUSE_QUERY && KEYBOARD_POLLS_SINCE_MOUSE_QUERY < 2) return;
    ++NEXT;
    DELIVER(E);
    // A snapshot is no input and does not use up the poll, so a key queued behind it can arrive in
    // the same one. A snapshot behind a key waits for a later poll, with the buffer empty again.
    if (E.WHAT != KIND::SNAPSHOT && E.WHAT != KIND::TIMED_SNAPSHOT) DELIVERED_ONE = true;
  }
  // Reached only with the queue used up, as the other ways out of the loop return. A final
  // snapshot taken in an idle poll therefore ends the run at once.
  if (IDLE && !DELIVERED_ONE && pc::KEYS_QUEUED() == 0) {
    if (IN_CHILD) FINISH(SCRIPT_ENDED);
    std::fprintf(stderr, "script: the program waits for input and the script has none left\n");
    std::abort();
  }
}

void WAITED(uint32_t MS) {
  // The screen stays as it is for the whole wait: timed snapshots that fall
  // within it are taken now.
  while (NEXT < QUEUE.size() && QUEUE[NEXT].WHAT == KIND::TIMED_SNAPSHOT &&
         LAST_DELIVERY_MS + QUEUE[NEXT].DELAY_MS < CLOCK_MS + MS) {
    // An overdue snapshot is stamped with the present clock. With clock and last delivery at 100
    // and a wait of 50, two snapshots of 20 ms each are stamped 120 and 140; one due at exactly
    // 150 is left for the next poll or wait.
    const uint64_t DUE_AT = std::max(CLOCK_MS, LAST_DELIVERY_MS + QUEUE[NEXT].DELAY_MS);
    TAKE_SHOT(QUEUE[NEXT].LABEL, DUE_AT);
    LAST_DELIVERY_MS = DUE_AT;
    ++NEXT;
  }
  CLOCK_MS += MS;
}

void TONE_CHANGED(uint32_t HZ) {
  // END_MS 0 marks a tone still sounding, so one that stops at clock 0 is given 1 instead.
  if (!TONE_LIST.empty() && TONE_LIST.back().END_MS == 0)
    TONE_LIST.back().END_MS = std::max<uint64_t>(CLOCK_MS, 1);
  if (HZ != 0 && !(IN_CHILD && TONE_LIST.size() >= size_t(MAX_TONES)))
    TONE_LIST.push_back(TONE{HZ, CLOCK_MS, 0});
}

void CONSOLE_WROTE(const char* TEXT, size_t N) {
  if (!IN_CHILD) {
    TEXT_WRITTEN.append(TEXT, N);
    return;
  }
  // With 65530 bytes held, a write of 10 adds only 6.
  const size_t ROOM = size_t(MAX_TEXT) - std::min(TEXT_WRITTEN.size(), size_t(MAX_TEXT));
  TEXT_WRITTEN.append(TEXT, std::min(N, ROOM));
}

void FINISH(int CODE) {
  if (!IN_CHILD) {
    std::fprintf(stderr, "script: the program ended with exit code %d outside script::RUN\n", CODE);
    std::abort();
  }
  SHARED& S = *IN_CHILD;
  // Kept in full here, since the wait status carries only the low 8 bits: 256 would read as 0.
  S.EXIT_CODE = CODE;
  S.TIME_MS = CLOCK_MS;
  COPY_SCREEN(S.FINAL, SCREEN_NOW());
  S.SHOT_COUNT = std::min<int>(int(SHOT_LIST.size()), CHILD_MAX_SHOTS);
  for (int I = 0; I < S.SHOT_COUNT; ++I) COPY_SCREEN(S.SHOTS[I], SHOT_LIST[size_t(I)]);
  S.TONE_COUNT = std::min<int>(int(TONE_LIST.size()), MAX_TONES);
  std::copy_n(TONE_LIST.begin(), S.TONE_COUNT, S.TONES);
  S.TEXT_LENGTH = std::min<int>(int(TEXT_WRITTEN.size()), MAX_TEXT);
  std::memcpy(S.TEXT, TEXT_WRITTEN.data(), size_t(S.TEXT_LENGTH));
  // Set after the copying, so that a child killed before this point leaves 0 and the parent
  // ignores its partial records.
  S.FINISHED = 1;
  // _exit runs no exit handlers or static destructors inherited from the parent, nor does it flush
  // stdio, hence the flush first.
  std::fflush(nullptr);
  _exit(CODE);
}

}   // namespace

RESULT RUN(void (*PROGRAM)(), int MAX_SHOTS) {
  const size_t SIZE = SHARED_SIZE(MAX_SHOTS);
  void* MEM = mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  RESULT R;
  if (MEM == MAP_FAILED) return R;
  std::memset(MEM, 0, SIZE);
  // Output still buffered at the fork would be written by both processes.
  std::fflush(nullptr);
  const pid_t PID = fork();
  if (PID == 0) {
    IN_CHILD = static_cast<SHARED*>(MEM);
    CHILD_MAX_SHOTS = MAX_SHOTS;
    // Room for all the records RUN hands back, taken now, so that they take
    // no more memory while the program runs.
    SHOT_LIST.reserve(size_t(std::max(MAX_SHOTS, 0)));
    TONE_LIST.reserve(MAX_TONES);
    TEXT_WRITTEN.reserve(MAX_TEXT);
    PROGRAM();
    FINISH(0);
  }
  int STATUS = 0;
  if (PID > 0) waitpid(PID, &STATUS, 0);
  const SHARED& S = *static_cast<SHARED*>(MEM);
  if (PID > 0 && WIFSIGNALED(STATUS)) R.SIGNAL = WTERMSIG(STATUS);
  // After a failed fork the block is still zero, so R keeps its defaults. A child that exits
  // without FINISH yields only its exit status.
  if (S.FINISHED) {
    R.EXIT_CODE = S.EXIT_CODE;
    R.TIME_MS = S.TIME_MS;
    R.FINAL = FROM_SHARED(S.FINAL);
    for (int I = 0; I < S.SHOT_COUNT; ++I) R.SHOTS.push_back(FROM_SHARED(S.SHOTS[I]));
    R.TONES.assign(S.TONES, S.TONES + S.TONE_COUNT);
    R.CONSOLE_TEXT.assign(S.TEXT, size_t(S.TEXT_LENGTH));
  } else if (PID > 0 && WIFEXITED(STATUS)) {
    R.EXIT_CODE = WEXITSTATUS(STATUS);
  }
  munmap(MEM, SIZE);
  return R;
}

}   // namespace script
