#include "console/sequences/term_output.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "console/pc.h"
#include "console/sequences/term_glyphs.h"

namespace term_output {

namespace {

constexpr int COLS = pc::COLUMNS;
constexpr int ROWS = pc::ROWS;
constexpr uint16_t UNKNOWN = 0;   // no canonical cell has character byte 0

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// ANSI numbers.
const int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A rendition: how one attribute byte looks on this terminal.
struct REND {
  int8_t FG, BG;
  bool BOLD, BLINK, UL, REV, HIDE;
};

bool MONO_MODE(const CAPS& C) { return C.MONO || C.COLOURS == 0; }

REND WANTED(uint8_t ATTR, const CAPS& C) {
  REND W{-1, -1, false, bool(ATTR & 0x80), false, false, false};
  const int FG = ATTR & 15, BG = (ATTR >> 4) & 7;
  if (MONO_MODE(C)) {
    // The monochrome adapter: 70h reverse, 01h underline, 00h invisible,
    // bit 3 bright, bit 7 blink, all else normal.
    const int F3 = FG & 7;
    W.BOLD = FG & 8;
    if (BG == 7 && F3 == 0)
      W.REV = true;
    else if (BG == 0 && F3 == 0)
      W.HIDE = true;
    else if (BG == 0 && F3 == 1)
      W.UL = true;
    if (W.HIDE) W.BOLD = W.BLINK = false;
    return W;
  }
  W.BG = int8_t(BG);
  // A glyph in its own background colour shows only the background (the
  // window shadows are black blocks on black): it is drawn as a blank.
  W.HIDE = FG == BG;
  if (C.COLOURS >= 16) {
    W.FG = int8_t(FG);
  } else {
    W.FG = int8_t(FG & 7);
    W.BOLD = FG & 8;
  }
  return W;
}

bool IS_BLANK_CHAR(uint8_t CH) { return CH == 0 || CH == ' ' || CH == 255; }

// A cell as it looks: blanks differ only by what shows on a blank.
uint16_t CANON(uint8_t CH, uint8_t ATTR, const CAPS& C) {
  const REND W = WANTED(ATTR, C);
  if (IS_BLANK_CHAR(CH) || W.HIDE) {
    if (MONO_MODE(C)) return uint16_t(' ' | ((W.UL ? 1 : 0) | (W.REV ? 0x70 : 0)) << 8);
    return uint16_t(' ' | (ATTR & 0x70) << 8);
  }
  return uint16_t(CH | ATTR << 8);
}

bool IS_BLANK(uint16_t K) { return (K & 0xFF) == ' '; }

bool SAME(const SHOWN& S, const REND& W) {
  return S.ATTR_KNOWN && S.FG == W.FG && S.BG == W.BG && S.BOLD == W.BOLD && S.BLINK == W.BLINK &&
         S.UL == W.UL && S.REV == W.REV;
}

// The terminal's rendition draws this cell as it should look.
bool ACCEPTS(const SHOWN& S, const REND& W, bool BLANK) {
  if (SAME(S, W)) return true;
  if (!BLANK || !S.ATTR_KNOWN) return false;
  return S.BG == W.BG && S.UL == W.UL && S.REV == W.REV;
}

// A few bytes built in place: a cursor motion, a numbered sequence or a
// rendition's parameters. Every one the output makes fits with room to
// spare (two numbers of at most ten digits and a few more bytes).
struct SEQ {
  char B[32];
  int N = 0;
  void ADD(char C) {
    if (N < int(sizeof B)) B[N++] = C;
  }
  void ADD(const SEQ& S) {
    for (int I = 0; I < S.N; ++I) ADD(S.B[I]);
  }
  void NUMBER(int V) {
    char D[10];
    int K = 0;
    unsigned U = V < 0 ? 0u : unsigned(V);
    do {
      D[K++] = char('0' + U % 10);
      U /= 10;
    } while (U > 0);
    while (K > 0) ADD(D[--K]);
  }
};

void APPEND(std::string& OUT, const SEQ& S) { OUT.append(S.B, size_t(S.N)); }

// Esc [, with which every numbered sequence begins.
SEQ CSI() {
  SEQ S;
  S.ADD('\x1b');
  S.ADD('[');
  return S;
}

// C written N times.
SEQ REPEATED(char C, int N) {
  SEQ S;
  for (int I = 0; I < N; ++I) S.ADD(C);
  return S;
}

void ADD(SEQ& P, int V) {
  if (P.N > 0) P.ADD(';');
  P.NUMBER(V);
}

int FG_CODE(int FG) {
  const int A = PC_TO_ANSI[FG & 7];
  return FG & 8 ? 90 + A : 30 + A;
}

// Sets the terminal's rendition to W with the shorter of a change from what
// it is and a reset followed by all of W.
void SGR(SHOWN& S, const REND& W, std::string& OUT) {
  if (SAME(S, W)) return;
  // A reset and all of W; nothing at all when W is the default.
  SEQ FULL;
  FULL.ADD('0');
  if (W.BOLD) ADD(FULL, 1);
  if (W.UL) ADD(FULL, 4);
  if (W.BLINK) ADD(FULL, 5);
  if (W.REV) ADD(FULL, 7);
  if (W.FG >= 0) ADD(FULL, FG_CODE(W.FG));
  if (W.BG >= 0) ADD(FULL, 40 + PC_TO_ANSI[W.BG & 7]);
  if (FULL.N == 1) FULL.N = 0;
  SEQ P = FULL;
  if (S.ATTR_KNOWN) {
    SEQ D;
    if (S.BOLD && !W.BOLD) ADD(D, 22);
    if (S.UL && !W.UL) ADD(D, 24);
    if (S.BLINK && !W.BLINK) ADD(D, 25);
    if (S.REV && !W.REV) ADD(D, 27);
    if (!S.BOLD && W.BOLD) ADD(D, 1);
    if (!S.UL && W.UL) ADD(D, 4);
    if (!S.BLINK && W.BLINK) ADD(D, 5);
    if (!S.REV && W.REV) ADD(D, 7);
    if (S.FG != W.FG) ADD(D, W.FG >= 0 ? FG_CODE(W.FG) : 39);
    if (S.BG != W.BG) ADD(D, W.BG >= 0 ? 40 + PC_TO_ANSI[W.BG & 7] : 49);
    if (D.N <= FULL.N) P = D;
  }
  OUT += "\x1b[";
  APPEND(OUT, P);
  OUT += 'm';
  S.ATTR_KNOWN = true;
  S.FG = W.FG;
  S.BG = W.BG;
  S.BOLD = W.BOLD;
  S.BLINK = W.BLINK;
  S.UL = W.UL;
  S.REV = W.REV;
}

// The rendition for a blank: the least change from the terminal's.
REND FOR_BLANK(const SHOWN& S, const REND& W) {
  if (!S.ATTR_KNOWN) return W;
  REND B{S.FG, W.BG, S.BOLD, S.BLINK, W.UL, W.REV, false};
  return B;
}

// The bytes of CH's glyph; ACS is set when they belong to the line-drawing set.
int GLYPH(uint8_t CH, bool HIDE, const CAPS& C, char* BUF, bool& ACS) {
  ACS = false;
  if (HIDE || IS_BLANK_CHAR(CH)) {
    BUF[0] = ' ';
    return 1;
  }
  if (C.UTF8) return term_glyphs::UTF8(term_glyphs::UNICODE_OF(CH), BUF);
  const char L = term_glyphs::ACS_OF(CH);
  if (L && !C.SMACS.empty() && C.ACS[int(L)] > 32 && C.ACS[int(L)] < 127) {
    ACS = true;
    BUF[0] = C.ACS[int(L)];
    return 1;
  }
  BUF[0] = term_glyphs::ASCII_OF(CH);
  return 1;
}

// Esc [ N FINAL, the N left out when it is 1.
SEQ NUM_SEQ(int N, char FINAL) {
  SEQ S = CSI();
  if (N != 1) S.NUMBER(N);
  S.ADD(FINAL);
  return S;
}

SEQ CUP(int R, int C) {
  SEQ S = CSI();
  if (R != 0 || C != 0) S.NUMBER(R + 1);
  if (C != 0) {
    S.ADD(';');
    S.NUMBER(C + 1);
  }
  S.ADD('H');
  return S;
}

// Along a row; nothing when already there.
SEQ HORIZ(int FROM, int TO) {
  if (TO > FROM) return NUM_SEQ(TO - FROM, 'C');
  if (FROM - TO > 3) return NUM_SEQ(FROM - TO, 'D');
  return REPEATED('\b', FROM - TO);
}

// Down or up DR rows, in the same column.
SEQ VERT(int DR) {
  if (DR < 0) return NUM_SEQ(-DR, 'A');
  if (DR > 3) return NUM_SEQ(DR, 'B');
  return REPEATED('\n', DR);
}

SEQ JOINED(const SEQ& A, const SEQ& B) {
  SEQ S = A;
  S.ADD(B);
  return S;
}

SEQ RETURN_THEN(const SEQ& A) {
  SEQ S;
  S.ADD('\r');
  S.ADD(A);
  return S;
}

void PICK(SEQ& BEST, const SEQ& CANDIDATE) {
  if (CANDIDATE.N < BEST.N) BEST = CANDIDATE;
}

// The shortest cursor motion from FROM_ROW, FROM_COL (-1: not known) to R, C.
SEQ MOTION(int FROM_ROW, int FROM_COL, int R, int C) {
  SEQ BEST = CUP(R, C);
  if (FROM_COL < 0 || FROM_ROW < 0) return BEST;
  if (FROM_ROW == R) {
    PICK(BEST, HORIZ(FROM_COL, C));
    if (BEST.N == 1) return BEST;   // a backspace: none is shorter
    if (C < FROM_COL) PICK(BEST, RETURN_THEN(HORIZ(0, C)));
    SEQ COLUMN = CSI();   // the column given even when it is the first
    COLUMN.NUMBER(C + 1);
    COLUMN.ADD('G');
    PICK(BEST, COLUMN);
    return BEST;
  }
  const SEQ V = VERT(R - FROM_ROW);
  PICK(BEST, JOINED(V, HORIZ(FROM_COL, C)));
  PICK(BEST, RETURN_THEN(JOINED(V, HORIZ(0, C))));
  return BEST;
}

// ... from where the terminal's cursor is.
SEQ MOTION(const SHOWN& S, int R, int C) { return MOTION(S.ROW, S.COL, R, C); }

struct FRAME {
  const uint8_t* PAGE;
  const CAPS* C;
  SHOWN* S;
  uint16_t NEW[COLS * ROWS];
  std::string OUT;
};

void ADVANCE(FRAME& F, int N) {
  SHOWN& S = *F.S;
  S.COL += N;
  if (S.COL >= F.C->WIDTH) S.COL = S.ROW = -1;   // at the margin: where it is, is the terminal's guess
}

void SET_ACS(FRAME& F, bool ON) {
  if (F.S->ACS_ON == ON) return;
  F.OUT += ON ? F.C->SMACS : F.C->RMACS;
  F.S->ACS_ON = ON;
}

// Writes cell I (the cursor is on it).
void PUT(FRAME& F, int I) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  const uint8_t CH = F.PAGE[I * 2], ATTR = F.PAGE[I * 2 + 1];
  const REND W = WANTED(ATTR, C);
  const bool BLANK = IS_BLANK(F.NEW[I]);
  if (!ACCEPTS(S, W, BLANK)) SGR(S, BLANK ? FOR_BLANK(S, W) : W, F.OUT);
  char BUF[4];
  bool ACS;
  const int N = GLYPH(CH, W.HIDE, C, BUF, ACS);
  if (ACS || BUF[0] != ' ' || N > 1) SET_ACS(F, ACS);   // a blank is a blank in either set
  F.OUT.append(BUF, size_t(N));
  S.CELLS[I] = F.NEW[I];
  ADVANCE(F, 1);
}

// Bytes to rewrite cells FROM..TO-1 of row R as they are (to step over
// them), or -1 when they cannot be written as they stand.
int REWRITE_COST(const FRAME& F, int R, int FROM, int TO) {
  int BYTES = 0;
  for (int CC = FROM; CC < TO; ++CC) {
    const int I = R * COLS + CC;
    if (F.NEW[I] != F.S->CELLS[I]) return -1;
    const uint8_t CH = F.PAGE[I * 2];
    const REND W = WANTED(F.PAGE[I * 2 + 1], *F.C);
    if (!ACCEPTS(*F.S, W, IS_BLANK(F.NEW[I]))) return -1;
    char BUF[4];
    bool ACS;
    const int N = GLYPH(CH, W.HIDE, *F.C, BUF, ACS);
    if (ACS != F.S->ACS_ON && !(N == 1 && BUF[0] == ' ')) return -1;
    BYTES += N;
  }
  return BYTES;
}

void GO(FRAME& F, int R, int C) {
  SHOWN& S = *F.S;
  if (S.ROW == R && S.COL == C) return;
  const SEQ M = MOTION(S, R, C);
  if (S.ROW == R && S.COL >= 0 && S.COL < C) {
    const int COST = REWRITE_COST(F, R, S.COL, C);
    if (COST >= 0 && COST <= M.N) {
      for (int CC = S.COL; CC < C; ++CC) PUT(F, R * COLS + CC);
      return;
    }
  }
  APPEND(F.OUT, M);
  S.ROW = R;
  S.COL = C;
}

bool ERASES_TO(const CAPS& C, uint16_t KEY) {
  if (!IS_BLANK(KEY)) return false;
  if (MONO_MODE(C)) return (KEY >> 8) == 0;   // a plain blank
  return C.BCE;
}

// Bytes that bring the cursor from FROM to TO on row R over cells that stay
// as they are: a motion, or the cells written again when that is shorter.
int STEP_COST(const FRAME& F, int R, int FROM, int TO) {
  if (FROM == TO) return 0;
  if (FROM >= F.C->WIDTH) return CUP(R, TO).N;   // at the margin: where it is, is not known
  const int MOVE = MOTION(R, FROM, R, TO).N;
  const int REWRITE = FROM < TO ? REWRITE_COST(F, R, FROM, TO) : -1;
  return REWRITE >= 0 && REWRITE < MOVE ? REWRITE : MOVE;
}

// At changed cell CC of row R, the cursor on it: a run of the same blank
// erased with CSI n X (which leaves the cursor where it is) when that and the
// motion on to the next change cost less than writing the blanks. Cells up to
// END are the row's to write; the next change may also be the erased tail
// from TAIL on. Returns how many cells after CC were erased.
int ERASE_RUN(FRAME& F, int R, int CC, int END, int TAIL) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  const uint16_t* NEW = F.NEW + R * COLS;
  uint16_t* OLD = S.CELLS + R * COLS;
  const uint16_t KEY = NEW[CC];
  if (!C.ECH || !ERASES_TO(C, KEY)) return 0;
  int LAST = CC;
  for (int J = CC + 1; J < END && NEW[J] == KEY; ++J)
    if (OLD[J] != KEY) LAST = J;
  const int N = LAST - CC + 1;
  if (N < 2) return 0;
  int NEXT = TAIL < COLS ? TAIL : -1;
  for (int J = LAST + 1; J < END; ++J)
    if (NEW[J] != OLD[J]) {
      NEXT = J;
      break;
    }
  const SEQ ERASE = NUM_SEQ(N, 'X');
  int ERASE_COST = ERASE.N, WRITE_COST = N;
  if (NEXT >= 0) {
    ERASE_COST += MOTION(R, CC, R, NEXT).N;
    WRITE_COST += STEP_COST(F, R, LAST + 1, NEXT);
  }
  if (ERASE_COST >= WRITE_COST) return 0;
  const int I = R * COLS + CC;
  const REND W = WANTED(F.PAGE[I * 2 + 1], C);
  if (!ACCEPTS(S, W, true)) SGR(S, FOR_BLANK(S, W), F.OUT);
  APPEND(F.OUT, ERASE);
  for (int J = CC; J <= LAST; ++J) OLD[J] = KEY;
  return N - 1;
}

