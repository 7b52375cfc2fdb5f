// Key and mouse streams into the typed prompts READ_YN, READ_INT and
// READ_REAL, on the scripted machine, with every setting of RTTT, any range
// and any field place drawn from the input.
//
// Every stream ends with a tail that surely ends the prompt: the mouse
// buttons let go, then either Esc, Esc (with ALLOWESC forced on) or Alt-D,
// Alt-D, a valid text in range and Enter (with END_CHARS forced to {13}).
// The settings are forced by the key-pressed hook once the first code of the
// tail is read, because END_CHARS, ALLOWESC and ALLOWNULL can make a prompt
// that nothing ends. A prompt that waits for input after the tail aborts the
// run (the script has nothing left), and so does a prompt that reads codes
// without end.
//
// Checks, besides the sanitizers: the variable never holds a value outside
// the range (after the defaulting rules) other than its starting value, and
// a valid tail text is stored exactly; no cell outside the layout (box,
// prompt, field) and the message row changes while the prompt runs, and none
// outside the layout once it returns; the other display buffer and the mouse
// vector stay as powered on; the cursor and INSERT come back as they were.
// Layout places keep the callers' limits (field length 1 to 80, a layout that
// fits the screen), unless the input asks for raw places; then only the
// checks that do not depend on the layout are made.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/script/script.h"
#include "ui/keyttt5.h"
#include "ui/readttt5.h"
#include "ui/readttt5_internal.h"
#include "ui/strnttt5.h"
#include "ui/ttt5.h"
#include "ui/winttt5.h"

using READTTT5::RTTT;

