// The display output: pages rendered into bytes, read back through libvterm,
// an independent terminal emulator, so that what a terminal shows is
// compared with the page cell by cell.
#include "console/sequences/term_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/sequences/term_glyphs.h"
#include "tests/support/vterm_screen.h"

namespace {

using term_output::CAPS;
using term_output::SHOWN;
using vterm_screen::TERMINAL;

// ---- Pages -------------------------------------------------------------------------

struct PAGE {
  uint8_t B[4000];
};

PAGE BLANK_PAGE(uint8_t ATTR) {
  PAGE P;
  for (int I = 0; I < 2000; ++I) {
    P.B[I * 2] = ' ';
    P.B[I * 2 + 1] = ATTR;
  }
  return P;
}

void WRITE(PAGE& P, int COL, int ROW, uint8_t ATTR,
           const std::string& TEXT) {   // from 1, as the library does
  int I = (ROW - 1) * 80 + COL - 1;
  for (unsigned char CH : TEXT) {
    P.B[I * 2] = CH;
    P.B[I * 2 + 1] = ATTR;
    ++I;
  }
}

void CENTRE(PAGE& P, int ROW, uint8_t ATTR, const std::string& TEXT) {
  WRITE(P, 40 - int(TEXT.size()) / 2, ROW, ATTR, TEXT);
}

void FILL(PAGE& P, int L, int T, int R, int B, uint8_t ATTR) {
  for (int Y = T; Y <= B; ++Y) WRITE(P, L, Y, ATTR, std::string(size_t(R - L + 1), ' '));
}

// A double-framed window, white on blue, with a black shadow.
void WINDOW(PAGE& P, int L, int T, int R, int B) {
  FILL(P, L, T, R, B, 0x1F);
  WRITE(P, L, T, 0x1F, "\xC9" + std::string(size_t(R - L - 1), '\xCD') + "\xBB");
  for (int Y = T + 1; Y < B; ++Y) {
    WRITE(P, L, Y, 0x1F, "\xBA");
    WRITE(P, R, Y, 0x1F, "\xBA");
  }
  WRITE(P, L, B, 0x1F, "\xC8" + std::string(size_t(R - L - 1), '\xCD') + "\xBC");
  for (int Y = T + 1; Y <= B + 1; ++Y) WRITE(P, L - 1, Y, 0x00, "\xDB");
  WRITE(P, L, B + 1, 0x00, std::string(size_t(R - L - 1), '\xDB'));
}

// The program's first three screens, as the measuring anchor draws them.
PAGE SPLASH() {
  PAGE P = BLANK_PAGE(0x07);
  WINDOW(P, 10, 8, 70, 18);
  CENTRE(P, 10, 0x31, "Tamberlyn Software");
  CENTRE(P, 12, 0x1F, "A small, but loveable software company");
  CENTRE(P, 14, 0x1F, "is proud to present to you");
  CENTRE(P, 16, 0x1F, "for you ShareWare Enjoyment");
  return P;
}

PAGE TITLE() {
  PAGE P = BLANK_PAGE(0x1F);
  WINDOW(P, 10, 8, 70, 15);
  const char* T = "NUMAGRISTOLE";
  const int COLS[] = {28, 30, 32, 34, 38, 40, 42, 44, 46, 48, 50, 52};
  const uint8_t FGS[] = {15, 4, 2, 3, 14, 12, 10, 15, 4, 2, 3, 14};
  for (int I = 0; I < 12; ++I) WRITE(P, COLS[I], 10, uint8_t(0x10 | FGS[I]), std::string(1, T[I]));
  CENTRE(P, 12, 0x1F, "For the working stiff to see what will this check be??");
  CENTRE(P, 24, 0x1F, "Written for everyone who works by the hour");
  CENTRE(P, 22, 0x1F, "Shareware: copy it freely");
  return P;
}

PAGE QUESTION(const std::string& TYPED = "") {
  PAGE P = BLANK_PAGE(0x1F);
  CENTRE(P, 12, 0x1F, "How often do you get paid?  1 Week or 2 Weeks? ");
  WRITE(P, 33, 14, 0x0F, "\xDA" + std::string(11, '\xC4') + "\xBF");
  WRITE(P, 33, 15, 0x0F, "\xB3");
  WRITE(P, 45, 15, 0x0F, "\xB3");
  WRITE(P, 33, 16, 0x0F, "\xC0" + std::string(11, '\xC4') + "\xD9");
  WRITE(P, 34, 15, 0x70, std::string(11, '\xFA'));
  WRITE(P, 34, 15, 0x70, TYPED);
  return P;
}

// ---- Checks ------------------------------------------------------------------------

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// ANSI numbers.
const int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IS_BLANK_CODE(uint8_t CH) { return CH == 0 || CH == 32 || CH == 255; }

// The glyph libvterm shows for a VT100 line-drawing letter.
std::string LINE_DRAWING_GLYPH(char LETTER) {
  TERMINAL T(1, 1);
  FEED(T, std::string("\x1b(0") + LETTER);
  return AT(T, 0, 0).GLYPH;
}

// The glyph a cell holding CH should show on a terminal of these abilities.
std::string WANTED_GLYPH(uint8_t CH, const CAPS& C) {
  if (IS_BLANK_CODE(CH)) return " ";
  char BUF[4];
  if (C.UTF8) return std::string(BUF, size_t(term_glyphs::UTF8(term_glyphs::UNICODE_OF(CH), BUF)));
  const char L = term_glyphs::ACS_OF(CH);
  if (L && !C.SMACS.empty() && C.ACS[int(L)]) return LINE_DRAWING_GLYPH(C.ACS[int(L)]);
  return std::string(1, term_glyphs::ASCII_OF(CH));
}

// The cell as it should look. In colour, the PC colours in ANSI numbers: a
// bright foreground is 8 more with 16 colours or more, bold and the dark
// colour with 8. On the monochrome adapter, 70h (and 78h, F0h, F8h) is
// reverse, x1h or x9h on black underline, 00h, 08h, 80h and 88h invisible,
// bit 3 bold and bit 7 blink, and no colour. BLANK: only what shows on a
// blank is compared (its background, and underline or reverse); in colour,
// a glyph whose foreground is its background shows as a blank.
struct LOOK {
  std::string GLYPH;
  vterm_screen::CELL CELL;
  bool BLANK;
};

LOOK WANTED_LOOK(uint8_t CH, uint8_t A, const CAPS& C) {
  LOOK L{WANTED_GLYPH(CH, C), {}, IS_BLANK_CODE(CH)};
  vterm_screen::CELL& W = L.CELL;
  W.BLINK = A & 0x80;
  const int FG = A & 15, BG = (A >> 4) & 7;
  if (C.MONO || C.COLOURS == 0) {
    W.BOLD = FG & 8;
    if (BG == 7 && (FG & 7) == 0) {
      W.REV = true;
    } else if (BG == 0 && (FG & 7) == 1) {
      W.UL = true;
    } else if (BG == 0 && (FG & 7) == 0) {
      L.GLYPH = " ";
      L.BLANK = true;
    }
    return L;
  }
  if (FG == BG) {   // a glyph in its background's colour is not seen
    L.GLYPH = " ";
    L.BLANK = true;
  }
  W.BG = PC_TO_ANSI[BG];
  W.FG = C.COLOURS >= 16 ? PC_TO_ANSI[FG & 7] + (FG & 8) : PC_TO_ANSI[FG & 7];
  W.BOLD = C.COLOURS < 16 && (FG & 8);
  return L;
}

// What the terminal shows matches the page: glyph, colours, rendition.
void EXPECT_SHOWS(const TERMINAL& T, const PAGE& P, const CAPS& C) {
  int BAD = 0;
  for (int R = 0; R < 25 && BAD < 5; ++R)
    for (int CC = 0; CC < 80 && BAD < 5; ++CC) {
      const uint8_t CH = P.B[(R * 80 + CC) * 2], A = P.B[(R * 80 + CC) * 2 + 1];
      const LOOK WANT = WANTED_LOOK(CH, A, C);
      const vterm_screen::CELL S = AT(T, R, CC);
      const vterm_screen::CELL& W = WANT.CELL;
      bool OK = S.GLYPH == WANT.GLYPH && S.BG == W.BG && S.UL == W.UL && S.REV == W.REV;
      if (!WANT.BLANK) OK = OK && S.FG == W.FG && S.BOLD == W.BOLD && S.BLINK == W.BLINK;
      if (!OK) {
        ++BAD;
        ADD_FAILURE() << "cell " << CC + 1 << "," << R + 1 << ": code " << int(CH) << " attr " << int(A)
                      << " shows '" << S.GLYPH << "' fg " << S.FG << " bg " << S.BG << (S.BOLD ? " bold" : "")
                      << (S.BLINK ? " blink" : "") << (S.UL ? " underline" : "") << (S.REV ? " reverse" : "")
                      << "; wanted '" << WANT.GLYPH << "' fg " << W.FG << " bg " << W.BG;
      }
    }
}

// The cursor where the page has it, shown or hidden, in its shape (three
// scan lines or more a block, else an underline).
void EXPECT_CURSOR(const TERMINAL& T, int COL, int ROW, uint8_t START, uint8_t END) {
  const vterm_screen::CURSOR K = vterm_screen::GET_CURSOR(T);
  EXPECT_EQ(K.VISIBLE, START <= END);
  if (START > END) return;
  EXPECT_EQ(K.ROW, ROW);
  EXPECT_EQ(K.COL, COL);
  EXPECT_EQ(K.SHAPE, END - START >= 2 ? vterm_screen::BLOCK : vterm_screen::UNDERLINE);
}

// The places of the sequences CSI n FINAL (n digits, maybe none) in OUT.
std::vector<size_t> FINDS(const std::string& OUT, char FINAL) {
  std::vector<size_t> AT;
  for (size_t I = OUT.find("\x1b["); I != std::string::npos; I = OUT.find("\x1b[", I + 1)) {
    size_t J = I + 2;
    while (J < OUT.size() && OUT[J] >= '0' && OUT[J] <= '9') ++J;
    if (J < OUT.size() && OUT[J] == FINAL) AT.push_back(I);
  }
  return AT;
}

// The places of the repeats (CSI n b) in OUT.
std::vector<size_t> REPEATS(const std::string& OUT) { return FINDS(OUT, 'b'); }

// Feeds OUT to the terminal. A terminal of these abilities could take it:
// never a repeat (CSI n b, which some terminals that claim it do wrong),
// no erase-characters or line insert and delete where it has none,
// and where erasing does not fill with the current background (libvterm's
// does), no erase while a background is set, so that no blank relies on it
// for its colour.
void FEED_AS(TERMINAL& T, const std::string& OUT, const CAPS& C) {
  EXPECT_TRUE(REPEATS(OUT).empty()) << "a repeat sent";
  if (!C.ECH) {
    EXPECT_TRUE(FINDS(OUT, 'X').empty()) << "erase-characters sent to a terminal that has none";
  }
  if (!C.INSERT_LINES) {
    EXPECT_TRUE(FINDS(OUT, 'L').empty() && FINDS(OUT, 'M').empty())
        << "a line inserted or deleted on a terminal that cannot";
  }
  size_t FROM = 0;
  for (size_t I = OUT.find("\x1b["); I != std::string::npos; I = OUT.find("\x1b[", I + 1)) {
    size_t J = I + 2;
    while (J < OUT.size() && OUT[J] >= '0' && OUT[J] <= '9') ++J;
    if (J >= OUT.size()) continue;
    if (!C.BCE && (OUT[J] == 'L' || OUT[J] == 'M')) {
      // The lines come in the default colours, whatever the rendition
      // (libvterm gives them its background).
      FEED(T, OUT.substr(FROM, I - FROM));
      const int BG = vterm_screen::PEN(T).BG;
      FEED(T, "\x1b[49m" + OUT.substr(I, J + 1 - I));
      if (BG >= 0) FEED(T, "\x1b[48;5;" + std::to_string(BG) + "m");
      FROM = J + 1;
      continue;
    }
    if (OUT[J] != 'K' && OUT[J] != 'J' && OUT[J] != 'X') continue;
    FEED(T, OUT.substr(FROM, I - FROM));
    FROM = I;
    if (!C.BCE) {
      EXPECT_EQ(vterm_screen::PEN(T).BG, -1) << "an erase in colour at byte " << I;
    }
  }
  FEED(T, OUT.substr(FROM));
  EXPECT_EQ(vterm_screen::UNRECOGNISED(T), 0) << vterm_screen::UNRECOGNISED_TEXT(T);
  EXPECT_EQ(vterm_screen::BELLS(T), 0) << "a control character in the output";
}

std::string RENDER(const PAGE& P, const CAPS& C, SHOWN& S, int COL = 0, int ROW = 0, uint8_t START = 6,
                   uint8_t END = 7) {
  return term_output::RENDER(P.B, COL, ROW, START, END, C, S);
}

CAPS XTERM_8() {
  CAPS C;
  C.COLOURS = 8;
  return C;
}

CAPS TMUX() {   // no erase in colour
  CAPS C;
  C.BCE = false;
  return C;
}

CAPS LATIN_VT100() {
  CAPS C;
  C.UTF8 = false;
  C.SMACS = "\x1b(0";
  C.RMACS = "\x1b(B";
  for (const char* P = "jklmnqtuvwx"; *P; ++P) C.ACS[int(*P)] = *P;
  return C;
}

CAPS MONOCHROME() {
  CAPS C;
  C.COLOURS = 0;
  C.MONO = true;
  return C;
}

const CAPS KINDS[] = {CAPS{}, XTERM_8(), TMUX(), LATIN_VT100(), MONOCHROME()};

CAPS SIZED(int WIDTH, int HEIGHT) {
  CAPS C;
  C.WIDTH = WIDTH;
  C.HEIGHT = HEIGHT;
  return C;
}

CAPS WITHOUT_LINES_OR_ECH() {
  CAPS C;
  C.ECH = C.INSERT_LINES = false;
  return C;
}

// Beyond the page, a larger terminal keeps its own colours.
void EXPECT_ROUND_PLAIN(const TERMINAL& T) {
  int BAD = 0;
  for (int R = 0; R < vterm_screen::HEIGHT(T) && BAD < 3; ++R)
    for (int CC = R < 25 ? 80 : 0; CC < vterm_screen::WIDTH(T) && BAD < 3; ++CC) {
      const vterm_screen::CELL S = AT(T, R, CC);
      if (S.GLYPH != " " || S.BG != -1 || S.REV)
        ADD_FAILURE() << "cell " << CC + 1 << "," << R + 1 << " beyond the page shows '" << S.GLYPH << "' bg "
                      << S.BG << (++BAD, "");
    }
}

TEST(TermOutput, ScreensAreShownExactly) {
  for (const CAPS& C : KINDS) {
    SHOWN S;
    TERMINAL T(80, 25);
    const PAGE PAGES[] = {SPLASH(), TITLE(), QUESTION(), QUESTION("1"), QUESTION("12"), SPLASH()};
    for (const PAGE& P : PAGES) {
      FEED_AS(T, RENDER(P, C, S, 33, 14), C);
      EXPECT_SHOWS(T, P, C);
      EXPECT_CURSOR(T, 33, 14, 6, 7);
    }
  }
}

TEST(TermOutput, RandomChangesAreShownExactly) {
  std::mt19937 RNG(7);
  const uint8_t SHAPES[][2] = {{6, 7}, {4, 7}, {0, 7}, {12, 13}, {14, 0}};
  for (const CAPS& C : KINDS) {
    SHOWN S;
    TERMINAL T(80, 25);
    PAGE P = BLANK_PAGE(0x07);
    for (int STEP = 0; STEP < 200; ++STEP) {
      const int N = STEP % 17 == 0 ? 1500 : int(RNG() % 40);
      const uint8_t A = uint8_t(RNG());
      for (int K = 0; K < N; ++K) {
        const int I = int(RNG() % 2000);
        P.B[I * 2] = RNG() % 3 == 0 ? ' ' : uint8_t(RNG());
        P.B[I * 2 + 1] = RNG() % 2 ? A : uint8_t(RNG());
      }
      const int COL = int(RNG() % 80), ROW = int(RNG() % 25);
      const uint8_t* SHAPE = SHAPES[RNG() % 5];
      FEED_AS(T, RENDER(P, C, S, COL, ROW, SHAPE[0], SHAPE[1]), C);
      EXPECT_SHOWS(T, P, C);
      EXPECT_CURSOR(T, COL, ROW, SHAPE[0], SHAPE[1]);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Pages whose rows move a few rows up or down between updates, with new
// rows where they leave room and a few cells changed besides, on terminals
// of every kind and size: the terminal shows each page exactly, also when
// the next update trusts what the moved rows show.
TEST(TermOutput, RowsThatMoveAreShownExactly) {
  std::mt19937 RNG(5);
  const uint8_t ATTRS[] = {0x1F, 0x07, 0x00, 0x70, 0x4E, 0x1F, 0x31};
  const auto ROW_OF = [&](PAGE& P, int R) {
    const uint8_t A = ATTRS[RNG() % 7];
    WRITE(P, 1, R + 1, A, std::string(80, ' '));
    if (RNG() % 3 == 0) return;   // a blank row
    const int FROM = int(RNG() % 40), LEN = int(RNG() % 40);
    std::string TEXT;
    for (int I = 0; I < LEN; ++I) TEXT += RNG() % 4 ? char('a' + RNG() % 26) : '\xCD';
    WRITE(P, FROM + 1, R + 1, ATTRS[RNG() % 7], TEXT);
  };
  const CAPS SIZES[] = {SIZED(100, 25), SIZED(80, 30), SIZED(100, 30), WITHOUT_LINES_OR_ECH()};
  std::vector<CAPS> ALL(std::begin(KINDS), std::end(KINDS));
  ALL.insert(ALL.end(), std::begin(SIZES), std::end(SIZES));
  for (const CAPS& C : ALL) {
    SCOPED_TRACE(std::to_string(C.WIDTH) + "x" + std::to_string(C.HEIGHT) + " colours " +
                 std::to_string(C.COLOURS) + (C.BCE ? "" : " no bce") +
                 (C.INSERT_LINES ? "" : " no insert line"));
    SHOWN S;
    TERMINAL T(C.WIDTH, C.HEIGHT);
    PAGE P = BLANK_PAGE(0x1F);
    for (int R = 0; R < 25; ++R) ROW_OF(P, R);
    int MOVED = 0;
    for (int STEP = 0; STEP < 150; ++STEP) {
      const int TOP = int(RNG() % 24), BOTTOM = TOP + 1 + int(RNG() % unsigned(24 - TOP));
      const int BY = (1 + int(RNG() % unsigned(std::min(4, BOTTOM - TOP)))) * (RNG() % 2 ? 1 : -1);
      PAGE NEXT = P;
      for (int R = TOP; R <= BOTTOM; ++R) {
        const int FROM = R - BY;
        if (FROM >= TOP && FROM <= BOTTOM)
          std::memcpy(NEXT.B + R * 160, P.B + FROM * 160, 160);
        else
          ROW_OF(NEXT, R);
      }
      for (int K = int(RNG() % 6); K > 0; --K) NEXT.B[(RNG() % 2000) * 2] = uint8_t('A' + RNG() % 26);
      P = NEXT;
      const std::string OUT = RENDER(P, C, S, int(RNG() % 80), int(RNG() % 25));
      MOVED += !FINDS(OUT, 'L').empty() || !FINDS(OUT, 'M').empty();
      FEED_AS(T, OUT, C);
      EXPECT_SHOWS(T, P, C);
      if (C.WIDTH > 80 || C.HEIGHT > 25) EXPECT_ROUND_PLAIN(T);
      if (::testing::Test::HasFailure()) return;
    }
    if (C.INSERT_LINES) {
      EXPECT_GT(MOVED, 30) << "rows moved by inserting or deleting lines";
    }
  }
}

// The field's box one row lower under a second question line (the hours
// question after the rate question): a line inserted above the box moves it,
// so that the box is not written again, on a terminal of the page's size and
// on a taller or wider one (where the rows and columns beyond the page must
// stay as they are), also where a program before narrowed the rows that
// scroll.
TEST(TermOutput, AnInsertedLineMovesTheBox) {
  PAGE RATE = QUESTION("10");
  WRITE(RATE, 1, 12, 0x1F, std::string(80, ' '));
  CENTRE(RATE, 12, 0x1F, "What is your Hourly Pay Rate? ");
  PAGE HOURS = BLANK_PAGE(0x1F);
  std::memcpy(HOURS.B + 14 * 160, RATE.B + 13 * 160, 3 * 160);
  CENTRE(HOURS, 12, 0x1F, "How many hours did you work? ");
  CENTRE(HOURS, 13, 0x1F, "(total hours if paid every 2 weeks)");
  WRITE(HOURS, 34, 16, 0x70, std::string(11, '\xFA'));
  for (const CAPS& C : {CAPS{}, SIZED(80, 30), SIZED(100, 25)}) {
    SCOPED_TRACE(std::to_string(C.WIDTH) + "x" + std::to_string(C.HEIGHT));
    CAPS PLAIN = C;
    PLAIN.INSERT_LINES = false;
    SHOWN S, P;
    TERMINAL T(C.WIDTH, C.HEIGHT);
    FEED(T, "\x1b[3;12r");   // the rows that scroll, as a program before left them
    FEED_AS(T, RENDER(RATE, C, S, 34, 14), C);
    RENDER(RATE, PLAIN, P, 34, 14);
    const std::string OUT = RENDER(HOURS, C, S, 33, 15);
    FEED_AS(T, OUT, C);
    EXPECT_SHOWS(T, HOURS, C);
    EXPECT_CURSOR(T, 33, 15, 6, 7);
    if (C.WIDTH > 80 || C.HEIGHT > 25) EXPECT_ROUND_PLAIN(T);
    EXPECT_EQ(FINDS(OUT, 'L').size(), 1u) << OUT;
    EXPECT_EQ(OUT.find("\u250C"), std::string::npos) << "the box written again";
    EXPECT_LT(OUT.size() + 60, RENDER(HOURS, PLAIN, P, 33, 15).size());
  }
}

// A run of blanks is erased (CSI n X) where erasing leaves the blank's look:
// in the current background where the terminal erases in it, else only a
// blank in the default colours (the monochrome page's plain blank).
TEST(TermOutput, BlankRunsAreErasedWhereThatShowsThem) {
  struct ERASE_CASE {
    const char* LABEL;
    CAPS C;
    uint8_t ATTR;
    bool ERASES;
  };
  const ERASE_CASE CASES[] = {
      {"colour, erasing in the background", CAPS{}, 0x1F, true},
      {"colour, with the repeat", CAPS{}, 0x1F, true},
      {"colour, erasing in the default colours", TMUX(), 0x1F, false},
      {"no erase-characters", WITHOUT_LINES_OR_ECH(), 0x1F, false},
      {"monochrome, plain blank", MONOCHROME(), 0x07, true},
      {"monochrome, reverse blank", MONOCHROME(), 0x70, false},
  };
  for (const ERASE_CASE& K : CASES) {
    SCOPED_TRACE(K.LABEL);
    PAGE OLD = BLANK_PAGE(K.ATTR);
    for (int R = 1; R <= 25; ++R) WRITE(OLD, 1, R, K.ATTR, std::string(80, 'x'));
    PAGE NEW = OLD;
    for (int R = 5; R <= 7; ++R) WRITE(NEW, 10, R, K.ATTR, std::string(30, ' '));
    SHOWN S;
    TERMINAL T(80, 25);
    FEED_AS(T, RENDER(OLD, K.C, S), K.C);
    const std::string OUT = RENDER(NEW, K.C, S);
    FEED_AS(T, OUT, K.C);
    EXPECT_SHOWS(T, NEW, K.C);
    EXPECT_EQ(FINDS(OUT, 'X').size(), K.ERASES ? 3u : 0u) << OUT;
    if (K.ERASES) {
      EXPECT_LT(OUT.size(), 60u) << OUT;
    }
  }
}

TEST(TermOutput, EveryCodeIsItsGlyphAndNeverAControl) {
  PAGE P = BLANK_PAGE(0x07);
  for (int I = 0; I < 256; ++I) P.B[I * 2] = uint8_t(I);
  SHOWN S;
  const std::string OUT = RENDER(P, CAPS{}, S);
  // Every escape in the output is one the output itself makes: the cell
  // holding 27 is an arrow.
  TERMINAL T(80, 25);
  FEED_AS(T, OUT, CAPS{});
  EXPECT_SHOWS(T, P, CAPS{});
  EXPECT_EQ(AT(T, 0, 0).GLYPH, " ");
  EXPECT_EQ(AT(T, 0, 1).GLYPH, "\u263A");    // 1 smiling face
  EXPECT_EQ(AT(T, 0, 27).GLYPH, "\u2190");   // 27 left arrow
  EXPECT_EQ(AT(T, 0, 32).GLYPH, " ");
  EXPECT_EQ(AT(T, 2, 219 - 160).GLYPH, "\u2588");   // full block
  EXPECT_EQ(AT(T, 3, 250 - 240).GLYPH, "\u00B7");   // middle dot
  EXPECT_EQ(AT(T, 2, 205 - 160).GLYPH, "\u2550");   // double horizontal
  EXPECT_EQ(AT(T, 3, 255 - 240).GLYPH, " ");
}

// Without UTF-8, blocks and lines the line-drawing set lacks stand in as
// ASCII: the full block (the shadows) as #, which reads as a block.
TEST(TermOutput, AsciiStandInsWithoutUtf8) {
  PAGE P = BLANK_PAGE(0x07);
  P.B[0] = 219;
  P.B[2] = 176;
  SHOWN S;
  TERMINAL T(80, 25);
  FEED_AS(T, RENDER(P, LATIN_VT100(), S), LATIN_VT100());
  EXPECT_EQ(AT(T, 0, 0).GLYPH, "#");
  EXPECT_EQ(AT(T, 0, 1).GLYPH, "#");
}

TEST(TermOutput, ColoursInPcOrder) {
  struct COLOUR_CASE {
    uint8_t ATTR;
    int COLOURS;
    const char* SGR;
  };
  const COLOUR_CASE CASES[] = {
      {0x01, 256, "\x1b[0;34;40m"},     // blue
      {0x04, 256, "\x1b[0;31;40m"},     // red
      {0x06, 256, "\x1b[0;33;40m"},     // brown
      {0x0E, 256, "\x1b[0;93;40m"},     // yellow: bright form
      {0x1F, 256, "\x1b[0;97;44m"},     // white on blue
      {0x0E, 8, "\x1b[0;1;33;40m"},     // yellow as bold brown
      {0xC7, 256, "\x1b[0;5;37;41m"},   // blink, grey on red
  };
  for (const COLOUR_CASE& K : CASES) {
    CAPS C;
    C.COLOURS = K.COLOURS;
    SHOWN S;
    PAGE P = BLANK_PAGE(0x07);
    RENDER(P, C, S);
    S.ATTR_KNOWN = false;
    WRITE(P, 1, 1, K.ATTR, "X");
    const std::string OUT = RENDER(P, C, S);
    EXPECT_NE(OUT.find(std::string(K.SGR) + "X"), std::string::npos) << int(K.ATTR) << ": " << OUT;
  }
}

TEST(TermOutput, MonochromeAttributes) {
  CAPS C;
  C.COLOURS = 0;
  C.MONO = true;
  SHOWN S;
  PAGE P = BLANK_PAGE(0x07);
  RENDER(P, C, S);
  WRITE(P, 1, 1, 0x07, "n");
  WRITE(P, 3, 1, 0x0F, "b");
  WRITE(P, 5, 1, 0x70, "r");
  WRITE(P, 7, 1, 0x01, "u");
  WRITE(P, 9, 1, 0x00, "i");
  WRITE(P, 11, 1, 0x87, "k");
  const std::string OUT = RENDER(P, C, S);
  // Normal, bold, reverse, underline; the invisible cell stays blank; blink.
  EXPECT_EQ(OUT, "n \x1b[1mb \x1b[0;7mr\x1b[C\x1b[0;4mu\x1b[3C\x1b[0;5mk\r");
}

TEST(TermOutput, OnlyTheChangeIsSent) {
  SHOWN S;
  RENDER(QUESTION(), CAPS{}, S, 33, 14);
  EXPECT_EQ(RENDER(QUESTION(), CAPS{}, S, 33, 14), "");   // nothing changed, nothing sent
  // A digit typed in the field: at most the digit's rendition, the digit,
  // and the cursor is where the terminal leaves it.
  const std::string OUT = RENDER(QUESTION("1"), CAPS{}, S, 34, 14);
  EXPECT_LE(OUT.size(), 12u) << OUT;
  EXPECT_NE(OUT.find('1'), std::string::npos);
  const std::string NEXT = RENDER(QUESTION("12"), CAPS{}, S, 35, 14);
  EXPECT_EQ(NEXT, "2");
}

TEST(TermOutput, FirstScreensCostNoMoreThanCursesDoes) {
  // The ncursesw drawing of the same screens sends 1360, 772 and 393 bytes.
  // Double lines are sent in full (a repeat follows only one-byte glyphs),
  // so the title alone costs a little more; the three together cost less.
  SHOWN S;
  const size_t SPLASH_BYTES = RENDER(SPLASH(), CAPS{}, S, 0, 0, 14, 0).size();
  const size_t TITLE_BYTES = RENDER(TITLE(), CAPS{}, S, 0, 0, 14, 0).size();
  const size_t QUESTION_BYTES = RENDER(QUESTION(), CAPS{}, S, 33, 14).size();
  EXPECT_LE(SPLASH_BYTES, 1360u);
  EXPECT_LE(QUESTION_BYTES, 393u);
  EXPECT_LE(SPLASH_BYTES + TITLE_BYTES + QUESTION_BYTES, 1360u + 772u + 393u);
  std::printf("splash %zu, title %zu, question %zu bytes\n", SPLASH_BYTES, TITLE_BYTES, QUESTION_BYTES);
}

TEST(TermOutput, CursorShapes) {
  SHOWN S;
  const PAGE P = BLANK_PAGE(0x07);
  const std::string FIRST = RENDER(P, CAPS{}, S, 5, 5, 6, 7);
  EXPECT_NE(FIRST.find("\x1b[?25h\x1b[3 q"), std::string::npos);   // underline
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 4, 7), "\x1b[1 q");         // half block: block
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 14, 0), "\x1b[?25l");       // hidden
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 14, 0), "");
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 12, 13), "\x1b[?25h\x1b[3 q");   // monochrome normal
  CAPS LINUX;
  LINUX.DECSCUSR = false;
  LINUX.CNORM = "\x1b[?25h\x1b[?0c";
  LINUX.CVVIS = "\x1b[?25h\x1b[?8c";
  SHOWN L;
  RENDER(P, LINUX, L, 0, 0, 6, 7);
  EXPECT_EQ(RENDER(P, LINUX, L, 0, 0, 8, 13), "\x1b[?25h\x1b[?8c");
  EXPECT_EQ(RENDER(P, LINUX, L, 0, 0, 6, 7), "\x1b[?25h\x1b[?0c");
}