// The rows that scroll set to the whole screen, which also homes the cursor.
// Lines are inserted and deleted within them, and the cursor moved down line
// by line, and a program before may have left them narrowed.
const char WHOLE_SCREEN_SCROLLS[] = "\x1b[r";

// Erases the display with the most common blank, when that is what most of
// the page is; the cells then all show that blank. The rows that scroll are
// made the whole screen on the way, where lines are inserted and deleted.
void CLEAR(FRAME& F) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  int COUNT[256] = {};
  for (int I = 0; I < COLS * ROWS; ++I)
    if (IS_BLANK(F.NEW[I])) ++COUNT[F.NEW[I] >> 8];
  int BEST = 0;
  for (int K = 1; K < 256; ++K)
    if (COUNT[K] > COUNT[BEST]) BEST = K;
  const uint16_t KEY = uint16_t(' ' | BEST << 8);
  const bool EXACT = C.WIDTH == COLS && C.HEIGHT == ROWS;
  if (EXACT && COUNT[BEST] > 0 && ERASES_TO(C, KEY)) {
    int I = 0;
    while (F.NEW[I] != KEY) ++I;
    const REND W = WANTED(F.PAGE[I * 2 + 1], C);
    SGR(S, FOR_BLANK(S, W), F.OUT);
    F.OUT += C.INSERT_LINES ? WHOLE_SCREEN_SCROLLS : "\x1b[H";
    F.OUT += "\x1b[J";
    for (uint16_t& K : S.CELLS) K = KEY;
  } else {
    // A larger terminal is cleared in its own colours round the page.
    SGR(S, REND{-1, -1, false, false, false, false, false}, F.OUT);
    F.OUT += "\x1b[H\x1b[J";
    if (C.INSERT_LINES) F.OUT += WHOLE_SCREEN_SCROLLS;
    const uint16_t PLAIN = MONO_MODE(C) ? uint16_t(' ') : UNKNOWN;
    for (uint16_t& K : S.CELLS) K = PLAIN;
  }
  S.ROW = S.COL = 0;
}