namespace {

constexpr int MAX_EVENTS = 400;      // stream events before the tail
constexpr long MAX_CODES = 200000;   // codes read in one run: more is a hang

enum PROMPT_KIND { YN, INT, REAL };

// ---- The run under test -------------------------------------------------------

PROMPT_KIND KIND;
bool IN_LIMITS;    // the layout keeps the callers' limits
bool ESC_TAIL;     // the tail is Esc, Esc; else a valid text and Enter
int TAIL_EVENTS;   // events queued for the tail
bool TAIL_BEGUN;   // the first code of the tail has been read
long CODES_READ;

// The variable and its range after the defaulting rules.
int16_t INT_N, INT_LO, INT_HI, INT_START;
double REAL_N, REAL_LO, REAL_HI, REAL_START;
bool YN_ANSWER;
bool RANGE_KNOWN;   // no NaN in the range

// Where the prompt may write: the layout's rectangle and the message row.
int AREA_X1, AREA_Y1, AREA_X2, AREA_Y2;
int FIELD_X, FIELD_Y, FIELD_L;
int MESSAGE_ROW;
uint8_t BEFORE[pc::PAGE_BYTES];

[[noreturn]] void FAIL(const char* WHAT) {
  std::fprintf(stderr, "prompt_fuzz: %s (kind %d, codes read %ld, tail %s)\n", WHAT, int(KIND), CODES_READ,
               TAIL_BEGUN ? "begun" : "not begun");
  std::abort();
}

bool VALUE_ALLOWED() {
  switch (KIND) {
    case INT: return INT_N == INT_START || (INT_N >= INT_LO && INT_N <= INT_HI);
    case REAL:
      if (!RANGE_KNOWN) return true;
      return std::memcmp(&REAL_N, &REAL_START, sizeof REAL_N) == 0 ||
             (REAL_N >= REAL_LO && REAL_N <= REAL_HI);
    case YN: return true;
  }
  return true;
}

// Compares the page with the patterned one it was, the prompt's own cells
// taken as they are now: whole-row copies and one compare keep it cheap
// enough to run on every code read.
void CHECK_PAGE(bool MESSAGE_ROW_FREE) {
  static uint8_t WANT[pc::PAGE_BYTES];
  const uint8_t* NOW = pc::VISIBLE_PAGE();
  std::memcpy(WANT, BEFORE, sizeof WANT);
  for (int ROW = AREA_Y1; ROW <= AREA_Y2; ++ROW) {
    const int AT = ((ROW - 1) * 80 + AREA_X1 - 1) * 2;
    std::memcpy(WANT + AT, NOW + AT, size_t(AREA_X2 - AREA_X1 + 1) * 2);
  }
  if (MESSAGE_ROW_FREE) {
    const int AT = (MESSAGE_ROW - 1) * 160;
    std::memcpy(WANT + AT, NOW + AT, 160);
  }
  if (std::memcmp(WANT, NOW, sizeof WANT) == 0) return;
  for (int I = 0; I < pc::PAGE_BYTES; ++I)
    if (WANT[I] != NOW[I]) {
      std::fprintf(stderr, "cell (%d, %d) changed; layout (%d, %d)-(%d, %d), message row %d\n",
                   I / 2 % 80 + 1, I / 160 + 1, AREA_X1, AREA_Y1, AREA_X2, AREA_Y2, MESSAGE_ROW);
      break;
    }
  FAIL("a cell outside the prompt's area changed");
}

void FORCE_TAIL_SETTINGS() {
  if (ESC_TAIL) {
    RTTT.ALLOWESC = true;
  } else {
    RTTT.END_CHARS.reset();
    RTTT.END_CHARS.set(13);
  }
}

void HOOK(uint8_t&) {
  if (++CODES_READ > MAX_CODES) FAIL("the prompt reads codes without end");
  if (!TAIL_BEGUN && script::PENDING() < TAIL_EVENTS) {
    TAIL_BEGUN = true;
    FORCE_TAIL_SETTINGS();
  }
  if (!VALUE_ALLOWED()) FAIL("the variable holds a value outside the range");
  if (IN_LIMITS) CHECK_PAGE(true);
}

// ---- Drawing the run from the input ------------------------------------------

double DRAW_REAL(FuzzedDataProvider& IN) {
  switch (IN.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0;
    case 1: return IN.ConsumeIntegral<int16_t>();
    case 2: return double(IN.ConsumeIntegralInRange<int64_t>(-10000000000, 10000000000)) / 100;
    default: {
      const uint64_t BITS = IN.ConsumeIntegral<uint64_t>();
      double D;
      std::memcpy(&D, &BITS, sizeof D);
      return D;
    }
  }
}

// The layout of a field as the prompts lay it out: the rectangle written, the
// field's first place. Returns W, the layout's width.
int LAYOUT(uint8_t X, uint8_t Y, uint8_t BOX, const std::string& PROMPT, int LEFF) {
  const bool BOXED = BOX > 0;
  const int B = BOXED ? 1 : 0;
  int YP = Y;
  if (YP - B < 1 || YP - B > 25) YP = 2;
  int XP = X == 0 ? 2 : X;
  std::string P_TEXT = PROMPT.substr(0, 80);
  bool EDGE = false;
  if (BOXED && P_TEXT.size() >= 2 && (P_TEXT[0] == '^' || P_TEXT[0] == '_')) {
    EDGE = true;
    P_TEXT.erase(0, 1);
  }
  const int P = int(P_TEXT.size());
  const int W = EDGE ? std::max(P, LEFF) + 1 : LEFF + P + 1;
  if (BOXED && XP + W > 80) XP = 80 - W;
  if (!BOXED && XP + W - 1 > 80) XP = 81 - W;
  if (BOXED) {
    AREA_X1 = XP;
    AREA_X2 = XP + W;
    AREA_Y1 = YP - 1;
    AREA_Y2 = YP + 1;
  } else {
    AREA_X1 = XP;
    AREA_X2 = XP + P + LEFF - 1;
    AREA_Y1 = AREA_Y2 = YP;
  }
  FIELD_X = EDGE ? XP + 1 : (BOXED ? XP + P + 1 : XP + P);
  FIELD_Y = YP;
  FIELD_L = LEFF;
  if (RTTT.MSG_LINE >= 1 && RTTT.MSG_LINE <= 25)
    MESSAGE_ROW = RTTT.MSG_LINE;
  else
    MESSAGE_ROW = YP < 25 ? YP + 1 : YP - 1;
  return W;
}

// A text of V that the field takes and that reads back as a number in range.
bool REAL_TEXT(double V, int DECIMALS, uint8_t STYLE, int LEFF, std::string& TEXT, double& READ) {
  if (!std::isfinite(V) || std::fabs(V) > 1e80) return false;
  char BUF[400];
  std::snprintf(BUF, sizeof BUF, "%.*f", DECIMALS, V);
  std::string T = BUF;
  if ((STYLE & 1) && T.find('.') != std::string::npos) {   // "0.5" as ".5", "-0.5" as "-.5"
    const size_t AT = T[0] == '-' ? 1 : 0;
    if (T.compare(AT, 2, "0.") == 0) T.erase(AT, 1);
  }
  if ((STYLE & 2) && T.find('.') != std::string::npos) {   // "5.00" as "5."
    while (T.back() == '0') T.pop_back();
  }
  if ((STYLE & 4) && T[0] != '-') T.insert(0, 1, '+');
  if (T.size() > size_t(LEFF) || T == "." || T == "+." || T == "-.") return false;
  const double R = std::strtod(T.c_str(), nullptr);
  if (!(R >= REAL_LO && R <= REAL_HI)) return false;
  TEXT = T;
  READ = R;
  return true;
}

void QUEUE_KEY(uint8_t CH, uint8_t SCAN, uint8_t& BUTTONS) {
  // A key typed while a button is held would never be read (the button's code
  // wins every time) and the events behind it never come: let go first.
  if (BUTTONS != 0) {
    script::MOUSE_BUTTONS(0);
    BUTTONS = 0;
  }
  script::KEY(CH, SCAN);
}

void QUEUE_STREAM(const std::vector<uint8_t>& S) {
  static const char PLAIN[] = "0123456789-+.\r\x1b\bYNyn";
  static const uint8_t SCANS[] = {32, 71, 75, 77, 79, 82, 83, 72, 80, 59, 73};
  constexpr int NPLAIN = sizeof PLAIN - 1;
  constexpr int NSCANS = sizeof SCANS;
  constexpr int CHOICES = NPLAIN + NSCANS + 5;
  uint8_t BUTTONS = 0;
  size_t I = 0;
  auto NEXT = [&]() -> uint8_t { return I < S.size() ? S[I++] : 0; };
  for (int EVENTS = 0; I < S.size() && EVENTS < MAX_EVENTS; ++EVENTS) {
    const uint8_t B = NEXT();
    if (B == 0) {
      QUEUE_KEY(0, NEXT(), BUTTONS);   // extended key, any scan code
    } else if (B < 0x80) {
      QUEUE_KEY(B, pc::SCAN_OF_CHARACTER(B), BUTTONS);
    } else {
      const int C = (B - 0x80) % CHOICES;
      if (C < NPLAIN) {
        const uint8_t CH = uint8_t(PLAIN[C]);
        QUEUE_KEY(CH, pc::SCAN_OF_CHARACTER(CH), BUTTONS);
      } else if (C < NPLAIN + NSCANS) {
        QUEUE_KEY(0, SCANS[C - NPLAIN], BUTTONS);
      } else {
        switch (C - NPLAIN - NSCANS) {
          case 0: {   // pointer motion by whole cells
            const uint8_t M = NEXT();
            script::MOUSE_MOVE((M & 15) - 8, (M >> 4) - 8);
            break;
          }
          case 1:   // buttons down or up, held until changed
            BUTTONS = NEXT() & 3;
            script::MOUSE_BUTTONS(BUTTONS);
            break;
          case 2:
            script::CLICK(1);
            BUTTONS = 0;
            break;
          case 3:
            script::CLICK(2);
            BUTTONS = 0;
            break;
          default: {   // any character and scan code
            const uint8_t CH = NEXT();
            QUEUE_KEY(CH, NEXT(), BUTTONS);
            break;
          }
        }
      }
    }
  }
}

void CHECK_OTHER_MEMORY(bool MOUSE) {
  const uint16_t OTHER = pc::ADAPTER_KIND == pc::ADAPTER::MONO ? pc::COLOUR_SEGMENT : pc::MONO_SEGMENT;
  for (uint16_t OFS = 0; OFS < pc::PAGE_BYTES; OFS += 2)
    if (pc::PEEKW(OTHER, OFS) != 0x0720) FAIL("the display buffer not shown was written");
  if ((pc::PEEKW(0, 0xCC) != 0) != MOUSE) FAIL("the mouse vector changed");
}

// ---- One run, drawn from the input in this order -------------------------------

// The prompt's arguments as drawn (the place kept to the callers' limits
// where the run asks for them), and the tail's text when one in range fits
// the field.
struct CALL {
  uint8_t X, Y, L, BOX;
  std::string PROMPT;
  int LEFF;   // the field's places: L, and one more where READ_REAL makes room for the sign
  int16_t INT_MIN_ARG, INT_MAX_ARG;
  double REAL_MIN_ARG, REAL_MAX_ARG;
  std::string TAIL_TEXT;
  double TAIL_REAL;
  int16_t TAIL_INT;
  bool TAIL_YES;
};

// Every field of the settings.
void DRAW_SETTINGS(FuzzedDataProvider& IN) {
  RTTT.WHITESPACE = IN.ConsumeIntegral<uint8_t>();
  const uint8_t FLAGS = IN.ConsumeIntegral<uint8_t>();
  RTTT.ALLOWESC = FLAGS & 1;
  RTTT.BEEP = FLAGS & 2;
  RTTT.INSERT = FLAGS & 4;
  RTTT.BEGCURSOR = FLAGS & 8;
  RTTT.ALLOWNULL = FLAGS & 16;
  RTTT.RIGHTJUSTIFY = FLAGS & 32;
  RTTT.ERASEDEFAULT = FLAGS & 64;
  RTTT.SUPPRESSZERO = FLAGS & 128;
  uint8_t* const COLOURS[] = {&RTTT.FCOL,    &RTTT.BCOL,    &RTTT.HIFCOL,   &RTTT.HIBCOL,
                              &RTTT.LOFCOL,  &RTTT.LOBCOL,  &RTTT.PFCOL,    &RTTT.PBCOL,
                              &RTTT.BOXFCOL, &RTTT.BOXBCOL, &RTTT.MSG_FCOL, &RTTT.MSG_BCOL};
  if (IN.ConsumeBool())
    for (uint8_t* C : COLOURS) *C = IN.ConsumeIntegral<uint8_t>();
  RTTT.MSG_LINE = IN.ConsumeIntegral<uint8_t>();
  if (IN.ConsumeBool()) RTTT.END_CHARS.reset();
  for (int K = IN.ConsumeIntegralInRange<int>(0, 6); K > 0; --K)
    RTTT.END_CHARS.flip(IN.ConsumeIntegral<uint8_t>());
  RTTT.REALDP = IN.ConsumeIntegral<uint8_t>();
}

// The variable and its range, with the prompts' defaulting rules.
void DRAW_RANGE(FuzzedDataProvider& IN, CALL& C) {
  YN_ANSWER = IN.ConsumeBool();
  C.INT_MIN_ARG = IN.ConsumeIntegral<int16_t>();
  C.INT_MAX_ARG = IN.ConsumeIntegral<int16_t>();
  INT_N = IN.ConsumeIntegral<int16_t>();
  INT_HI = C.INT_MAX_ARG == 0 ? 32767 : C.INT_MAX_ARG;
  INT_LO = C.INT_MIN_ARG >= INT_HI ? int16_t(-32768) : C.INT_MIN_ARG;
  INT_START = INT_N < INT_LO || INT_N > INT_HI ? INT_LO : INT_N;
  C.REAL_MIN_ARG = DRAW_REAL(IN);
  C.REAL_MAX_ARG = DRAW_REAL(IN);
  REAL_N = DRAW_REAL(IN);
  REAL_HI = C.REAL_MAX_ARG == 0 ? 99999999.0 : C.REAL_MAX_ARG;
  REAL_LO = C.REAL_MIN_ARG >= REAL_HI ? -99999999.0 : C.REAL_MIN_ARG;
  REAL_START = !(REAL_N >= REAL_LO && REAL_N <= REAL_HI) ? REAL_LO : REAL_N;
  RANGE_KNOWN = !std::isnan(REAL_LO) && !std::isnan(REAL_HI);
}

// The place, and the layout it makes when it keeps the callers' limits.
void DRAW_PLACE(FuzzedDataProvider& IN, CALL& C) {
  const bool LONGER = KIND == REAL && REAL_LO < 0;
  C.X = IN.ConsumeIntegral<uint8_t>();
  C.Y = IN.ConsumeIntegral<uint8_t>();
  C.L = IN.ConsumeIntegral<uint8_t>();
  C.BOX = IN.ConsumeBool() ? 0 : IN.ConsumeIntegral<uint8_t>();
  C.PROMPT = IN.ConsumeRandomLengthString(IN_LIMITS ? 80 : 300);
  if (KIND == YN) C.L = 1;
  C.LEFF = C.L + (LONGER && C.L < 255 ? 1 : 0);
  if (!IN_LIMITS) return;
  const bool BOXED = C.BOX > 0;
  if (KIND != YN) {
    const int MOST = (BOXED ? 78 : 79) - (LONGER ? 1 : 0);
    C.L = uint8_t(1 + C.L % MOST);
    C.LEFF = C.L + (LONGER ? 1 : 0);
  }
  if (BOXED && (C.Y == 25 || C.Y == 26)) C.Y = uint8_t(2 + C.Y % 23);
  while (LAYOUT(C.X, C.Y, C.BOX, C.PROMPT, C.LEFF) > (BOXED ? 79 : 80)) C.PROMPT.pop_back();
}

// A whole number in range whose text fits the field, as the tail's text.
void INT_TAIL(CALL& C, uint32_t PICK, uint8_t STYLE) {
  const int SPAN = INT_HI - INT_LO + 1;
  const int CANDIDATES[] = {INT_LO + int(PICK % uint32_t(SPAN)), 0, INT_LO, INT_HI};
  for (int V : CANDIDATES) {
    if (V < INT_LO || V > INT_HI) continue;
    std::string T = std::to_string(V);
    if ((STYLE & 4) && V >= 0) T.insert(0, 1, '+');
    if (T.size() > size_t(C.LEFF)) continue;
    C.TAIL_TEXT = T;
    C.TAIL_INT = int16_t(V);
    return;
  }
}

// The tail's text, when one in range fits the field; without one the tail
// is Esc, Esc.
void DRAW_TAIL_TEXT(FuzzedDataProvider& IN, CALL& C) {
  const uint32_t PICK = IN.ConsumeIntegral<uint32_t>();
  const uint8_t STYLE = IN.ConsumeIntegral<uint8_t>();
  if (ESC_TAIL) return;
  switch (KIND) {
    case YN:
      C.TAIL_YES = PICK & 1;
      C.TAIL_TEXT = (PICK & 2) ? (C.TAIL_YES ? "y" : "n") : (C.TAIL_YES ? "Y" : "N");
      break;
    case INT: INT_TAIL(C, PICK, STYLE); break;
    case REAL: {
      if (!RANGE_KNOWN) break;
      const double BETWEEN = REAL_LO + (REAL_HI - REAL_LO) * (double(PICK & 0xFFFF) / 65535.0);
      const double CANDIDATES[] = {BETWEEN, 0, REAL_LO, REAL_HI};
      const int DECIMALS = (PICK >> 16) % 8;
      for (double V : CANDIDATES)
        if (REAL_TEXT(V, DECIMALS, STYLE, C.LEFF, C.TAIL_TEXT, C.TAIL_REAL)) break;
      break;
    }
  }
  if (C.TAIL_TEXT.empty()) ESC_TAIL = true;
}

// The stream from the rest of the input, then the tail.
void QUEUE_INPUT(FuzzedDataProvider& IN, const CALL& C) {
  QUEUE_STREAM(IN.ConsumeRemainingBytes<uint8_t>());
  const int BEFORE_TAIL = script::PENDING();
  script::MOUSE_BUTTONS(0);
  if (ESC_TAIL) {
    script::TYPE("\x1b\x1b");
  } else {
    script::EXTENDED(32);   // Alt-D: ends a message, or clears the field
    script::EXTENDED(32);   // Alt-D: clears the field
    script::TYPE(KIND == YN ? C.TAIL_TEXT : C.TAIL_TEXT + "\r");
  }
  TAIL_EVENTS = script::PENDING() - BEFORE_TAIL;
}

// A patterned page, so that any stray write shows.
void PATTERN_PAGE() {
  uint8_t* PAGE = pc::VISIBLE_PAGE();
  for (int I = 0; I < 2000; ++I) {
    PAGE[2 * I] = uint8_t('!' + I % 90);
    PAGE[2 * I + 1] = uint8_t(0x01 + I % 0x6F);
  }
  std::memcpy(BEFORE, PAGE, sizeof BEFORE);
}

void CALL_PROMPT(const CALL& C) {
  switch (KIND) {
    case YN: READTTT5::READ_YN(C.X, C.Y, C.PROMPT, C.BOX, YN_ANSWER); break;
    case INT: READTTT5::READ_INT(C.X, C.Y, C.L, C.PROMPT, C.BOX, INT_N, C.INT_MIN_ARG, C.INT_MAX_ARG); break;
    case REAL:
      READTTT5::READ_REAL(C.X, C.Y, C.L, C.PROMPT, C.BOX, REAL_N, C.REAL_MIN_ARG, C.REAL_MAX_ARG);
      break;
  }
}

// What a valid tail text leaves once taken: the variable holds it, R_CHAR
// the code that took it, and the field shows it in the field's colours.
void CHECK_TAKEN(const CALL& C) {
  if (script::PENDING() != 0) FAIL("the prompt ended before the tail's text was taken");
  if (KIND != YN && READTTT5::R_NULL) FAIL("R_NULL set after a number was taken");
  switch (KIND) {
    case YN:
      if (YN_ANSWER != C.TAIL_YES) FAIL("the answer is not the one typed");
      if (READTTT5::R_CHAR != (C.TAIL_YES ? 'Y' : 'N')) FAIL("R_CHAR is not the answer typed");
      break;
    case INT:
      if (INT_N != C.TAIL_INT) FAIL("the whole number typed was not stored");
      if (READTTT5::R_CHAR != 13) FAIL("R_CHAR is not Enter");
      break;
    case REAL:
      if (!(REAL_N == C.TAIL_REAL)) FAIL("the real typed was not stored as it reads");
      if (READTTT5::R_CHAR != 13) FAIL("R_CHAR is not Enter");
      break;
  }
  if (!IN_LIMITS) return;
  std::string SHOWN = KIND == YN ? std::string(1, C.TAIL_YES ? 'Y' : 'N') : C.TAIL_TEXT;
  const std::string PAD(size_t(FIELD_L) - SHOWN.size(), char(RTTT.WHITESPACE));
  SHOWN = (RTTT.RIGHTJUSTIFY && KIND != YN) ? PAD + SHOWN : SHOWN + PAD;
  const uint8_t A = uint8_t((RTTT.BCOL << 4) | RTTT.FCOL);
  const uint8_t* PAGE = pc::VISIBLE_PAGE();
  for (int I = 0; I < FIELD_L; ++I) {
    const int AT = ((FIELD_Y - 1) * 80 + FIELD_X - 1 + I) * 2;
    if (PAGE[AT] != uint8_t(SHOWN[size_t(I)]) || PAGE[AT + 1] != A)
      FAIL("the field does not show the text taken");
  }
}

// How the prompt ended: by the stream itself (the tail, and maybe more,
// left unread), by the Esc tail, or by the tail's text taken.
void CHECK_ENDING(const CALL& C) {
  if (!TAIL_BEGUN) {
    if (script::PENDING() < TAIL_EVENTS) FAIL("the prompt ended inside the tail without reading it");
    return;
  }
  if (ESC_TAIL) {
    if (READTTT5::R_CHAR != 27) FAIL("the Esc tail did not end the prompt with Esc");
    return;
  }
  CHECK_TAKEN(C);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  FuzzedDataProvider IN(DATA, SIZE);

  KIND = PROMPT_KIND(IN.ConsumeIntegralInRange<int>(0, 2));
  const bool MOUSE = IN.ConsumeBool();
  pc::ADAPTER_KIND = pc::ADAPTER(IN.ConsumeIntegralInRange<int>(0, 2));
  IN_LIMITS = IN.ConsumeIntegralInRange<int>(0, 7) != 0;
  ESC_TAIL = IN.ConsumeIntegralInRange<int>(0, 3) == 0;

  script::RESET(MOUSE);
  TTT5::START_UP();
  KEYTTT5::KTTT.PRESSED_HOOK = HOOK;
  TAIL_BEGUN = false;
  CODES_READ = 0;

  CALL C{};
  DRAW_SETTINGS(IN);
  const bool INSERT_BEFORE = RTTT.INSERT;
  DRAW_RANGE(IN, C);
  DRAW_PLACE(IN, C);
  DRAW_TAIL_TEXT(IN, C);
  const uint8_t CX = IN.ConsumeIntegralInRange<uint8_t>(1, 80);
  const uint8_t CY = IN.ConsumeIntegralInRange<uint8_t>(1, 25);
  QUEUE_INPUT(IN, C);

  PATTERN_PAGE();
  WINTTT5::GOTOXY(CX, CY);
  const uint8_t SHAPE_TOP = pc::CURSOR_START & 0x0F, SHAPE_BOT = pc::CURSOR_END & 0x0F;
  CALL_PROMPT(C);

  if (!VALUE_ALLOWED()) FAIL("the prompt ended with a value outside the range");
  if (KIND == YN && READTTT5::R_NULL) FAIL("READ_YN set R_NULL");
  if (RTTT.INSERT != INSERT_BEFORE) FAIL("INSERT was not given back");
  if (pc::CURSOR_COL + 1 != CX || pc::CURSOR_ROW + 1 != CY) FAIL("the cursor was not put back");
  if ((pc::CURSOR_START & 0x0F) != SHAPE_TOP || (pc::CURSOR_END & 0x0F) != SHAPE_BOT)
    FAIL("the cursor shape was not put back");
  CHECK_OTHER_MEMORY(MOUSE);
  if (IN_LIMITS) CHECK_PAGE(false);
  CHECK_ENDING(C);
  return 0;
}
