// Input buffering: what the terminal sent, read ahead of the keys the
// machine has taken and decoded as the key buffer has room, each byte with
// the time it came.
#include "console/terminal/term_buffer.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/terminal/term_raw_signals.h"

namespace term_buffer {

namespace {

// Bytes read from the terminal and not yet decoded (from UNREAD_FROM on),
// when the key buffer has no room for them, and when each read's bytes came
// (the offset just past them in UNREAD, the time): they are decoded with
// the time they came, however long they waited, so that nothing that came
// whole looks stalled. The terminal is read ahead of the keys taken, as
// far as UNREAD_MAX, so that a Ctrl-C behind a paste is seen as it comes;
// beyond that, the rest waits in the terminal's own queue. The bytes taken
// are let go in halves, so that a long paste costs no copying per key.
std::string UNREAD;
size_t UNREAD_FROM = 0;
struct READ_AT {
  size_t END;
  uint64_t MS;
};
std::vector<READ_AT> READS;
// Read at most this much at a time before the keys are handed over.
constexpr size_t READ_STEP = size_t(64) << 10;

[[noreturn]] void HUNG_UP() { term_raw_signals::END_BY(SIGHUP); }

}   // namespace

uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

size_t UNREAD_WAITING() { return UNREAD.size() - UNREAD_FROM; }

// Decodes as much of what was read as the key buffer has room for: each
// byte gives at most one key, and what the decoder holds at most one each.
void DECODE_WHAT_FITS(term_input::DECODER& DECODER, std::vector<term_input::EVENT>& EVENTS) {
  const int ROOM = pc::KEYS_ROOM() - int(EVENTS.size()) - term_input::MAX_SEQUENCE - 1;
  const size_t WAITING = UNREAD.size() - UNREAD_FROM;
  if (ROOM <= 0 || WAITING == 0) return;
  const size_t UNTIL = UNREAD_FROM + (WAITING < size_t(ROOM) ? WAITING : size_t(ROOM));
  size_t DONE_READS = 0;
  while (UNREAD_FROM < UNTIL) {
    const READ_AT& R = READS[DONE_READS];
    const size_t END = R.END < UNTIL ? R.END : UNTIL;
    term_input::FEED(DECODER, reinterpret_cast<const uint8_t*>(UNREAD.data()) + UNREAD_FROM,
                     END - UNREAD_FROM, R.MS, EVENTS);
    UNREAD_FROM = END;
    if (END == R.END) ++DONE_READS;
  }
  READS.erase(READS.begin(), READS.begin() + long(DONE_READS));
  if (UNREAD_FROM == UNREAD.size()) {
    UNREAD.clear();
    UNREAD_FROM = 0;
    if (UNREAD.capacity() > READ_STEP) UNREAD.shrink_to_fit();   // a long paste is over
  } else if (UNREAD_FROM >= READ_STEP && UNREAD_FROM >= UNREAD.size() / 2) {
    UNREAD.erase(0, UNREAD_FROM);
    for (READ_AT& R : READS) R.END -= UNREAD_FROM;
    UNREAD_FROM = 0;
  }
}

// Reads what the terminal sent, as much as there is room for, up to
// READ_STEP: a terminal hands over a few kilobytes a read, and a paste
// comes far faster. Ctrl-C (in any keyboard mode's form) is taken out at
// once, ahead of anything still waiting to be decoded, so that it acts
// even behind a long paste; what comes after it is left unread until the
// machine has met it.
bool READ_TERMINAL(bool WAIT) {
  uint8_t BUF[4096];
  for (size_t TAKEN = 0; TAKEN < READ_STEP && !pc::BREAK_PENDING;) {
    size_t WANT = UNREAD_MAX - UNREAD_WAITING();
    if (WANT > sizeof BUF) WANT = sizeof BUF;
    if (WANT == 0) return true;
    const ssize_t R = WAIT && TAKEN == 0 ? term_raw_signals::READ_OR_WAKE(BUF, WANT) : read(0, BUF, WANT);
    if (R == 0 || (R < 0 && errno != EINTR && errno != EAGAIN)) HUNG_UP();
    if (R <= 0) return TAKEN > 0;
    term_raw_signals::MEND_TYPED_BEFORE(BUF, size_t(R));
    for (ssize_t I = 0; I < R; ++I) {
      const size_t BREAK = term_input::BREAK_AT(BUF + I, size_t(R - I));
      if (BREAK > 0) {
        pc::BREAK_ARRIVED();
        I += ssize_t(BREAK) - 1;
      } else {
        UNREAD += char(BUF[I]);
      }
    }
    if (READS.empty() || READS.back().END != UNREAD.size()) READS.push_back(READ_AT{UNREAD.size(), NOW_MS()});
    TAKEN += size_t(R);
    // A read that did not fill what it asked for took all there was: no
    // call to find out that nothing more has come (a typed key costs one
    // read); what comes next, the next wait finds.
    if (size_t(R) < WANT) return true;
    pollfd MORE{0, POLLIN, 0};
    if (poll(&MORE, 1, 0) <= 0 || !(MORE.revents & POLLIN)) return true;
  }
  return true;
}

}   // namespace term_buffer