// Cells compared at once (eight bytes of the page, four cells): a row is a
// whole number of groups, and a typed key changes one or two of them.
constexpr int CELL_GROUP = 4;
static_assert(COLS % CELL_GROUP == 0);

void ROW_UPDATE(FRAME& F, int R) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  const uint16_t* NEW = F.NEW + R * COLS;
  uint16_t* OLD = S.CELLS + R * COLS;
  int FIRST = -1, LAST = -1;
  for (int G = 0; G < COLS; G += CELL_GROUP) {
    if (std::memcmp(NEW + G, OLD + G, sizeof(uint16_t) * CELL_GROUP) == 0) continue;
    for (int CC = G; CC < G + CELL_GROUP; ++CC)
      if (NEW[CC] != OLD[CC]) {
        if (FIRST < 0) FIRST = CC;
        LAST = CC;
      }
  }
  if (FIRST < 0) return;
  // A blank tail erased to the end of the line.
  int TAIL = COLS;
  // (Only cells FIRST to LAST changed: fewer than four of them erase no tail.)
  if (LAST - FIRST >= 3 && C.WIDTH == COLS && ERASES_TO(C, NEW[COLS - 1])) {
    int K = COLS;
    while (K > 0 && NEW[K - 1] == NEW[COLS - 1]) --K;
    int CHANGED = 0;
    for (int CC = K; CC < COLS; ++CC) CHANGED += NEW[CC] != OLD[CC];
    if (CHANGED >= 4) TAIL = K;
  }
  const bool BOTTOM_RIGHT = !C.XENL && R == C.HEIGHT - 1 && C.WIDTH == COLS;
  const int END = LAST < TAIL ? LAST + 1 : TAIL;
  for (int CC = FIRST; CC < END; ++CC) {
    if (NEW[CC] == OLD[CC]) continue;
    if (BOTTOM_RIGHT && CC == COLS - 1) {   // writing it would scroll the screen
      OLD[CC] = NEW[CC];
      continue;
    }
    GO(F, R, CC);
    const int ERASED = ERASE_RUN(F, R, CC, END, TAIL);
    if (ERASED > 0) {
      CC += ERASED;
      continue;
    }
    PUT(F, R * COLS + CC);
  }
  if (TAIL < COLS) {
    GO(F, R, TAIL);
    const int I = R * COLS + COLS - 1;
    SGR(S, FOR_BLANK(S, WANTED(F.PAGE[I * 2 + 1], C)), F.OUT);
    F.OUT += "\x1b[K";
    for (int CC = TAIL; CC < COLS; ++CC) OLD[CC] = NEW[CC];
  }
}

