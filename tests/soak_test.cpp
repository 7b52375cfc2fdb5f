// A long run of the whole program on the scripted console: ten thousand
// passes of the main loop with varied answers, refused ones among them. Every
// report is checked in the running program as it is shown, against rows
// worked out here afresh from the pay rule, and the run's memory is watched
// once the window stack is full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "app/pay.h"
#include "console/pc.h"
#include "console/pc_internal.h"
#include "console/script/script.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#define SOAK_UNDER_ASAN 0
#endif
#ifndef SOAK_UNDER_EMULATOR
#define SOAK_UNDER_EMULATOR 0
#endif

namespace {

constexpr int PASSES = 10000;
constexpr uint8_t WHITE_ON_BLUE = 0x1F;
// The splash and the title take two windows; the eighth report's fills the
// stack of ten.
constexpr int FULL_FROM_PASS = 8;
constexpr int EARLY_PASS = 100;
// Growth allowed between the early pass and the last one: far less than
// one byte per pass leaked.
constexpr long RSS_GROWTH_KB = 64;
constexpr long LIVE_GROWTH_BYTES = 4096;

// ---- The figures, worked out again -------------------------------------------

// The fixed-decimal text with two decimals: the exact value of the double,
// halves away from zero, never more than 11 significant digits, in WIDTH.
std::string FIXED2(double X, int WIDTH) {
  char BUF[256];
  // 120 decimals are the exact value of every double of 2^-68 and more; the
  // figures here are 0 or far above that.
  std::snprintf(BUF, sizeof BUF, "%.120f", std::fabs(X));
  const std::string ALL = BUF;
  const size_t POINT = ALL.find('.');
  std::string DIGITS = "0" + ALL.substr(0, POINT) + ALL.substr(POINT + 1);
  int INTEGER_DIGITS = int(POINT) + 1;
  int LAST = INTEGER_DIGITS + 1;   // the second decimal
  const size_t FIRST = DIGITS.find_first_not_of('0');
  if (FIRST != std::string::npos && LAST - int(FIRST) + 1 > 11) LAST = int(FIRST) + 10;
  if (DIGITS[size_t(LAST + 1)] >= '5') {
    int I = LAST;
    while (DIGITS[size_t(I)] == '9') DIGITS[size_t(I--)] = '0';
    ++DIGITS[size_t(I)];
  }
  for (int I = LAST + 1; I <= INTEGER_DIGITS + 1; ++I) DIGITS[size_t(I)] = '0';
  std::string WHOLE = DIGITS.substr(0, size_t(INTEGER_DIGITS));
  WHOLE.erase(0, std::min(WHOLE.find_first_not_of('0'), WHOLE.size() - 1));
  std::string TEXT = (X < 0 ? "-" : "") + WHOLE + "." + DIGITS.substr(size_t(INTEGER_DIGITS), 2);
  if (int(TEXT.size()) < WIDTH) TEXT.insert(0, size_t(WIDTH) - TEXT.size(), ' ');
  return TEXT;
}

struct ANSWER {
  int PERIOD;
  double RATE, HOURS;
};

struct ROWS {
  std::string TEXT[7];   // rows 7 to 12, then row 16
};

// Overtime above 40 hours a week or 80 a fortnight, at one and a half times
// the rate; the lines of the report as the worker reads them.
ROWS EXPECTED(const ANSWER& A) {
  const double LIMIT = A.PERIOD == 2 ? 80 : 40;
  double RATE_OT = A.RATE * 1.5;
  double HOURS_OT = A.HOURS - LIMIT;
  if (HOURS_OT < 0) HOURS_OT = 0;
  double MONEY_OT = 0;
  if (HOURS_OT == 0)
    RATE_OT = 0;
  else
    MONEY_OT = std::max(RATE_OT * HOURS_OT, 0.0);
  const double NORMAL = A.RATE * std::min(A.HOURS, LIMIT);
  ROWS R;
  R.TEXT[0] =
      "You worked a Total of " + FIXED2(A.HOURS, 3) + " hours in " + std::to_string(A.PERIOD) + " weeks";
  R.TEXT[1] = "You make " + FIXED2(A.RATE, 5) + " an hour. ";
  R.TEXT[2] = HOURS_OT > 0 ? "You had " + FIXED2(HOURS_OT, 5) + " hours overtime." : "You had no overtime. ";
  R.TEXT[3] = HOURS_OT > 0 ? "You make " + FIXED2(RATE_OT, 6) + " an hour in overtime pay. "
                           : "Sorry, no OT Pay this check!! ";
  R.TEXT[4] = RATE_OT > 0 ? "You made " + FIXED2(MONEY_OT, 6) + " in overtime pay this period."
                          : "I hate missing out on that OT Pay!!";
  R.TEXT[5] = "You made in normal wages " + FIXED2(NORMAL, 8) + " this period. ";
  R.TEXT[6] = " And your total earnings this pay period are " + FIXED2(NORMAL + MONEY_OT, 8);
  return R;
}

// ---- The answers ---------------------------------------------------------------

std::vector<ANSWER> PLAN;   // built before the run; the running program reads its copy

std::string TWO_DECIMALS(uint64_t CENTS) {
  std::string T =
      std::to_string(CENTS / 100) + "." + std::to_string(CENTS % 100 / 10) + std::to_string(CENTS % 10);
  return T;
}

// A rate as typed and the value it stands for.
void PICK_RATE(std::mt19937_64& RNG, std::string& TYPED, double& VALUE) {
  switch (RNG() % 10) {
    case 0:   // nothing typed, or Esc: the rate stays 0
      TYPED = RNG() % 2 ? "" : "\x1b";
      VALUE = 0;
      return;
    case 1:
      TYPED = "0";
      VALUE = 0;
      return;
    case 2: {   // large rates, up to the field's limit
      static const char* const BIG[] = {"99999999", "12345678.9", "5000000", "99999998.75", "1234567.89"};
      TYPED = BIG[RNG() % 5];
      break;
    }
    case 3:
    case 4: TYPED = std::to_string(RNG() % 100); break;
    default:
      TYPED = TWO_DECIMALS(1 + RNG() % 10000);   // 0.01 to 100.00
      break;
  }
  VALUE = std::strtod(TYPED.c_str(), nullptr);
}

void PICK_HOURS(std::mt19937_64& RNG, int PERIOD, std::string& TYPED, double& VALUE) {
  const int LIMIT = PERIOD == 2 ? 80 : 40;
  switch (RNG() % 8) {
    case 0: {   // at and next to the overtime threshold, and the ends of the range
      const std::string EDGES[] = {std::to_string(LIMIT),
                                   TWO_DECIMALS(uint64_t(LIMIT) * 100 - 1),
                                   TWO_DECIMALS(uint64_t(LIMIT) * 100 + 1),
                                   "335.99",
                                   "0.01",
                                   "335.999"};
      TYPED = EDGES[RNG() % 6];
      break;
    }
    case 1: {   // eighths of an hour: figures that end in an exact half
      const uint64_t EIGHTHS = 1 + RNG() % (335 * 8);
      static const char* const PARTS[] = {"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
      TYPED = std::to_string(EIGHTHS / 8) + PARTS[EIGHTHS % 8];
      break;
    }
    case 2:
    case 3: TYPED = std::to_string(1 + RNG() % 335); break;
    default:
      TYPED = TWO_DECIMALS(1 + RNG() % 33599);   // 0.01 to 335.99
      break;
  }
  VALUE = std::strtod(TYPED.c_str(), nullptr);
}

// Answers the program refuses before the one it takes: silently, by asking
// again, or with a message in the field, which a key ends, then the refused
// text is rubbed out.
const char* const PERIOD_REFUSED[] = {"3\r", "0\r", "12\r", "\r", "\x1b", "-1\rx\b\b", "+\rx\b", "7a\r"};
const char* const RATE_REFUSED[] = {"-5\rx\b\b", "100000000\r\x1b\b\b\b\b", "-\rx\b", "1.2.\b\b\b"};
const char* const HOURS_REFUSED[] = {"336\r", "400\r", "0\r", "\r", "\x1b", ".\r", "-3\rx\b\b", "b\b"};
const char* const AGAIN[] = {"y", "Y", "\r", "\x1b"};

template <size_t N>
const char* ONE_OF(std::mt19937_64& RNG, const char* const (&CHOICES)[N]) {
  return CHOICES[RNG() % N];
}

// The splash and the title, then PASSES passes, the last answered No.
void QUEUE_RUN() {
  std::mt19937_64 RNG(20240611);
  PLAN.clear();
  script::TYPE("xx");
  for (int I = 1; I <= PASSES; ++I) {
    ANSWER A{};
    A.PERIOD = 1 + int(RNG() % 2);
    if (RNG() % 6 == 0) script::TYPE(ONE_OF(RNG, PERIOD_REFUSED));
    script::TYPE(std::to_string(A.PERIOD) + "\r");
    std::string RATE, HOURS;
    PICK_RATE(RNG, RATE, A.RATE);
    if (RNG() % 8 == 0) script::TYPE(ONE_OF(RNG, RATE_REFUSED));
    script::TYPE(RATE == "\x1b" ? RATE : RATE + "\r");
    PICK_HOURS(RNG, A.PERIOD, HOURS, A.HOURS);
    if (RNG() % 6 == 0) script::TYPE(ONE_OF(RNG, HOURS_REFUSED));
    script::TYPE(HOURS + "\r");
    if (RNG() % 10 == 0) script::TYPE("\ra");   // keys the pause drops
    script::TYPE(" ");
    script::SNAPSHOT(std::to_string(I));
    if (RNG() % 10 == 0) script::TYPE("\x1bz");
    script::TYPE(" ");
    script::TYPE(I == PASSES ? "n" : ONE_OF(RNG, AGAIN));
    PLAN.push_back(A);
  }
}

// ---- Watching the run --------------------------------------------------------

// Shared with the running program, which fills it in.
struct WATCH {
  int REPORTS;
  int WRONG;
  int FIRST_WRONG_PASS;
  char FIRST_WRONG[256];
  uint32_t HEAP_FREE_FIRST, HEAP_FREE_FULL;
  int HEAP_CHANGES;
  long RSS_KB_EARLY, RSS_KB_LAST;
  long LIVE_EARLY, LIVE_LAST;
  long RECORDS_EARLY, RECORDS_LAST;
};
WATCH* SEEN = nullptr;

long RSS_KB() {
  // Read without the C library's buffered files, which would take heap.
  char BUF[128] = {};
  const int FD = open("/proc/self/statm", O_RDONLY);
  if (FD < 0) return -1;
  const ssize_t N = read(FD, BUF, sizeof BUF - 1);
  close(FD);
  if (N <= 0) return -1;
  long SIZE = 0, RESIDENT = 0;
  if (std::sscanf(BUF, "%ld %ld", &SIZE, &RESIDENT) != 2) return -1;
  return RESIDENT * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes of heap in use by the program.
long LIVE_BYTES() {
#if SOAK_UNDER_ASAN
  return long(__sanitizer_get_current_allocated_bytes());
#else
  return long(mallinfo2().uordblks);
#endif
}

void NOTE_WRONG(int PASS, const std::string& WHAT) {
  if (SEEN->WRONG++ == 0) {
    SEEN->FIRST_WRONG_PASS = PASS;
    std::snprintf(SEEN->FIRST_WRONG, sizeof SEEN->FIRST_WRONG, "%s", WHAT.c_str());
  }
}

// Bytes of the script's own records of the run (tones and console text),
// which fill the room RUN set aside for them as the run goes on.
long RECORD_BYTES() {
  return long(script::TONES().size() * sizeof(script::TONE) + script::CONSOLE_TEXT().size());
}

// Checks one report screen; keeps it (returns true) only when it is wrong.
bool CHECK_REPORT(const script::SCREEN& S) {
  const int PASS = std::atoi(S.LABEL.c_str());
  ++SEEN->REPORTS;
  if (PASS < 1 || PASS > int(PLAN.size())) {
    NOTE_WRONG(PASS, "a report with no pass of its own");
    return true;
  }
  const ROWS W = EXPECTED(PLAN[size_t(PASS - 1)]);
  bool RIGHT = true;
  for (int I = 0; I < 7 && RIGHT; ++I) {
    const int ROW = I < 6 ? 7 + I : 16;
    const int COL = I < 6 ? 15 : 13;
    const std::string& WANT = W.TEXT[I];
    const std::string GOT = S.TEXT(COL, ROW, int(WANT.size()));
    // The window's inside is blank on either side of the text.
    const bool BLANK_BEFORE = S.TEXT(11, ROW, COL - 11) == std::string(size_t(COL - 11), ' ');
    const int AFTER = COL + int(WANT.size());
    const bool BLANK_AFTER =
        AFTER > 69 || S.TEXT(AFTER, ROW, 70 - AFTER) == std::string(size_t(70 - AFTER), ' ');
    bool COLOURS = true;
    for (int C = COL; C < AFTER && C <= 80; ++C) COLOURS = COLOURS && S.ATTRIBUTE(C, ROW) == WHITE_ON_BLUE;
    if (GOT != WANT || !BLANK_BEFORE || !BLANK_AFTER || !COLOURS) {
      NOTE_WRONG(PASS, "row " + std::to_string(ROW) + ": \"" + S.TEXT(ROW) + "\", want \"" + WANT + "\"");
      RIGHT = false;
    }
  }
  for (int ROW = 13; ROW <= 15 && RIGHT; ++ROW)
    if (S.TEXT(11, ROW, 59) != std::string(59, ' ')) {
      NOTE_WRONG(PASS, "row " + std::to_string(ROW) + " is not blank");
      RIGHT = false;
    }
  if (RIGHT && (S.CODE(10, 5) != 0xC9 || S.CODE(70, 19) != 0xBC ||
                S.TEXT(28, 23, 28) != "Press Space Bar to Continue ")) {
    NOTE_WRONG(PASS, "the window or the pause line is missing");
    RIGHT = false;
  }

  if (PASS == 1) SEEN->HEAP_FREE_FIRST = pc::HEAP_FREE;
  if (PASS == FULL_FROM_PASS) SEEN->HEAP_FREE_FULL = pc::HEAP_FREE;
  if (PASS > FULL_FROM_PASS && pc::HEAP_FREE != SEEN->HEAP_FREE_FULL) ++SEEN->HEAP_CHANGES;
  if (PASS == EARLY_PASS) {
    SEEN->RSS_KB_EARLY = RSS_KB();
    SEEN->LIVE_EARLY = LIVE_BYTES();
    SEEN->RECORDS_EARLY = RECORD_BYTES();
  }
  if (PASS == PASSES) {
    SEEN->RSS_KB_LAST = RSS_KB();
    SEEN->LIVE_LAST = LIVE_BYTES();
    SEEN->RECORDS_LAST = RECORD_BYTES();
  }
  return !RIGHT;
}

void PROGRAM() {
  script::ON_SNAPSHOT(CHECK_REPORT);
  PAY::MAIN();
}

// The checker itself, on the worked examples of the pay report.
TEST(Soak, TheRowsWorkedOutHereMatchTheWorkedExamples) {
  const ROWS A = EXPECTED({1, 10, 45});
  EXPECT_EQ(A.TEXT[0], "You worked a Total of 45.00 hours in 1 weeks");
  EXPECT_EQ(A.TEXT[2], "You had  5.00 hours overtime.");
  EXPECT_EQ(A.TEXT[4], "You made  75.00 in overtime pay this period.");
  EXPECT_EQ(A.TEXT[6], " And your total earnings this pay period are   475.00");
  const ROWS B = EXPECTED({1, 10, 40.125});
  EXPECT_EQ(B.TEXT[2], "You had  0.13 hours overtime.");
  EXPECT_EQ(B.TEXT[4], "You made   1.88 in overtime pay this period.");
  const ROWS C = EXPECTED({1, 99999999, 335.99});
  EXPECT_EQ(C.TEXT[4], "You made 44398499556.00 in overtime pay this period.");
  EXPECT_EQ(C.TEXT[6], " And your total earnings this pay period are 48398499516.00");
  const ROWS D = EXPECTED({1, 0, 50});
  EXPECT_EQ(D.TEXT[3], "You make   0.00 an hour in overtime pay. ");
  EXPECT_EQ(D.TEXT[4], "I hate missing out on that OT Pay!!");
  EXPECT_EQ(FIXED2(9.999, 0), "10.00");
  EXPECT_EQ(FIXED2(12345678901.23, 0), "12345678901.00");
  EXPECT_EQ(FIXED2(1234567890.125, 0), "1234567890.10");
  EXPECT_EQ(FIXED2(0.004, 5), " 0.00");
}

TEST(Soak, TenThousandPassesEveryReportRightAndMemoryFlat) {
  void* BLOCK = mmap(nullptr, sizeof(WATCH), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(BLOCK, MAP_FAILED);
  SEEN = new (BLOCK) WATCH{};

  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET();
  QUEUE_RUN();
  const script::RESULT R = script::RUN(PROGRAM, 8);
  const WATCH W = *SEEN;
  munmap(BLOCK, sizeof(WATCH));
  SEEN = nullptr;

  ASSERT_EQ(R.EXIT_CODE, 0) << "signal " << R.SIGNAL;
  EXPECT_EQ(R.FINAL.TEXT(12), std::string(80, ' '));   // through the closing screen to the end
  EXPECT_EQ(W.REPORTS, PASSES);
  EXPECT_EQ(W.WRONG, 0) << "first wrong report, pass " << W.FIRST_WRONG_PASS << ": " << W.FIRST_WRONG;
  for (const script::SCREEN& S : R.SHOTS) {
    std::string ROWS;
    for (int ROW = 5; ROW <= 19; ++ROW) ROWS += S.TEXT(ROW) + "\n";
    ADD_FAILURE() << "pass " << S.LABEL << " showed:\n" << ROWS;
  }

  // MKWIN takes memory only while the stack has room.
  EXPECT_LT(W.HEAP_FREE_FULL, W.HEAP_FREE_FIRST);
  EXPECT_EQ(W.HEAP_CHANGES, 0);
  // Nothing else grows with the passes either.
  ASSERT_GT(W.LIVE_EARLY, 0);
  EXPECT_LT(W.LIVE_LAST - W.LIVE_EARLY, LIVE_GROWTH_BYTES)
      << "heap in use at pass " << EARLY_PASS << ": " << W.LIVE_EARLY << " bytes, at pass " << PASSES << ": "
      << W.LIVE_LAST;
#if !SOAK_UNDER_ASAN && !SOAK_UNDER_EMULATOR
  // Under the address sanitizer freed blocks sit in quarantine and the
  // resident size tells nothing, nor under an emulator, whose own memory it
  // counts; the heap in use above still does. The script's records fill
  // pages set aside for them as the run goes on: their growth is not the
  // program's.
  ASSERT_GT(W.RSS_KB_EARLY, 0);
  const long RECORDS_KB = (W.RECORDS_LAST - W.RECORDS_EARLY) / 1024;
  EXPECT_LT(W.RSS_KB_LAST - W.RSS_KB_EARLY - RECORDS_KB, RSS_GROWTH_KB)
      << "resident at pass " << EARLY_PASS << ": " << W.RSS_KB_EARLY << " KB, at pass " << PASSES << ": "
      << W.RSS_KB_LAST << " KB, of which the script's records grew " << RECORDS_KB << " KB";
#endif
  std::printf(
      "soak: %d passes, %llu s of virtual time; resident %ld -> %ld KB, heap in use %ld -> %ld bytes, "
      "script records %ld -> %ld bytes\n",
      PASSES, static_cast<unsigned long long>(R.TIME_MS / 1000), W.RSS_KB_EARLY, W.RSS_KB_LAST, W.LIVE_EARLY,
      W.LIVE_LAST, W.RECORDS_EARLY, W.RECORDS_LAST);
}

}   // namespace