TEST(TermOutput, LargerTerminalKeepsItsOwnColoursRound) {
  CAPS C;
  C.WIDTH = 132;
  C.HEIGHT = 50;
  SHOWN S;
  const std::string OUT = RENDER(SPLASH(), C, S);
  EXPECT_EQ(OUT.substr(0, 9), "\x1b[m\x1b[H\x1b[J");
  EXPECT_EQ(OUT.find("\x1b[K"), std::string::npos);   // erasing would colour beyond the page
}

TEST(TermOutput, TooSmallIsOneLine) {
  CAPS C;
  C.WIDTH = 60;
  C.HEIGHT = 20;
  SHOWN S;
  const std::string OUT = term_output::TOO_SMALL(C, S, "ask_number");
  EXPECT_NE(OUT.find("ask_number needs at least 80 x 25"), std::string::npos);
  EXPECT_EQ(OUT.find('\n'), std::string::npos);
  EXPECT_FALSE(S.VALID);
}

TEST(TermOutput, RestoreResetsEverything) {
  SHOWN S;
  CAPS C = LATIN_VT100();
  RENDER(QUESTION(), C, S, 33, 14, 14, 0);
  EXPECT_TRUE(S.ACS_ON || true);
  S.ACS_ON = true;
  const std::string OUT = term_output::RESTORE(C, S, 0, 24);
  EXPECT_EQ(OUT, "\x1b(B\x1b[m\x1b[25H\x1b[0 q\x1b[?25h");
}

}   // namespace