// The cursor-shape sequence for shape N (0 the terminal's own, 1 block,
// 3 underline), wrapped for a multiplexer that passes it through.
std::string SHAPE_SEQ(const CAPS& C, char N) {
  const std::string SEQ = std::string("\x1b[") + N + " q";
  return C.SHAPE_PASSTHROUGH ? "\x1bP" + SEQ + "\x1b\\" : SEQ;
}

void CURSOR(FRAME& F, int COL, int ROW, uint8_t START, uint8_t END) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  const bool VISIBLE = START <= END && COL >= 0 && COL < COLS && ROW >= 0 && ROW < ROWS;
  if (!VISIBLE) {
    if (S.VISIBLE != 0) F.OUT += C.CIVIS;
    S.VISIBLE = 0;
    return;
  }
  GO(F, ROW, COL);
  // A cursor of three or more scan lines is the block; else the underline.
  const int SHAPE = END - START >= 2 ? 2 : 1;
  if (S.VISIBLE != 1) F.OUT += C.CNORM;
  if (S.SHAPE != SHAPE || S.VISIBLE != 1) {
    if (C.DECSCUSR)
      F.OUT += SHAPE_SEQ(C, SHAPE == 2 ? '1' : '3');
    else if (SHAPE == 2)
      F.OUT += C.CVVIS;
    else if (S.VISIBLE == 1)
      F.OUT += C.CNORM;
  }
  S.VISIBLE = 1;
  S.SHAPE = SHAPE;
}

}   // namespace

