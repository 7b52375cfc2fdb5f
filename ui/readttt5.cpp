// Field input: the settings of edit fields, the field layout, the line
// editor, and the typed prompts for yes/no answers, whole numbers and reals.
#include "ui/readttt5.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/pc.h"
#include "ui/decimal.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/readttt5_internal.h"
#include "ui/strnttt5.h"
#include "ui/winttt5.h"

namespace READTTT5 {

R_DISPLAY RTTT{};
uint8_t R_CHAR = 0;
bool R_NULL = false;

namespace {

// The cursor as it was when the current edit started.
uint8_t SAVED_COL = 0;
uint8_t SAVED_ROW = 0;
uint8_t SAVED_TOP = 0;
uint8_t SAVED_BOT = 0;

using KEYTTT5::KEY_ALT_D, KEYTTT5::KEY_BACKSPACE, KEYTTT5::KEY_DEL, KEYTTT5::KEY_END, KEYTTT5::KEY_ENTER;
using KEYTTT5::KEY_ESC, KEYTTT5::KEY_HOME, KEYTTT5::KEY_INS, KEYTTT5::KEY_LEFT, KEYTTT5::KEY_RIGHT;

constexpr int16_t INT_UPPER = 32767;
constexpr int16_t INT_LOWER = -32768;
constexpr double REAL_UPPER = 99999999.0;
constexpr double REAL_LOWER = -99999999.0;

std::string CUT(const std::string& TEXT, size_t N) { return TEXT.size() > N ? TEXT.substr(0, N) : TEXT; }

bool IS_DIGIT(char C) { return C >= '0' && C <= '9'; }

// One edit of a field: the text, the cursor place in it and the mode.
struct EDITOR {
  uint8_t X, Y, L, F, B;
  FIELD_KIND KIND;
  std::string TEXT;   // at most L characters
  int POS;            // 1..L, never past the place just after the text
  bool INSERTING;
  bool FIRST_KEY;
  bool DONE;
};

void PLACE_CURSOR(const EDITOR& E) { WINTTT5::GOTOXY(uint8_t(E.X + E.POS - 1), E.Y); }

void DRAW(const EDITOR& E) {
  std::string SHOWN = E.TEXT;
  if (SHOWN.size() < E.L) SHOWN.append(size_t(E.L) - SHOWN.size(), char(RTTT.WHITESPACE));
  FASTTTT5::FASTWRITE(E.X, E.Y, FASTTTT5::ATTR(E.F, E.B), SHOWN);
  PLACE_CURSOR(E);
}

void CLEAR(EDITOR& E) {
  E.TEXT.clear();
  E.POS = 1;
}

// Puts a character the field takes at the cursor, as the mode says.
void PUT(EDITOR& E, char C, bool MAY_ERASE) {
  if (MAY_ERASE && RTTT.ERASEDEFAULT && E.FIRST_KEY) CLEAR(E);
  bool PLACED = false;
  const size_t AT = size_t(E.POS - 1);
  if (E.INSERTING) {
    if (E.TEXT.size() < E.L) {
      E.TEXT.insert(AT, 1, C);
      PLACED = true;
    }
  } else {
    if (AT < E.TEXT.size()) {
      E.TEXT[AT] = C;
      PLACED = true;
    } else if (E.TEXT.size() < E.L) {
      E.TEXT.push_back(C);
      PLACED = true;
    }
  }
  if (PLACED && E.POS < E.L) ++E.POS;
  DRAW(E);
}

void SHOW_MODE_CURSOR(bool INSERTING) {
  if (INSERTING)
    WINTTT5::HALFCURSOR();
  else
    WINTTT5::ONCURSOR();
}

// Moves the cursor for a movement code; false for any other code. The
// pointer's up and down move nothing in a one-line field.
bool MOVED(EDITOR& E, uint8_t CODE) {
  const int LEN = int(E.TEXT.size());
  switch (CODE) {
    case KEY_RIGHT:
    case KEYTTT5::MOUSE_RIGHT:
      if (E.POS >= E.L || E.POS > LEN) return true;
      ++E.POS;
      break;
    case KEY_LEFT:
    case KEYTTT5::MOUSE_LEFT:
      if (E.POS <= 1) return true;
      --E.POS;
      break;
    case KEY_HOME: E.POS = 1; break;
    case KEY_END:
      if (E.POS < E.L) E.POS = LEN < E.L ? LEN + 1 : E.L;
      break;
    case KEYTTT5::MOUSE_UP:
    case KEYTTT5::MOUSE_DOWN: return true;
    default: return false;
  }
  PLACE_CURSOR(E);
  return true;
}

// Acts on an editing key (Ins, Del, BackSpace, Alt-D); false for any other
// code.
bool EDITED(EDITOR& E, uint8_t CODE) {
  const int LEN = int(E.TEXT.size());
  switch (CODE) {
    case KEY_INS:
      if (E.KIND != YES_NO_FIELD) {
        E.INSERTING = !E.INSERTING;
        SHOW_MODE_CURSOR(E.INSERTING);
      }
      return true;
    case KEY_DEL:
      // Only a character of the text can be removed (a field of length 0 has none).
      if (E.POS < 1 || E.POS > LEN) return true;
      E.TEXT.erase(size_t(E.POS - 1), 1);
      break;
    case KEY_BACKSPACE:
      if (E.POS <= 1) return true;
      --E.POS;
      if (E.POS <= LEN) E.TEXT.erase(size_t(E.POS - 1), 1);
      break;
    case KEY_ALT_D: CLEAR(E); break;
    default: return false;
  }
  DRAW(E);
  return true;
}

// A typed character: put in where the field takes it, else a beep. True
// when it ends the edit with the text taken (Y or N in a yes/no field).
bool TYPED(EDITOR& E, uint8_t CODE) {
  const bool NUMERIC = E.KIND != YES_NO_FIELD;
  bool TAKEN = false;
  switch (CODE) {
    case '+':
    case '-': TAKEN = NUMERIC && E.POS == 1; break;
    case '.': TAKEN = E.KIND == REAL_FIELD && E.TEXT.find('.') == std::string::npos; break;
    case 'N':
    case 'Y':
      if (NUMERIC) break;
      PUT(E, char(CODE), false);
      E.DONE = true;
      return true;
    default: TAKEN = CODE >= '0' && CODE <= '9' && NUMERIC; break;
  }
  if (TAKEN)
    PUT(E, char(CODE), true);
  else
    ERROR_BEEP();
  return false;
}

// Acts on one code that is not an ending code. Returns true when editing ends
// and S is to receive the working text; sets E.DONE when editing ends.
bool ACT(EDITOR& E, uint8_t CODE) {
  if (MOVED(E, CODE) || EDITED(E, CODE)) return false;
  switch (CODE) {
    case KEY_ESC:
    case KEYTTT5::MOUSE_RIGHT_BUTTON:
      if (RTTT.ALLOWESC)
        E.DONE = true;
      else
        ERROR_BEEP();
      return false;
    case KEY_ENTER:
    case KEYTTT5::MOUSE_LEFT_BUTTON: E.DONE = true; return true;
    default: return TYPED(E, CODE);
  }
}

// ---- Number syntax -----------------------------------------------------------

constexpr int64_t WHOLE_LIMIT = 2147483647;

// An optional sign, then one or more digits and nothing else, of magnitude at
// most 2147483647.
bool READ_WHOLE(const std::string& T, int64_t& VALUE) {
  size_t I = 0;
  bool NEGATIVE = false;
  if (I < T.size() && (T[I] == '+' || T[I] == '-')) NEGATIVE = T[I++] == '-';
  if (I == T.size()) return false;
  int64_t MAGNITUDE = 0;
  for (; I < T.size(); ++I) {
    if (!IS_DIGIT(T[I])) return false;
    MAGNITUDE = MAGNITUDE * 10 + (T[I] - '0');
    if (MAGNITUDE > WHOLE_LIMIT) return false;
  }
  VALUE = NEGATIVE ? -MAGNITUDE : MAGNITUDE;
  return true;
}

// An optional sign, then digits with at most one point among them; the digits
// on either side of the point may be missing, so "." and "-." read as 0.
bool READ_DECIMAL(const std::string& T, double& VALUE) {
  size_t I = 0;
  bool NEGATIVE = false;
  if (I < T.size() && (T[I] == '+' || T[I] == '-')) NEGATIVE = T[I++] == '-';
  std::string WHOLE, FRACTION;
  bool POINT = false;
  for (; I < T.size(); ++I) {
    const char C = T[I];
    if (IS_DIGIT(C))
      (POINT ? FRACTION : WHOLE).push_back(C);
    else if (C == '.' && !POINT)
      POINT = true;
    else
      return false;
  }
  if (WHOLE.empty() && !POINT) return false;   // empty, or a sign alone
  double MAGNITUDE = 0;
  if (!DECIMAL::READ(WHOLE.data(), WHOLE.size(), FRACTION.data(), FRACTION.size(), MAGNITUDE)) return false;
  VALUE = NEGATIVE ? -MAGNITUDE : MAGNITUDE;
  return true;
}

}   // namespace

// ---- Settings ------------------------------------------------------------------

void DEFAULT_SETTINGS() {
  const bool MONO = FASTTTT5::BASEOFSCREEN == pc::MONO_SEGMENT;
  RTTT.WHITESPACE = 250;
  RTTT.ALLOWESC = true;
  RTTT.BEEP = true;
  RTTT.INSERT = false;
  RTTT.BEGCURSOR = false;
  RTTT.ALLOWNULL = true;
  RTTT.RIGHTJUSTIFY = false;
  RTTT.ERASEDEFAULT = false;
  RTTT.SUPPRESSZERO = true;
  RTTT.FCOL = 0;
  RTTT.BCOL = 7;
  RTTT.HIFCOL = MONO ? 15 : 0;
  RTTT.HIBCOL = MONO ? 0 : 7;
  RTTT.LOFCOL = 7;
  RTTT.LOBCOL = 0;
  RTTT.PFCOL = 15;
  RTTT.PBCOL = 0;
  RTTT.BOXFCOL = 15;
  RTTT.BOXBCOL = 0;
  RTTT.MSG_FCOL = MONO ? 15 : 12;
  RTTT.MSG_BCOL = 0;
  RTTT.MSG_LINE = 0;
  RTTT.END_CHARS.reset();
  RTTT.END_CHARS.set(KEY_ENTER);
  RTTT.END_CHARS.set(KEYTTT5::MOUSE_LEFT_BUTTON);
  RTTT.REALDP = 2;
}

void ERROR_BEEP() {
  if (!RTTT.BEEP) return;
  console::SOUND(500);
  console::DELAY(50);
  console::NOSOUND();
}

// ---- Layout --------------------------------------------------------------------

void LAYOUT_FIELD(uint8_t& X, uint8_t& Y, uint8_t BOXTYPE, const std::string& PROMPT, uint8_t L) {
  std::string P_TEXT = CUT(PROMPT, 80);
  const bool BOXED = BOXTYPE > 0;
  const int B = BOXED ? 1 : 0;
  if (int(Y) - B < 1 || int(Y) - B > int(WINTTT5::DISPLAYLINES)) Y = 2;
  if (X == 0) X = 2;

  enum { LEFT, TOP, BOTTOM } PLACE = LEFT;
  if (BOXED && P_TEXT.size() >= 2) {
    if (P_TEXT[0] == '^') {
      PLACE = TOP;
      P_TEXT.erase(0, 1);
    } else if (P_TEXT[0] == '_') {
      PLACE = BOTTOM;
      P_TEXT.erase(0, 1);
    }
  }
  const int P = int(P_TEXT.size());
  const int W = PLACE == LEFT ? L + P + 1 : std::max(P, int(L)) + 1;

  // Moved left so that the layout stays within 80 columns; a layout too wide
  // for the row starts in column 1.
  int COL = X;
  if (BOXED && COL + W > 80) COL = 80 - W;
  if (!BOXED && COL + W - 1 > 80) COL = 81 - W;
  if (COL < 1) COL = 1;
  X = uint8_t(COL);

  if (BOXED) FASTTTT5::FBOX(X, Y - 1, X + W, Y + 1, RTTT.BOXFCOL, RTTT.BOXBCOL, BOXTYPE);

  if (P > 0) {
    const uint8_t A = FASTTTT5::ATTR(RTTT.PFCOL, RTTT.PBCOL);
    switch (PLACE) {
      case LEFT: FASTTTT5::FASTWRITE(uint8_t(BOXED ? X + 1 : X), Y, A, P_TEXT); break;
      case TOP: FASTTTT5::FASTWRITE(uint8_t(X + 1), uint8_t(Y - 1), A, P_TEXT); break;
      case BOTTOM: FASTTTT5::FASTWRITE(uint8_t(X + W - P), uint8_t(Y + 1), A, P_TEXT); break;
    }
  }

  if (PLACE != LEFT)
    X = uint8_t(X + 1);
  else
    X = uint8_t(BOXED ? X + P + 1 : X + P);
}

// ---- Line editor ---------------------------------------------------------------

void EDIT_FIELD(uint8_t X, uint8_t Y, uint8_t L, uint8_t F, uint8_t B, FIELD_KIND KIND, std::string& S) {
  EDITOR E{X, Y, L, F, B, KIND, CUT(S, L), 1, RTTT.INSERT, false, false};
  if (E.X + E.L - 1 > 80) E.X = uint8_t(81 - E.L);
  const int LEN = int(E.TEXT.size());
  // A field of length 0 has no places: the cursor stays on the first, where
  // no key can remove or place anything.
  E.POS = RTTT.BEGCURSOR ? 1 : (LEN < E.L ? LEN + 1 : (E.L > 0 ? E.L : 1));
  R_NULL = false;

  WINTTT5::FINDCURSOR(SAVED_COL, SAVED_ROW, SAVED_TOP, SAVED_BOT);
  SHOW_MODE_CURSOR(E.INSERTING);
  DRAW(E);
  E.FIRST_KEY = true;

  uint8_t CODE = 0;
  while (!E.DONE) {
    CODE = KEYTTT5::GETKEY();
    if (KIND == YES_NO_FIELD && CODE >= 'a' && CODE <= 'z') CODE = uint8_t(CODE - 'a' + 'A');
    if (RTTT.END_CHARS.test(CODE)) {
      E.DONE = true;
      if (CODE != KEY_ESC) S = E.TEXT;
    } else if (ACT(E, CODE)) {
      S = E.TEXT;
    }
    E.FIRST_KEY = false;
  }

  R_CHAR = CODE;
  // A cancelled edit shows the caller's text again, cut to the field.
  const std::string SHOWN = CUT(S, L);
  const uint8_t A = FASTTTT5::ATTR(F, B);
  if (RTTT.RIGHTJUSTIFY && KIND != YES_NO_FIELD) {
    FASTTTT5::FASTWRITE(E.X, E.Y, A, FASTTTT5::REPLICATE(L, char(RTTT.WHITESPACE)));
    FASTTTT5::FASTWRITE(uint8_t(E.X + L - SHOWN.size()), E.Y, A, SHOWN);
  } else {
    FASTTTT5::FASTWRITE(E.X, E.Y, A, SHOWN + std::string(size_t(L) - SHOWN.size(), char(RTTT.WHITESPACE)));
  }
  WINTTT5::GOTOXY(SAVED_COL, SAVED_ROW);
  WINTTT5::SIZECURSOR(SAVED_TOP, SAVED_BOT);
}

// ---- Messages ------------------------------------------------------------------

uint8_t MESSAGE_ROW(uint8_t Y) {
  if (RTTT.MSG_LINE >= 1 && RTTT.MSG_LINE <= WINTTT5::DISPLAYLINES) return RTTT.MSG_LINE;
  if (Y < WINTTT5::DISPLAYLINES) return uint8_t(Y + 1);
  return uint8_t(Y - 1);
}

void INVALID_NUMBER_MSG(uint8_t ROW, uint8_t& KEY) {
  ERROR_BEEP();
  WINTTT5::TEMPMESSAGECH(1, ROW, RTTT.MSG_FCOL, RTTT.MSG_BCOL,
                         STRNTTT5::PADCENTER("Invalid number - press any key to resume", 80, ' '), KEY);
}

void RANGE_ERROR_MSG(uint8_t ROW, const std::string& MIN_TEXT, const std::string& MAX_TEXT, uint8_t& KEY) {
  const std::string LOW = CUT(MIN_TEXT, 80);
  const std::string HIGH = CUT(MAX_TEXT, 80);
  ERROR_BEEP();
  const std::string MESSAGE =
      CUT("Error value must be in the range " + LOW + " to " + HIGH + " - press any key to resume", 80);
  WINTTT5::TEMPMESSAGECH(1, ROW, RTTT.MSG_FCOL, RTTT.MSG_BCOL, STRNTTT5::PADCENTER(MESSAGE, 80, ' '), KEY);
}

// ---- Number prompts ------------------------------------------------------------

namespace {

// The caller's variable of a number prompt: a whole number in an integer
// field, a real in a real field. The prompt works on reals, which hold every
// 16-bit value and every whole number the syntax reads exactly; the variable
// itself is read and written at the moments the prompt needs it.
struct NUMBER_VARIABLE {
  FIELD_KIND KIND;
  int16_t* WHOLE;
  double* REAL;
};

double VALUE_OF(const NUMBER_VARIABLE& N) { return N.KIND == INTEGER_FIELD ? *N.WHOLE : *N.REAL; }

void STORE(const NUMBER_VARIABLE& N, double VALUE) {
  if (N.KIND == INTEGER_FIELD)
    *N.WHOLE = int16_t(VALUE);
  else
    *N.REAL = VALUE;
}

// A value as a field of the kind shows it: in decimal, or with REALDP
// decimals cut to the 80 characters a field text holds.
std::string NUMBER_TEXT(FIELD_KIND KIND, double VALUE) {
  if (KIND == INTEGER_FIELD) return STRNTTT5::INT_TO_STR(int16_t(VALUE));
  return CUT(STRNTTT5::REAL_TO_STR(VALUE, RTTT.REALDP), 80);
}

// Reads the text as a number of the field's kind; false when it is none.
bool READ_NUMBER(FIELD_KIND KIND, const std::string& TEXT, double& VALUE) {
  if (KIND == REAL_FIELD) return READ_DECIMAL(TEXT, VALUE);
  int64_t WHOLE = 0;
  if (!READ_WHOLE(TEXT, WHOLE)) return false;
  VALUE = double(WHOLE);
  return true;
}

// Both number prompts: the range defaulted from the kind's limits, the
// variable brought into it, the layout, then passes of editing and checking
// until a number in range is taken or the field is left.
void NUMBER_PROMPT(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE,
                   const NUMBER_VARIABLE& N, double MIN, double MAX) {
  const bool REAL = N.KIND == REAL_FIELD;
  const std::string P_TEXT = CUT(PROMPT, 80);
  if (MAX == 0) MAX = REAL ? REAL_UPPER : INT_UPPER;
  if (MIN >= MAX) MIN = REAL ? REAL_LOWER : INT_LOWER;
  // Put this way round, a real that compares with nothing counts as outside.
  if (!(VALUE_OF(N) >= MIN && VALUE_OF(N) <= MAX)) STORE(N, MIN);
  // Room for a minus sign; an integer field is not lengthened.
  if (REAL && MIN < 0 && L < 255) ++L;
  std::string TEXT =
      (VALUE_OF(N) == 0 && RTTT.SUPPRESSZERO) ? std::string() : NUMBER_TEXT(N.KIND, VALUE_OF(N));
  LAYOUT_FIELD(X, Y, BOXTYPE, P_TEXT, L);
  const uint8_t ROW = MESSAGE_ROW(Y);
  for (;;) {
    EDIT_FIELD(X, Y, L, RTTT.FCOL, RTTT.BCOL, N.KIND, TEXT);
    if ((R_CHAR == KEY_ESC && RTTT.ALLOWESC) || (TEXT.empty() && RTTT.ALLOWNULL)) {
      if (TEXT.empty()) R_NULL = true;
      return;
    }
    uint8_t KEY = 0;
    double VALUE = 0;
    if (!READ_NUMBER(N.KIND, TEXT, VALUE)) {
      INVALID_NUMBER_MSG(ROW, KEY);
    } else if (VALUE < MIN || VALUE > MAX) {
      RANGE_ERROR_MSG(ROW, NUMBER_TEXT(N.KIND, MIN), NUMBER_TEXT(N.KIND, MAX), KEY);
    } else {
      STORE(N, VALUE);
      return;
    }
    if (KEY == KEY_ESC) TEXT = NUMBER_TEXT(N.KIND, VALUE_OF(N));
  }
}

}   // namespace

// ---- Typed prompts -------------------------------------------------------------

void READ_YN(uint8_t X, uint8_t Y, const std::string& PROMPT, uint8_t BOXTYPE, bool& ANSWER) {
  const std::string P_TEXT = CUT(PROMPT, 80);
  std::string TEXT = ANSWER ? "Y" : "N";
  const bool WAS_INSERT = RTTT.INSERT;
  RTTT.INSERT = false;
  LAYOUT_FIELD(X, Y, BOXTYPE, P_TEXT, 1);
  EDIT_FIELD(X, Y, 1, RTTT.FCOL, RTTT.BCOL, YES_NO_FIELD, TEXT);
  RTTT.INSERT = WAS_INSERT;
  ANSWER = TEXT == "Y";
}

void READ_INT(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE, int16_t& N,
              int16_t MIN, int16_t MAX) {
  NUMBER_PROMPT(X, Y, L, PROMPT, BOXTYPE, {INTEGER_FIELD, &N, nullptr}, MIN, MAX);
}

void READ_REAL(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE, double& N,
               double MIN, double MAX) {
  NUMBER_PROMPT(X, Y, L, PROMPT, BOXTYPE, {REAL_FIELD, nullptr, &N}, MIN, MAX);
}

void START_UP() { DEFAULT_SETTINGS(); }

}   // namespace READTTT5
