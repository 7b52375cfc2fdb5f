#include "console/terminal/term_output.h"

#include <cstring>

#include "console/terminal/term_glyphs.h"

namespace term_output {

namespace {

constexpr int COLS = 80;
constexpr int ROWS = 25;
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
    if (BG == 7 && F3 == 0) W.REV = true;
    else if (BG == 0 && F3 == 0) W.HIDE = true;
    else if (BG == 0 && F3 == 1) W.UL = true;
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

void ADD(std::string& P, int V) {
  if (!P.empty()) P += ';';
  P += std::to_string(V);
}

int FG_CODE(int FG) {
  const int A = PC_TO_ANSI[FG & 7];
  return FG & 8 ? 90 + A : 30 + A;
}

// Sets the terminal's rendition to W with the shorter of a change from what
// it is and a reset followed by all of W.
void SGR(SHOWN& S, const REND& W, std::string& OUT) {
  if (SAME(S, W)) return;
  std::string FULL;
  if (W.BOLD) ADD(FULL, 1);
  if (W.UL) ADD(FULL, 4);
  if (W.BLINK) ADD(FULL, 5);
  if (W.REV) ADD(FULL, 7);
  if (W.FG >= 0) ADD(FULL, FG_CODE(W.FG));
  if (W.BG >= 0) ADD(FULL, 40 + PC_TO_ANSI[W.BG & 7]);
  FULL = FULL.empty() ? std::string() : "0;" + FULL;
  std::string P = FULL;
  if (S.ATTR_KNOWN) {
    std::string D;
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
    if (D.size() <= FULL.size()) P = D;
  }
  OUT += "\x1b[" + P + "m";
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

std::string NUM_SEQ(int N, char FINAL) {
  return N == 1 ? std::string("\x1b[") + FINAL : "\x1b[" + std::to_string(N) + FINAL;
}

std::string CUP(int R, int C) {
  if (R == 0 && C == 0) return "\x1b[H";
  if (C == 0) return "\x1b[" + std::to_string(R + 1) + "H";
  return "\x1b[" + std::to_string(R + 1) + ";" + std::to_string(C + 1) + "H";
}

std::string HORIZ(int FROM, int TO) {
  if (TO == FROM) return "";
  if (TO > FROM) return NUM_SEQ(TO - FROM, 'C');
  if (FROM - TO <= 3) return std::string(size_t(FROM - TO), '\b');
  return NUM_SEQ(FROM - TO, 'D');
}

void PICK(std::string& BEST, const std::string& CANDIDATE) {
  if (CANDIDATE.size() < BEST.size()) BEST = CANDIDATE;
}

// The shortest cursor motion from where the terminal's cursor is to R, C.
std::string MOTION(const SHOWN& S, int R, int C) {
  std::string BEST = CUP(R, C);
  if (S.COL < 0 || S.ROW < 0) return BEST;
  if (S.ROW == R) {
    PICK(BEST, HORIZ(S.COL, C));
    if (C < S.COL) PICK(BEST, "\r" + HORIZ(0, C));
    PICK(BEST, "\x1b[" + std::to_string(C + 1) + "G");
    return BEST;
  }
  const int DR = R - S.ROW;
  const std::string V = DR > 0 ? (DR <= 3 ? std::string(size_t(DR), '\n') : NUM_SEQ(DR, 'B')) : NUM_SEQ(-DR, 'A');
  PICK(BEST, V + HORIZ(S.COL, C));
  PICK(BEST, "\r" + V + HORIZ(0, C));
  return BEST;
}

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
  const std::string M = MOTION(S, R, C);
  if (S.ROW == R && S.COL >= 0 && S.COL < C) {
    const int COST = REWRITE_COST(F, R, S.COL, C);
    if (COST >= 0 && COST <= int(M.size())) {
      for (int CC = S.COL; CC < C; ++CC) PUT(F, R * COLS + CC);
      return;
    }
  }
  F.OUT += M;
  S.ROW = R;
  S.COL = C;
}

// After cell I was written: the same cell repeated after it, as far as the
// last changed one of the run, through CSI n b when that is shorter.
int REPEAT(FRAME& F, int R, int C, int LIMIT) {
  if (!F.C->REP) return 0;
  const int I = R * COLS + C;
  int N = 0;
  for (int J = C + 1; J < LIMIT && F.NEW[R * COLS + J] == F.NEW[I]; ++J)
    if (F.S->CELLS[R * COLS + J] != F.NEW[I]) N = J - C;
  if (N < 1) return 0;
  char BUF[4];
  bool ACS;
  // Only a glyph of one byte is repeated: tmux repeats no other, and some
  // terminals that take the sequence repeat a part of a longer one.
  if (GLYPH(F.PAGE[I * 2], WANTED(F.PAGE[I * 2 + 1], *F.C).HIDE, *F.C, BUF, ACS) != 1) return 0;
  const std::string SEQ = "\x1b[" + std::to_string(N) + "b";
  if (int(SEQ.size()) >= N) return 0;   // no shorter than the glyphs themselves
  F.OUT += SEQ;
  for (int J = 1; J <= N; ++J) F.S->CELLS[I + J] = F.NEW[I];
  ADVANCE(F, N);
  return N;
}

bool ERASES_TO(const CAPS& C, uint16_t KEY) {
  if (!IS_BLANK(KEY)) return false;
  if (MONO_MODE(C)) return (KEY >> 8) == 0;   // a plain blank
  return C.BCE;
}

// Erases the display with the most common blank, when that is what most of
// the page is; the cells then all show that blank.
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
  if (EXACT && ERASES_TO(C, KEY)) {
    int I = 0;
    while (F.NEW[I] != KEY) ++I;
    const REND W = WANTED(F.PAGE[I * 2 + 1], C);
    SGR(S, FOR_BLANK(S, W), F.OUT);
    F.OUT += "\x1b[H\x1b[J";
    for (uint16_t& K : S.CELLS) K = KEY;
  } else {
    // A larger terminal is cleared in its own colours round the page.
    SGR(S, REND{-1, -1, false, false, false, false, false}, F.OUT);
    F.OUT += "\x1b[H\x1b[J";
    const uint16_t PLAIN = MONO_MODE(C) ? uint16_t(' ') : UNKNOWN;
    for (uint16_t& K : S.CELLS) K = PLAIN;
  }
  S.ROW = S.COL = 0;
}

void ROW_UPDATE(FRAME& F, int R) {
  const CAPS& C = *F.C;
  SHOWN& S = *F.S;
  const uint16_t* NEW = F.NEW + R * COLS;
  uint16_t* OLD = S.CELLS + R * COLS;
  int FIRST = -1, LAST = -1;
  for (int CC = 0; CC < COLS; ++CC)
    if (NEW[CC] != OLD[CC]) {
      if (FIRST < 0) FIRST = CC;
      LAST = CC;
    }
  if (FIRST < 0) return;
  // A blank tail erased to the end of the line.
  int TAIL = COLS;
  if (C.WIDTH == COLS && ERASES_TO(C, NEW[COLS - 1])) {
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
    PUT(F, R * COLS + CC);
    CC += REPEAT(F, R, CC, END);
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

}  // namespace

void FORGET(SHOWN& S) { S = SHOWN{}; }

namespace {

// One way to bring the terminal to the page: changed cells only, or, when
// most of the page changed (or CLEAR_FIRST asks it), an erase first.
// What the look of a cell depends on, beyond the cell: the colours the
// terminal has and whether the page is a monochrome adapter's.
int LOOK_OF(const CAPS& C) { return C.COLOURS * 2 + (C.MONO ? 1 : 0); }

// Marks the rows whose bytes changed since the last update (all when the
// terminal's content or the look is unknown); returns how many.
int FIND_DIRTY(const uint8_t* PAGE, const CAPS& C, const SHOWN& S, bool* DIRTY) {
  const bool KNOWN = S.VALID && S.PAGE_LOOK == LOOK_OF(C);
  int N = 0;
  for (int R = 0; R < ROWS; ++R) {
    DIRTY[R] = !KNOWN || std::memcmp(PAGE + R * COLS * 2, S.PAGE + R * COLS * 2, COLS * 2) != 0;
    N += DIRTY[R];
  }
  return N;
}

std::string RENDER_WAY(const uint8_t* PAGE, int COL, int ROW, uint8_t START, uint8_t END, const CAPS& C,
                       SHOWN& S, const bool* DIRTY, bool CLEAR_FIRST) {
  FRAME F;
  F.PAGE = PAGE;
  F.C = &C;
  F.S = &S;
  // Only rows whose bytes changed since the last update are looked at
  // anew; the others show as the terminal has them.
  int CHANGED = 0;
  for (int R = 0; R < ROWS; ++R) {
    const int FROM = R * COLS;
    if (!DIRTY[R]) {
      std::memcpy(F.NEW + FROM, S.CELLS + FROM, sizeof(uint16_t) * COLS);
      continue;
    }
    for (int I = FROM; I < FROM + COLS; ++I) {
      F.NEW[I] = CANON(PAGE[I * 2], PAGE[I * 2 + 1], C);
      CHANGED += F.NEW[I] != S.CELLS[I];
    }
  }
  const bool CLEARED = !S.VALID || CLEAR_FIRST || CHANGED > COLS * ROWS * 3 / 5;
  if (CLEARED) CLEAR(F);
  S.VALID = true;
  for (int R = 0; R < ROWS && R < C.HEIGHT; ++R)
    if (CLEARED || DIRTY[R]) ROW_UPDATE(F, R);
  CURSOR(F, COL, ROW, START, END);
  std::memcpy(S.PAGE, PAGE, sizeof S.PAGE);
  S.PAGE_LOOK = LOOK_OF(C);
  return F.OUT;
}

// Updates at least this long are tried with an erase first as well, and the
// shorter is sent: a new screen often costs less drawn afresh.
constexpr size_t TRY_ERASE_FROM = 128;

}  // namespace

std::string RENDER(const uint8_t* PAGE, int COL, int ROW, uint8_t START, uint8_t END, const CAPS& C,
                   SHOWN& S) {
  bool DIRTY[ROWS];
  // A change within one row (a typed key) never costs more than the whole
  // page drawn again, so only larger ones are tried both ways.
  if (FIND_DIRTY(PAGE, C, S, DIRTY) <= 1) return RENDER_WAY(PAGE, COL, ROW, START, END, C, S, DIRTY, false);
  SHOWN AFRESH = S;
  std::string OUT = RENDER_WAY(PAGE, COL, ROW, START, END, C, S, DIRTY, false);
  if (OUT.size() < TRY_ERASE_FROM) return OUT;
  std::string OTHER = RENDER_WAY(PAGE, COL, ROW, START, END, C, AFRESH, DIRTY, true);
  if (OTHER.size() < OUT.size()) {
    S = AFRESH;
    return OTHER;
  }
  return OUT;
}

std::string TOO_SMALL(const CAPS& C, SHOWN& S) {
  // The longest of these that fits whole, so that no size shows cut.
  const std::string NEED = "80 x 25", HAVE = std::to_string(C.WIDTH) + " x " + std::to_string(C.HEIGHT);
  const std::string FORMS[] = {"pay needs a terminal of at least " + NEED + "; this one is " + HAVE + ".",
                               "pay needs at least " + NEED + "; this one is " + HAVE + ".",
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

std::string RESTORE_BYTES(const CAPS& C, bool ACS_ON, int COL, int ROW) {
  std::string OUT;
  if (ACS_ON) OUT += C.RMACS;
  OUT += "\x1b[m";
  if (ROW >= C.HEIGHT) ROW = C.HEIGHT - 1;
  if (COL >= C.WIDTH) COL = C.WIDTH - 1;
  OUT += CUP(ROW < 0 ? 0 : ROW, COL < 0 ? 0 : COL);
  if (C.DECSCUSR) OUT += SHAPE_SEQ(C, '0');
  OUT += C.CNORM;
  return OUT;
}

}  // namespace term_output