void FORGET(SHOWN& S) { S = SHOWN{}; }

namespace {

// What the look of a cell depends on, beyond the cell: the colours the
// terminal has and whether the page is a monochrome adapter's.
int LOOK_OF(const CAPS& C) { return C.COLOURS * 2 + (C.MONO ? 1 : 0); }

// The rows whose bytes changed since the last update, bit R for row R (all
// when the terminal's content or the look is unknown).
uint32_t FIND_DIRTY(const uint8_t* PAGE, const CAPS& C, const SHOWN& S, uint32_t WRITTEN) {
  if (!S.VALID || S.PAGE_LOOK != LOOK_OF(C)) return pc::ALL_ROWS;
  uint32_t DIRTY = 0;
  for (uint32_t M = WRITTEN & pc::ALL_ROWS; M != 0; M &= M - 1) {
    const int R = std::countr_zero(M);
    if (std::memcmp(PAGE + R * COLS * 2, S.PAGE + R * COLS * 2, COLS * 2) != 0) DIRTY |= uint32_t(1) << R;
  }
  return DIRTY;
}

// ---- Rows moved with insert and delete line ----------------------------------------
//
// A new screen often has rows the terminal already shows a few rows higher
// or lower (a second question line moves the field's box down one row).
// Deleting lines above them and inserting lines below (or the other way
// round) moves them at the cost of a few bytes. Both are done at the
// terminal's own rows with nothing left set: deleting E lines at the foot of
// the rows that move, then inserting E at their head, moves them down E rows
// and leaves every row below them where it was (the rows pulled up are
// pushed back); the other order moves them up. When the rows that move reach
// the foot of a terminal of exactly the page's height, one of the two does.

struct SHIFT {
  int TOP = 0, BOTTOM = 0;   // the rows that take part, from 0
  int BY = 0;                // rows they move down (up when below 0); 0: none
};

// The blank that inserted and deleted lines leave: the current background
// where erasing fills with it (and only then: the current rendition's
// reverse or underline is left out of it by some terminals and not by
// others), else the terminal's default colours, which no cell of a colour
// page has.
uint16_t FILL_KEY(const CAPS& C, const SHOWN& S) {
  const bool PLAIN = S.ATTR_KNOWN && !S.UL && !S.REV;
  if (MONO_MODE(C)) return !C.BCE || (PLAIN && S.BG < 0) ? uint16_t(' ') : UNKNOWN;
  if (!C.BCE || !PLAIN || S.BG < 0 || C.WIDTH != COLS) return UNKNOWN;
  return uint16_t(' ' | S.BG << 12);
}

// Moves the rows of what the terminal shows as H does, the rows left empty
// holding FILL.
void MOVE_ROWS(SHOWN& S, const SHIFT& H, uint16_t FILL) {
  uint16_t* CELLS = S.CELLS;
  const size_t ROW_BYTES = sizeof(uint16_t) * COLS;
  const int E = std::abs(H.BY);
  if (H.BY > 0) {
    std::memmove(CELLS + (H.TOP + E) * COLS, CELLS + H.TOP * COLS,
                 ROW_BYTES * size_t(H.BOTTOM - H.TOP + 1 - E));
    for (int I = H.TOP * COLS; I < (H.TOP + E) * COLS; ++I) CELLS[I] = FILL;
  } else {
    std::memmove(CELLS + H.TOP * COLS, CELLS + (H.TOP + E) * COLS,
                 ROW_BYTES * size_t(H.BOTTOM - H.TOP + 1 - E));
    for (int I = (H.BOTTOM - E + 1) * COLS; I <= H.BOTTOM * COLS + COLS - 1; ++I) CELLS[I] = FILL;
  }
}

// Inserts (OP 'L') or deletes ('M') N lines at row R: the cursor goes to
// the row's first column, where both leave it.
void LINES_AT(FRAME& F, int R, int N, char OP) {
  SHOWN& S = *F.S;
  if (S.ROW != R || S.COL != 0) APPEND(F.OUT, MOTION(S, R, 0));
  APPEND(F.OUT, NUM_SEQ(N, OP));
  S.ROW = R;
  S.COL = 0;
}

// The rows left empty by H, in the new page.
void FILL_ROWS(const SHIFT& H, int& FIRST, int& LAST) {
  const int E = std::abs(H.BY);
  FIRST = H.BY > 0 ? H.TOP : H.BOTTOM - E + 1;
  LAST = FIRST + E - 1;
}

void APPLY_SHIFT(FRAME& F, const SHIFT& H) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  if (C.BCE && C.WIDTH != COLS) {
    // The lines span the terminal's whole width: beyond the page they must
    // come in the terminal's own colours.
    if (!S.ATTR_KNOWN || S.BG >= 0 || S.UL || S.REV)
      SGR(S, REND{-1, -1, false, false, false, false, false}, F.OUT);
  } else if (C.BCE && !MONO_MODE(C)) {
    // The new lines come in the background the page's rows there have most.
    int FIRST, LAST, COUNT[8] = {};
    FILL_ROWS(H, FIRST, LAST);
    for (int I = FIRST * COLS; I < (LAST + 1) * COLS; ++I) {
      const uint16_t K = CANON(F.PAGE[I * 2], F.PAGE[I * 2 + 1], C);
      if (IS_BLANK(K)) ++COUNT[(K >> 12) & 7];
    }
    int BEST = 0;
    for (int B = 1; B < 8; ++B)
      if (COUNT[B] > COUNT[BEST]) BEST = B;
    if (COUNT[BEST] > 0 && !(S.ATTR_KNOWN && S.BG == BEST && !S.UL && !S.REV))
      SGR(S, FOR_BLANK(S, WANTED(uint8_t(BEST << 4 | (BEST == 7 ? 0 : 7)), C)), F.OUT);
  }
  const int E = std::abs(H.BY);
  const bool TO_FOOT = H.BOTTOM == ROWS - 1 && C.HEIGHT == ROWS;
  if (H.BY > 0) {
    if (!TO_FOOT) LINES_AT(F, H.BOTTOM - E + 1, E, 'M');
    LINES_AT(F, H.TOP, E, 'L');
  } else {
    LINES_AT(F, H.TOP, E, 'M');
    if (!TO_FOOT) LINES_AT(F, H.BOTTOM - E + 1, E, 'L');
  }
  // Where writing the last cell would scroll, it is never written but taken
  // for what the page has; moved elsewhere, it is written.
  if (!C.XENL) S.CELLS[COLS * ROWS - 1] = UNKNOWN;
  MOVE_ROWS(S, H, FILL_KEY(C, S));
}

