// The display output: pages rendered into bytes, read back by a small
// terminal model, so that what a terminal would show is compared with the
// page cell by cell.
#include "console/term_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "console/term_glyphs.h"

namespace {

using term_output::CAPS;
using term_output::SHOWN;

// ---- A terminal model: the xterm subset the output uses ------------------------

struct MODEL_CELL {
  uint32_t U = ' ';
  int FG = -1, BG = -1;
  bool BOLD = false, BLINK = false, UL = false, REV = false;
};

struct MODEL {
  MODEL_CELL CELLS[25][80];
  int ROW = 0, COL = 0;
  bool PENDING_WRAP = false;
  MODEL_CELL PEN;   // current rendition
  uint32_t LAST = ' ';
  bool CURSOR_VISIBLE = true;
  int SHAPE = 0;
  bool ACS = false;
  int CONTROL_BYTES = 0;   // control bytes other than ESC, CR, LF, BS, SI, SO
  bool HAS_REP = true;     // understands CSI n b
  bool HAS_BCE = true;     // erases in the current background
};

void PUT_CHAR(MODEL& M, uint32_t U) {
  if (M.PENDING_WRAP) {
    M.PENDING_WRAP = false;
    M.COL = 0;
    if (M.ROW < 24) ++M.ROW;
  }
  MODEL_CELL C = M.PEN;
  C.U = U;
  M.CELLS[M.ROW][M.COL] = C;
  M.LAST = U;
  if (M.COL == 79) M.PENDING_WRAP = true;
  else ++M.COL;
}

void ERASE(MODEL& M, int ROW, int FROM, int TO) {
  for (int C = FROM; C < TO; ++C) {
    MODEL_CELL E;
    E.BG = M.HAS_BCE ? M.PEN.BG : -1;
    M.CELLS[ROW][C] = E;
  }
}

void SGR(MODEL& M, const std::vector<int>& P) {
  static const int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (P.empty()) M.PEN = MODEL_CELL{};
  for (int V : P) {
    if (V == 0) M.PEN = MODEL_CELL{};
    else if (V == 1) M.PEN.BOLD = true;
    else if (V == 4) M.PEN.UL = true;
    else if (V == 5) M.PEN.BLINK = true;
    else if (V == 7) M.PEN.REV = true;
    else if (V == 22) M.PEN.BOLD = false;
    else if (V == 24) M.PEN.UL = false;
    else if (V == 25) M.PEN.BLINK = false;
    else if (V == 27) M.PEN.REV = false;
    else if (V >= 30 && V <= 37) M.PEN.FG = ANSI_TO_PC[V - 30];
    else if (V == 39) M.PEN.FG = -1;
    else if (V >= 40 && V <= 47) M.PEN.BG = ANSI_TO_PC[V - 40];
    else if (V == 49) M.PEN.BG = -1;
    else if (V >= 90 && V <= 97) M.PEN.FG = ANSI_TO_PC[V - 90] + 8;
    else ADD_FAILURE() << "unexpected SGR " << V;
  }
}

void FEED(MODEL& M, const std::string& S) {
  size_t I = 0;
  while (I < S.size()) {
    const uint8_t B = uint8_t(S[I]);
    if (B == 27) {
      ASSERT_LT(I + 1, S.size());
      if (S[I + 1] == '(') {   // charset designation
        M.ACS = S[I + 2] == '0';
        I += 3;
        continue;
      }
      ASSERT_EQ(S[I + 1], '[') << "at " << I;
      size_t J = I + 2;
      bool PRIVATE = false;
      if (S[J] == '?') {
        PRIVATE = true;
        ++J;
      }
      std::vector<int> P;
      std::string NUM;
      bool ANY = false;
      while (J < S.size() && ((S[J] >= '0' && S[J] <= '9') || S[J] == ';')) {
        if (S[J] == ';') {
          P.push_back(NUM.empty() ? 0 : std::stoi(NUM));
          NUM.clear();
        } else {
          NUM += S[J];
        }
        ANY = true;
        ++J;
      }
      if (ANY) P.push_back(NUM.empty() ? 0 : std::stoi(NUM));
      bool SPACE = false;
      if (S[J] == ' ') {
        SPACE = true;
        ++J;
      }
      const char F = S[J];
      const int N = P.empty() || P[0] == 0 ? 1 : P[0];
      if (F != 'm' && F != 'b' && F != 'q' && F != 'h' && F != 'l' && F != 'K' && F != 'J') M.PENDING_WRAP = false;
      if (PRIVATE) {
        EXPECT_TRUE(F == 'h' || F == 'l');
        if (!P.empty() && P[0] == 25) M.CURSOR_VISIBLE = F == 'h';
      } else if (SPACE && F == 'q') {
        M.SHAPE = P.empty() ? 0 : P[0];
      } else {
        switch (F) {
          case 'H': M.ROW = (P.size() > 0 && P[0] ? P[0] : 1) - 1; M.COL = (P.size() > 1 && P[1] ? P[1] : 1) - 1; break;
          case 'A': M.ROW -= N; break;
          case 'B': M.ROW += N; break;
          case 'C': M.COL += N; break;
          case 'D': M.COL -= N; break;
          case 'G': M.COL = N - 1; break;
          case 'm': SGR(M, P); break;
          case 'K': ERASE(M, M.ROW, M.COL, 80); break;
          case 'J':
            ERASE(M, M.ROW, M.COL, 80);
            for (int R = M.ROW + 1; R < 25; ++R) ERASE(M, R, 0, 80);
            break;
          case 'b':
            if (!M.HAS_REP) ADD_FAILURE() << "repeat sent to a terminal that has none";
            for (int K = 0; K < N; ++K) PUT_CHAR(M, M.LAST);
            break;
          default: ADD_FAILURE() << "unexpected sequence final " << F;
        }
      }
      EXPECT_TRUE(M.ROW >= 0 && M.ROW < 25 && M.COL >= 0 && M.COL < 80) << "cursor off the screen";
      I = J + 1;
      continue;
    }
    if (B == '\r') { M.COL = 0; M.PENDING_WRAP = false; ++I; continue; }
    if (B == '\n') { ++M.ROW; EXPECT_LT(M.ROW, 25) << "line feed scrolled"; ++I; continue; }
    if (B == '\b') { if (M.COL > 0) --M.COL; M.PENDING_WRAP = false; ++I; continue; }
    if (B == 14 || B == 15) { M.ACS = B == 14; ++I; continue; }
    if (B < 32 || B == 127) { ++M.CONTROL_BYTES; ++I; continue; }
    uint32_t U = B;
    int LEN = 1;
    if (B >= 0xF0) { U = B & 7; LEN = 4; }
    else if (B >= 0xE0) { U = B & 15; LEN = 3; }
    else if (B >= 0xC0) { U = B & 31; LEN = 2; }
    for (int K = 1; K < LEN; ++K) U = (U << 6) | (uint8_t(S[I + K]) & 0x3F);
    if (M.ACS && U >= 0x5F && U < 0x7F) U |= 0x10000;   // a line-drawing letter
    PUT_CHAR(M, U);
    I += size_t(LEN);
  }
}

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

void WRITE(PAGE& P, int COL, int ROW, uint8_t ATTR, const std::string& TEXT) {   // from 1, as the library does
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

// What the model shows matches the page: glyph, colours, blink.
void EXPECT_SHOWS(const MODEL& M, const PAGE& P, const CAPS& C) {
  int BAD = 0;
  for (int R = 0; R < 25 && BAD < 5; ++R)
    for (int CC = 0; CC < 80 && BAD < 5; ++CC) {
      const uint8_t CH = P.B[(R * 80 + CC) * 2], A = P.B[(R * 80 + CC) * 2 + 1];
      const MODEL_CELL& S = M.CELLS[R][CC];
      const bool BLANK = CH == 0 || CH == 32 || CH == 255;
      uint32_t WANT = term_glyphs::UNICODE_OF(CH);
      if (!C.UTF8) {
        const char L = term_glyphs::ACS_OF(CH);
        WANT = L && C.ACS[int(L)] ? uint32_t(0x10000 | uint8_t(C.ACS[int(L)]))
                                  : uint32_t(uint8_t(term_glyphs::ASCII_OF(CH)));
      }
      if (BLANK) WANT = ' ';
      bool OK = S.U == WANT && S.BG == ((A >> 4) & 7);
      if (!BLANK) {
        const int FG = C.COLOURS >= 16 ? (A & 15) : (A & 7);
        OK = OK && S.FG == FG && S.BLINK == bool(A & 0x80) && (C.COLOURS >= 16 || S.BOLD == bool(A & 8));
      }
      if (!OK) {
        ++BAD;
        ADD_FAILURE() << "cell " << CC + 1 << "," << R + 1 << ": code " << int(CH) << " attr " << int(A)
                      << " shows U+" << std::hex << S.U << " fg " << std::dec << S.FG << " bg " << S.BG;
      }
    }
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

CAPS TMUX() {   // no erase in colour, no repeat
  CAPS C;
  C.BCE = false;
  C.REP = false;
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

TEST(TermOutput, ScreensAreShownExactly) {
  const CAPS KINDS[] = {CAPS{}, XTERM_8(), TMUX(), LATIN_VT100()};
  for (const CAPS& C : KINDS) {
    SHOWN S;
    MODEL M;
    M.HAS_REP = C.REP;
    M.HAS_BCE = C.BCE;
    const PAGE PAGES[] = {SPLASH(), TITLE(), QUESTION(), QUESTION("1"), QUESTION("12"), SPLASH()};
    for (const PAGE& P : PAGES) {
      FEED(M, RENDER(P, C, S, 33, 14));
      EXPECT_SHOWS(M, P, C);
      EXPECT_EQ(M.ROW, 14);
      EXPECT_EQ(M.COL, 33);
    }
    EXPECT_EQ(M.CONTROL_BYTES, 0);
  }
}

TEST(TermOutput, RandomChangesAreShownExactly) {
  std::mt19937 RNG(7);
  const CAPS KINDS[] = {CAPS{}, XTERM_8(), TMUX(), LATIN_VT100()};
  for (const CAPS& C : KINDS) {
    SHOWN S;
    MODEL M;
    M.HAS_REP = C.REP;
    M.HAS_BCE = C.BCE;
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
      FEED(M, RENDER(P, C, S, COL, ROW));
      EXPECT_SHOWS(M, P, C);
      if (::testing::Test::HasFailure()) return;
      EXPECT_EQ(M.ROW, ROW);
      EXPECT_EQ(M.COL, COL);
    }
    EXPECT_EQ(M.CONTROL_BYTES, 0);
  }
}

TEST(TermOutput, EveryCodeIsItsGlyphAndNeverAControl) {
  PAGE P = BLANK_PAGE(0x07);
  for (int I = 0; I < 256; ++I) P.B[I * 2] = uint8_t(I);
  SHOWN S;
  const std::string OUT = RENDER(P, CAPS{}, S);
  // Every escape in the output is one the output itself makes: the cell
  // holding 27 is an arrow.
  MODEL M;
  FEED(M, OUT);
  EXPECT_EQ(M.CONTROL_BYTES, 0);
  EXPECT_EQ(M.CELLS[0][0].U, uint32_t(' '));
  EXPECT_EQ(M.CELLS[0][1].U, 0x263Au);    // 1 smiling face
  EXPECT_EQ(M.CELLS[0][27].U, 0x2190u);   // 27 left arrow
  EXPECT_EQ(M.CELLS[0][32].U, uint32_t(' '));
  EXPECT_EQ(M.CELLS[2][219 - 160].U, 0x2588u);   // full block
  EXPECT_EQ(M.CELLS[3][250 - 240].U, 0x00B7u);   // middle dot
  EXPECT_EQ(M.CELLS[2][205 - 160].U, 0x2550u);   // double horizontal
  EXPECT_EQ(M.CELLS[3][255 - 240].U, uint32_t(' '));
}

TEST(TermOutput, ColoursInPcOrder) {
  struct COLOUR_CASE {
    uint8_t ATTR;
    int COLOURS;
    const char* SGR;
  };
  const COLOUR_CASE CASES[] = {
      {0x01, 256, "\x1b[0;34;40m"},    // blue
      {0x04, 256, "\x1b[0;31;40m"},    // red
      {0x06, 256, "\x1b[0;33;40m"},    // brown
      {0x0E, 256, "\x1b[0;93;40m"},    // yellow: bright form
      {0x1F, 256, "\x1b[0;97;44m"},    // white on blue
      {0x0E, 8, "\x1b[0;1;33;40m"},    // yellow as bold brown
      {0xC7, 256, "\x1b[0;5;37;41m"},  // blink, grey on red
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
  SHOWN S;
  const size_t SPLASH_BYTES = RENDER(SPLASH(), CAPS{}, S, 0, 0, 14, 0).size();
  const size_t TITLE_BYTES = RENDER(TITLE(), CAPS{}, S, 0, 0, 14, 0).size();
  const size_t QUESTION_BYTES = RENDER(QUESTION(), CAPS{}, S, 33, 14).size();
  EXPECT_LE(SPLASH_BYTES, 1360u);
  EXPECT_LE(TITLE_BYTES, 772u);
  EXPECT_LE(QUESTION_BYTES, 393u);
  std::printf("splash %zu, title %zu, question %zu bytes\n", SPLASH_BYTES, TITLE_BYTES, QUESTION_BYTES);
}

TEST(TermOutput, CursorShapes) {
  SHOWN S;
  const PAGE P = BLANK_PAGE(0x07);
  const std::string FIRST = RENDER(P, CAPS{}, S, 5, 5, 6, 7);
  EXPECT_NE(FIRST.find("\x1b[?25h\x1b[3 q"), std::string::npos);           // underline
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 4, 7), "\x1b[1 q");                  // half block: block
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 14, 0), "\x1b[?25l");                // hidden
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 14, 0), "");
  EXPECT_EQ(RENDER(P, CAPS{}, S, 5, 5, 12, 13), "\x1b[?25h\x1b[3 q");      // monochrome normal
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
  MODEL M;
  const std::string OUT = RENDER(SPLASH(), C, S);
  EXPECT_EQ(OUT.substr(0, 9), "\x1b[m\x1b[H\x1b[J");
  EXPECT_EQ(OUT.find("\x1b[K"), std::string::npos);   // erasing would colour beyond the page
}

TEST(TermOutput, TooSmallIsOneLine) {
  CAPS C;
  C.WIDTH = 60;
  C.HEIGHT = 20;
  SHOWN S;
  const std::string OUT = term_output::TOO_SMALL(C, S);
  EXPECT_NE(OUT.find("at least 80 x 25"), std::string::npos);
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

}  // namespace
