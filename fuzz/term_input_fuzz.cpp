// Bytes in, events out: the terminal input decoder must never crash, hang or
// give an event outside what a PC keyboard and mouse can give, and whatever
// came, a digit typed after a pause comes through as that digit. The first
// input byte picks UTF-8 or not and splits the rest into reads at times.
//
// The same bytes also make one sequence of a kind terminals send (a control
// sequence, an SS3 key, a control string, a name answer, a UTF-8
// character, an Alt key, rxvt's Esc-prefixed Alt key) and cut it at points
// with pauses: below the lone-Esc limit where only an Esc, or an Esc and a
// string's introducer or another Esc, came; below a begun sequence's
// longest pause anywhere else; with the start-up answers awaited or not.
// It must decode exactly as when it came whole: the same events, the same
// answers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/sequences/term_input.h"

namespace {

// The data's bytes, one at a time; zeros once they run out.
struct READER {
  const uint8_t* P;
  size_t N;
  size_t AT;
};

uint8_t NEXT(READER& R) { return R.AT < R.N ? R.P[R.AT++] : 0; }

// One byte of a class: a parameter byte, an intermediate, a final byte, a
// printable character.
uint8_t FROM(READER& R, const char* SET) { return uint8_t(SET[NEXT(R) % std::strlen(SET)]); }
uint8_t IN_RANGE(READER& R, uint8_t LOW, uint8_t HIGH) { return uint8_t(LOW + NEXT(R) % (HIGH - LOW + 1)); }

std::string MAKE_SEQUENCE(READER& R) {
  std::string S = "\x1b";
  switch (NEXT(R) % 8) {
    case 0: {   // a control sequence, at times too long to hold
      S += '[';
      static const char PREFIXES[] = "\0<=>?";
      const uint8_t PREFIX = uint8_t(PREFIXES[NEXT(R) % 5]);
      if (PREFIX) S += char(PREFIX);
      const int PARAMS = NEXT(R) % 80;
      for (int I = 0; I < PARAMS; ++I) S += char(FROM(R, "0123456789;;;:"));
      if (NEXT(R) % 4 == 0) S += char(IN_RANGE(R, 0x20, 0x2F));
      const uint8_t FINAL = IN_RANGE(R, 0x40, 0x7E);
      S += char(FINAL);
      if (S.size() == 3 && FINAL == 'M')   // the older mouse report's three bytes
        for (int I = 0; I < 3; ++I) S += char(NEXT(R));
      if (S.size() == 3 && FINAL == '[') S += char(IN_RANGE(R, 'A', 'Z'));   // the Linux console's F-keys
      break;
    }
    case 1: {   // an SS3 key
      S += 'O';
      const int PARAMS = NEXT(R) % 4;
      for (int I = 0; I < PARAMS; ++I) S += char(FROM(R, "0123456789;"));
      S += char(IN_RANGE(R, 0x40, 0x7E));
      break;
    }
    case 2:
    case 3: {   // a control string, or the name answer
      const bool NAME = NEXT(R) % 2;
      S += NAME ? 'P' : char(FROM(R, "]P_^X"));
      if (NAME) S += ">|";
      const int LENGTH = NEXT(R) % 90;
      for (int I = 0; I < LENGTH; ++I) {
        const uint8_t B = NEXT(R);
        S += char(B == 7 || B == 0x18 || B == 0x1A || B == 27 || B == 3 ? 'x' : B);
      }
      S += NEXT(R) % 2 ? "\x07" : "\x1b\\";
      break;
    }
    case 4: {   // a UTF-8 character of two to four bytes
      const int N = 2 + NEXT(R) % 3;
      S = char(N == 2 ? IN_RANGE(R, 0xC2, 0xDF) : N == 3 ? IN_RANGE(R, 0xE1, 0xEC) : IN_RANGE(R, 0xF1, 0xF3));
      for (int I = 1; I < N; ++I) S += char(IN_RANGE(R, 0x80, 0xBF));
      break;
    }
    case 7: {   // rxvt's Alt with a key: Esc, then the key's own CSI or SS3 sequence
      S += NEXT(R) % 2 ? "\x1b[" : "\x1bO";
      const int PARAMS = NEXT(R) % 8;
      for (int I = 0; I < PARAMS; ++I) S += char(FROM(R, "0123456789;:"));
      S += char(IN_RANGE(R, 0x40, 0x7E));
      break;
    }
    default:   // Alt with a key that opens nothing
      S += char(FROM(R, "abcdxyzABC0123456789-=,./;' \r\t\x7f"));
      break;
  }
  return S;
}

bool SAME(const term_input::EVENT& A, const term_input::EVENT& B) {
  return A.KIND_OF == B.KIND_OF && A.CH == B.CH && A.SCAN == B.SCAN && A.COL == B.COL && A.ROW == B.ROW &&
         A.BUTTONS == B.BUTTONS;
}

bool SAME_ANSWERS(const term_input::ANSWERS& A, const term_input::ANSWERS& B) {
  return A.PRIMARY == B.PRIMARY && A.SECONDARY == B.SECONDARY &&
         std::memcmp(A.SECONDARY_PARAMS, B.SECONDARY_PARAMS, sizeof A.SECONDARY_PARAMS) == 0 &&
         std::strcmp(A.NAME, B.NAME) == 0 && A.KEYBOARD_FLAGS_HEARD == B.KEYBOARD_FLAGS_HEARD &&
         A.KEYBOARD_FLAGS == B.KEYBOARD_FLAGS && A.MODIFY_KEYS_HEARD == B.MODIFY_KEYS_HEARD &&
         A.MODIFY_KEYS == B.MODIFY_KEYS && A.BACKARROW == B.BACKARROW;
}

// Decodes S in pieces (each piece's start, and the pause before it), then
// lets all time pass and types a digit.
// AWAITING: the start-up answers are awaited.
void DECODE(const std::string& S, const std::vector<size_t>& CUTS, const std::vector<uint32_t>& PAUSES,
            bool UTF8, uint32_t ESC_LIMIT, bool AWAITING, std::vector<term_input::EVENT>& OUT,
            term_input::ANSWERS& HEARD) {
  term_input::DECODER D;
  term_input::RESET(D, UTF8);
  D.ESC_LIMIT_MS = ESC_LIMIT;
  D.AWAITING_ANSWERS = AWAITING;
  uint64_t NOW = 5000;
  for (size_t I = 0; I < CUTS.size(); ++I) {
    const size_t FROM_AT = CUTS[I], TO = I + 1 < CUTS.size() ? CUTS[I + 1] : S.size();
    NOW += PAUSES[I];
    term_input::TIME_PASSED(D, NOW, OUT);
    term_input::FEED(D, reinterpret_cast<const uint8_t*>(S.data()) + FROM_AT, TO - FROM_AT, NOW, OUT);
  }
  NOW += 2 * term_input::ESC_LIMIT_MAX_MS + term_input::SEQUENCE_TIMEOUT_MS;
  term_input::TIME_PASSED(D, NOW, OUT);
  if (D.LENGTH != 0 || D.SKIPPING != term_input::SKIP::NONE) std::abort();
  HEARD = D.HEARD;
}

// The split property on a sequence made from the data.
void SPLIT_DECODES_AS_WHOLE(const uint8_t* DATA, size_t SIZE) {
  READER R{DATA, SIZE, 1};
  const bool UTF8 = DATA[0] & 1;
  const uint32_t ESC_LIMIT = DATA[0] & 2 ? term_input::ESC_TIMEOUT_MS : NEXT(R);
  const bool AWAITING = DATA[0] & 4;
  const std::string S = MAKE_SEQUENCE(R);
  std::vector<term_input::EVENT> WHOLE_OUT, SPLIT_OUT;
  term_input::ANSWERS WHOLE_HEARD{}, SPLIT_HEARD{};
  DECODE(S, {0}, {0}, UTF8, ESC_LIMIT, AWAITING, WHOLE_OUT, WHOLE_HEARD);
  std::vector<size_t> CUTS = {0};
  std::vector<uint32_t> PAUSES = {0};
  for (size_t AT = CUTS.back() + 1 + NEXT(R) % 8; AT < S.size(); AT += 1 + NEXT(R) % 8) {
    // Only an Esc, or an Esc and a string's introducer or another Esc,
    // came before the cut.
    const bool ESC_ONLY =
        S[0] == 27 && (AT == 1 || (AT == 2 && std::strchr("]P_^X\x1b", S[1]) != nullptr && S[1] != 0));
    const uint32_t RAW = uint32_t(NEXT(R)) << 8 | NEXT(R);
    if (ESC_ONLY && ESC_LIMIT == 0) continue;   // no pause is short enough there
    const uint32_t PAUSE = ESC_ONLY ? RAW % ESC_LIMIT : RAW % term_input::SEQUENCE_TIMEOUT_MS;
    CUTS.push_back(AT);
    PAUSES.push_back(PAUSE);
  }
  DECODE(S, CUTS, PAUSES, UTF8, ESC_LIMIT, AWAITING, SPLIT_OUT, SPLIT_HEARD);
  if (WHOLE_OUT.size() != SPLIT_OUT.size()) std::abort();
  for (size_t I = 0; I < WHOLE_OUT.size(); ++I)
    if (!SAME(WHOLE_OUT[I], SPLIT_OUT[I])) std::abort();
  if (!SAME_ANSWERS(WHOLE_HEARD, SPLIT_HEARD)) std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  if (SIZE == 0) return 0;
  SPLIT_DECODES_AS_WHOLE(DATA, SIZE);
  term_input::DECODER D;
  term_input::RESET(D, DATA[0] & 1);
  std::vector<term_input::EVENT> OUT;
  uint64_t NOW = 0;
  size_t I = 1;
  while (I < SIZE) {
    const size_t CHUNK = 1 + (DATA[I - 1] % 7);
    const size_t N = I + CHUNK > SIZE ? SIZE - I : CHUNK;
    term_input::FEED(D, DATA + I, N, NOW, OUT);
    NOW += DATA[I] % 64;
    term_input::TIME_PASSED(D, NOW, OUT);
    I += N;
  }
  NOW += term_input::SEQUENCE_TIMEOUT_MS;
  term_input::TIME_PASSED(D, NOW, OUT);
  if (D.LENGTH != 0) std::abort();   // the longest wait settles everything held
  const uint8_t DIGIT = '5';
  term_input::FEED(D, &DIGIT, 1, NOW, OUT);
  if (OUT.empty() || OUT.back().KIND_OF != term_input::KIND::KEY || OUT.back().CH != '5') std::abort();
  for (const term_input::EVENT& E : OUT) {
    switch (E.KIND_OF) {
      case term_input::KIND::KEY:
        // A plain key has a character; an extended key a scan code.
        if (E.CH == 0 && E.SCAN == 0) std::abort();
        break;
      case term_input::KIND::MOUSE:
        if (E.COL < 0 || E.ROW < 0 || E.BUTTONS > 3) std::abort();
        break;
      case term_input::KIND::BREAK: break;
      default: std::abort();
    }
  }
  return 0;
}