// What a cell saves when the terminal already shows it: its glyph's bytes
// and a little more (a change of rendition, a motion), a blank one.
int WORTH(uint16_t K, const CAPS& C) {
  if (IS_BLANK(K)) return 1;
  if (!C.UTF8) return 3;
  char BUF[4];
  return 2 + term_glyphs::UTF8(term_glyphs::UNICODE_OF(uint8_t(K & 0xFF)), BUF);
}

constexpr int MOST_ROWS_MOVED = 8;
constexpr int SHIFTS_TRIED = 3;

// The best run of rows A..B (by Kadane's rule) for the page's rows NEW to
// take from the terminal's rows D above them, as what the matching cells
// save beyond what the rows match where they are (IN_PLACE); 0 for none.
int BEST_RUN(int D, const uint16_t* NEW, const int* WEIGHT, const int* IN_PLACE, const SHOWN& S, int& A,
             int& B) {
  int RUN = 0, RUN_FROM = 0, GAIN = 0;
  for (int R = std::max(0, D); R < std::min(ROWS, ROWS + D); ++R) {
    int G = -IN_PLACE[R];
    const int FROM = (R - D) * COLS;
    for (int CC = 0; CC < COLS; ++CC)
      G += NEW[R * COLS + CC] == S.CELLS[FROM + CC] ? WEIGHT[R * COLS + CC] : 0;
    if (RUN <= 0) {
      RUN = 0;
      RUN_FROM = R;
    }
    RUN += G;
    if (RUN > GAIN) {
      GAIN = RUN;
      A = RUN_FROM;
      B = R;
    }
  }
  return GAIN;
}

// The moves of rows worth trying for PAGE, best first, into OUT (room for
// twice SHIFTS_TRIED); returns how many. For each distance, the rows that
// match the terminal's rows that far away better than the rows they are on
// (by what the matching cells save), as the best run of such rows; each as
// it stands and, where the rows below it need not stay, reaching to the
// foot of the page.
int FIND_SHIFTS(const uint8_t* PAGE, const CAPS& C, const SHOWN& S, SHIFT* OUT) {
  if (!C.INSERT_LINES || !S.VALID || S.PAGE_LOOK != LOOK_OF(C) || C.HEIGHT < ROWS) return 0;
  uint16_t NEW[COLS * ROWS];
  int WEIGHT[COLS * ROWS], IN_PLACE[ROWS];
  for (int I = 0; I < COLS * ROWS; ++I) {
    NEW[I] = CANON(PAGE[I * 2], PAGE[I * 2 + 1], C);
    WEIGHT[I] = WORTH(NEW[I], C);
  }
  for (int R = 0; R < ROWS; ++R) {
    IN_PLACE[R] = 0;
    for (int I = R * COLS; I < R * COLS + COLS; ++I) IN_PLACE[R] += NEW[I] == S.CELLS[I] ? WEIGHT[I] : 0;
  }
  struct FOUND {
    SHIFT H;
    int GAIN;
  } BEST[SHIFTS_TRIED] = {};
  for (int D = -MOST_ROWS_MOVED; D <= MOST_ROWS_MOVED; ++D) {
    if (D == 0) continue;
    int A = -1, B = -1;
    const int GAIN = BEST_RUN(D, NEW, WEIGHT, IN_PLACE, S, A, B);
    // Below this, the bytes of the move itself are not won back.
    if (GAIN <= 12) continue;
    SHIFT H;
    H.BY = D;
    H.TOP = D > 0 ? A - D : A;
    H.BOTTOM = D > 0 ? B : B - D;
    int K = SHIFTS_TRIED - 1;
    if (GAIN <= BEST[K].GAIN) continue;
    while (K > 0 && BEST[K - 1].GAIN < GAIN) {
      BEST[K] = BEST[K - 1];
      --K;
    }
    BEST[K] = FOUND{H, GAIN};
  }
  int N = 0;
  for (const FOUND& F : BEST) {
    if (F.GAIN == 0) break;
    OUT[N++] = F.H;
    if (F.H.BOTTOM < ROWS - 1 && C.HEIGHT == ROWS) {
      OUT[N] = F.H;
      OUT[N++].BOTTOM = ROWS - 1;
    }
  }
  return N;
}

// One way to bring the terminal to the page: changed cells only, or, when
// most of the page changed (or CLEAR_FIRST asks it), an erase first; rows
// moved as H says before anything else.
std::string RENDER_WAY(const uint8_t* PAGE, int COL, int ROW, uint8_t START, uint8_t END, const CAPS& C,
                       SHOWN& S, uint32_t DIRTY_ROWS, bool CLEAR_FIRST, const SHIFT& H) {
  FRAME F;
  F.PAGE = PAGE;
  F.C = &C;
  F.S = &S;
  uint32_t DIRTY = DIRTY_ROWS;
  if (H.BY != 0) {
    APPLY_SHIFT(F, H);
    for (int R = H.TOP; R <= H.BOTTOM; ++R) DIRTY |= uint32_t(1) << R;
  }
  // Only rows whose bytes changed since the last update are looked at
  // anew; the others show as the terminal has them. So do the cells of a
  // row whose bytes are those last drawn, where the terminal's cells are
  // still those of the last page (no rows moved).
  const bool AS_LAST = H.BY == 0 && S.VALID && S.PAGE_LOOK == LOOK_OF(C);
  int CHANGED = 0;
  for (uint32_t M = DIRTY; M != 0; M &= M - 1) {
    const int FROM = std::countr_zero(M) * COLS;
    if (AS_LAST) std::memcpy(F.NEW + FROM, S.CELLS + FROM, sizeof(uint16_t) * COLS);
    // A typed key changes a cell or two of the row: groups of cells whose
    // bytes are all those last drawn are passed over whole.
    for (int G = FROM; G < FROM + COLS; G += CELL_GROUP) {
      if (AS_LAST && std::memcmp(PAGE + G * 2, S.PAGE + G * 2, CELL_GROUP * 2) == 0) continue;
      for (int I = G; I < G + CELL_GROUP; ++I) {
        const bool SAME_BYTES =
            AS_LAST && PAGE[I * 2] == S.PAGE[I * 2] && PAGE[I * 2 + 1] == S.PAGE[I * 2 + 1];
        F.NEW[I] = SAME_BYTES ? S.CELLS[I] : CANON(PAGE[I * 2], PAGE[I * 2 + 1], C);
        CHANGED += F.NEW[I] != S.CELLS[I];
      }
    }
  }
  const bool CLEARED = !S.VALID || CLEAR_FIRST || CHANGED > COLS * ROWS * 3 / 5;
  // The rows not looked at are as the terminal shows them; only an erase
  // of the whole screen needs them (a typed key changes one row).
  if (CLEARED) {
    for (int R = 0; R < ROWS; ++R)
      if (!(DIRTY >> R & 1)) std::memcpy(F.NEW + R * COLS, S.CELLS + R * COLS, sizeof(uint16_t) * COLS);
    CLEAR(F);
  }
  S.VALID = true;
  const uint32_t SHOWN_ROWS =
      C.HEIGHT >= ROWS ? pc::ALL_ROWS : (uint32_t(1) << (C.HEIGHT > 0 ? C.HEIGHT : 0)) - 1;
  for (uint32_t M = (CLEARED ? pc::ALL_ROWS : DIRTY) & SHOWN_ROWS; M != 0; M &= M - 1)
    ROW_UPDATE(F, std::countr_zero(M));
  CURSOR(F, COL, ROW, START, END);
  for (uint32_t M = DIRTY; M != 0; M &= M - 1) {
    const int R = std::countr_zero(M);
    std::memcpy(S.PAGE + R * COLS * 2, PAGE + R * COLS * 2, COLS * 2);
  }
  S.PAGE_LOOK = LOOK_OF(C);
  return F.OUT;
}

// Updates at least this long are tried with an erase first as well, and the
// shorter is sent: a new screen often costs less drawn afresh.
constexpr size_t TRY_ERASE_FROM = 128;

}   // namespace

namespace {

// A change of more than one row, drawn each way that may cost fewer bytes;
// the shortest is sent. Apart from RENDER, so that the copies of what the
// terminal shows that it keeps take no stack on a typed key's way.
[[gnu::noinline]] std::string RENDER_SHORTEST(const uint8_t* PAGE, int COL, int ROW, uint8_t START,
                                              uint8_t END, const CAPS& C, SHOWN& S, uint32_t DIRTY) {
  const SHOWN BEFORE = S;
  std::string OUT = RENDER_WAY(PAGE, COL, ROW, START, END, C, S, DIRTY, false, {});
  // Each other way from the terminal as it was.
  const auto TRY = [&](bool CLEAR_FIRST, const SHIFT& H) {
    SHOWN OTHER = BEFORE;
    std::string BYTES = RENDER_WAY(PAGE, COL, ROW, START, END, C, OTHER, DIRTY, CLEAR_FIRST, H);
    if (BYTES.size() < OUT.size()) {
      OUT.swap(BYTES);
      S = OTHER;
    }
  };
  SHIFT SHIFTS[SHIFTS_TRIED * 2];
  const int N = FIND_SHIFTS(PAGE, C, BEFORE, SHIFTS);
  for (int I = 0; I < N; ++I) TRY(false, SHIFTS[I]);
  if (OUT.size() >= TRY_ERASE_FROM) TRY(true, {});
  return OUT;
}

}   // namespace

std::string RENDER(const uint8_t* PAGE, int COL, int ROW, uint8_t START, uint8_t END, const CAPS& C, SHOWN& S,
                   uint32_t WRITTEN) {
  // A change within one row (a typed key) never costs more than the whole
  // page drawn again, and moves no row, so only larger ones are tried in
  // other ways.
  const uint32_t DIRTY = FIND_DIRTY(PAGE, C, S, WRITTEN);
  // At most one row (its lowest bit cleared leaves none); a bit count would
  // call the compiler's runtime on a typed key's way, a page of its own.
  if ((DIRTY & (DIRTY - 1)) == 0) return RENDER_WAY(PAGE, COL, ROW, START, END, C, S, DIRTY, false, {});
  return RENDER_SHORTEST(PAGE, COL, ROW, START, END, C, S, DIRTY);
}

std::string TOO_SMALL(const CAPS& C, SHOWN& S, const std::string& NAME) {
  // The longest of these that fits whole, so that no size shows cut.
  const std::string NEED = std::to_string(pc::COLUMNS) + " x " + std::to_string(pc::ROWS),
                    HAVE = std::to_string(C.WIDTH) + " x " + std::to_string(C.HEIGHT);
  const std::string FORMS[] = {NAME + " needs a terminal of at least " + NEED + "; this one is " + HAVE + ".",
                               NAME + " needs at least " + NEED + "; this one is " + HAVE + ".",
                               "At least " + NEED + " needed, not " + HAVE + ".",
                               "At least " + NEED + " needed.",
                               "Needs " + NEED + ".",
                               NEED};
  const int ROOM = C.WIDTH > 1 ? C.WIDTH - 1 : 1;
  std::string LINE = FORMS[5];
  for (const std::string& F : FORMS)
    if (int(F.size()) <= ROOM) {
      LINE = F;
      break;
    }
  if (int(LINE.size()) > ROOM) LINE.resize(size_t(ROOM));
  std::string OUT = "\x1b[m";
  if (S.ACS_ON) OUT += C.RMACS;
  OUT += "\x1b[H\x1b[J" + LINE;
  FORGET(S);
  return OUT;
}

std::string RESTORE(const CAPS& C, SHOWN& S, int COL, int ROW) {
  const std::string OUT = RESTORE_BYTES(C, S.ACS_ON, COL, ROW);
  FORGET(S);
  return OUT;
}

std::string RESTORE_BEFORE_CURSOR(const CAPS& C, bool ACS_ON) { return (ACS_ON ? C.RMACS : "") + "\x1b[m"; }

std::string RESTORE_AFTER_CURSOR(const CAPS& C) { return (C.DECSCUSR ? SHAPE_SEQ(C, '0') : "") + C.CNORM; }

std::string RESTORE_BYTES(const CAPS& C, bool ACS_ON, int COL, int ROW) {
  if (ROW >= C.HEIGHT) ROW = C.HEIGHT - 1;
  if (COL >= C.WIDTH) COL = C.WIDTH - 1;
  std::string OUT = RESTORE_BEFORE_CURSOR(C, ACS_ON);
  APPEND(OUT, CUP(ROW < 0 ? 0 : ROW, COL < 0 ? 0 : COL));
  return OUT + RESTORE_AFTER_CURSOR(C);
}

}   // namespace term_output
