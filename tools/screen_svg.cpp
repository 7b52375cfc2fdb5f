#include "tools/screen_svg.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "console/sequences/term_glyphs.h"

namespace screen_svg {

namespace {

constexpr int COLS = 80;
constexpr int ROWS = 25;

// Drawing units: a cell is 18x32, two units to a pixel of the 9x16 cell, so
// that a line one pixel wide sits exactly in the middle of a cell.
constexpr int CW = 18;
constexpr int CH = 32;
constexpr int T = 2;     // a box line's thickness
constexpr int LX = 8;    // where a single vertical line starts in its cell
constexpr int LY = 15;   // where a single horizontal line starts
constexpr int DD = 4;    // a double line's two strokes lie this far either side
constexpr int SCAN_LINE = CH / 16;
constexpr int BASELINE = 24;   // the glyphs' baseline, from the top of the cell
// DejaVu Sans Mono and its kin are 0.602 em wide: at this size a glyph is
// as wide as its cell, also where a viewer does not stretch the runs.
const char FONT_SIZE[] = "29.9";

using RGB = uint32_t;

const RGB PALETTE[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                         0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::string COLOUR(RGB C) {
  static const char HEX[] = "0123456789abcdef";
  const int R = int(C >> 16), G = int(C >> 8 & 0xFF), B = int(C & 0xFF);
  if (R % 17 == 0 && G % 17 == 0 && B % 17 == 0) return {'#', HEX[R / 17], HEX[G / 17], HEX[B / 17]};
  return {'#', HEX[R >> 4], HEX[R & 15], HEX[G >> 4], HEX[G & 15], HEX[B >> 4], HEX[B & 15]};
}

// FG over BG in QUARTERS of four.
RGB MIX(RGB FG, RGB BG, int QUARTERS) {
  RGB OUT = 0;
  for (int SHIFT = 16; SHIFT >= 0; SHIFT -= 8) {
    const int F = int(FG >> SHIFT & 0xFF), B = int(BG >> SHIFT & 0xFF);
    OUT |= RGB((F * QUARTERS + B * (4 - QUARTERS) + 2) / 4) << SHIFT;
  }
  return OUT;
}

struct RECT {
  int X, Y, W, H;
  RGB FILL;
};

// ---- Box-drawing lines ---------------------------------------------------------

constexpr int UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8;

struct BOX_GLYPH {
  int ARMS;   // UP | DOWN | LEFT | RIGHT
  int V, H;   // the style of the vertical and of the horizontal arms: 1 single, 2 double
};

// The box-drawing glyphs of code page 437, from the layout of the Unicode
// block: the single lines in U+2500-U+253C, then from U+2552 the double and
// mixed ones, three to a shape (vertical single and horizontal double,
// vertical double and horizontal single, both double).
bool BOX_OF(uint32_t U, BOX_GLYPH& G) {
  switch (U) {
    case 0x2500: G = {LEFT | RIGHT, 0, 1}; return true;
    case 0x2502: G = {UP | DOWN, 1, 0}; return true;
    case 0x250C: G = {DOWN | RIGHT, 1, 1}; return true;
    case 0x2510: G = {DOWN | LEFT, 1, 1}; return true;
    case 0x2514: G = {UP | RIGHT, 1, 1}; return true;
    case 0x2518: G = {UP | LEFT, 1, 1}; return true;
    case 0x251C: G = {UP | DOWN | RIGHT, 1, 1}; return true;
    case 0x2524: G = {UP | DOWN | LEFT, 1, 1}; return true;
    case 0x252C: G = {DOWN | LEFT | RIGHT, 1, 1}; return true;
    case 0x2534: G = {UP | LEFT | RIGHT, 1, 1}; return true;
    case 0x253C: G = {UP | DOWN | LEFT | RIGHT, 1, 1}; return true;
    case 0x2550: G = {LEFT | RIGHT, 0, 2}; return true;
    case 0x2551: G = {UP | DOWN, 2, 0}; return true;
    default: break;
  }
  if (U < 0x2552 || U > 0x256C) return false;
  static const int SHAPES[9] = {DOWN | RIGHT,        DOWN | LEFT,       UP | RIGHT,
                                UP | LEFT,           UP | DOWN | RIGHT, UP | DOWN | LEFT,
                                DOWN | LEFT | RIGHT, UP | LEFT | RIGHT, UP | DOWN | LEFT | RIGHT};
  static const int STYLES[3][2] = {{1, 2}, {2, 1}, {2, 2}};
  const int I = int(U - 0x2552);
  G = {SHAPES[I / 3], STYLES[I % 3][0], STYLES[I % 3][1]};
  return true;
}

// The strokes of a box glyph in the cell at X, Y. A single line ends in the
// middle of its cell, or at the far stroke of a double line it turns into
// (a corner) or at the near one (a tee); a double line's strokes make nested
// corners and leave the way open where another double line comes in.
void DRAW_BOX(const BOX_GLYPH& G, int X, int Y, RGB FG, std::vector<RECT>& OUT) {
  const bool U = G.ARMS & UP, D = G.ARMS & DOWN, L = G.ARMS & LEFT, R = G.ARMS & RIGHT;
  auto VSEG = [&](int AT, int Y0, int Y1) {
    if (Y1 > Y0) OUT.push_back({X + AT, Y + Y0, T, Y1 - Y0, FG});
  };
  auto HSEG = [&](int AT, int X0, int X1) {
    if (X1 > X0) OUT.push_back({X + X0, Y + AT, X1 - X0, T, FG});
  };
  if (G.V == 1 || G.H == 1) {
    const int DV = G.V == 2 ? DD : 0, DH = G.H == 2 ? DD : 0;
    if (G.V == 1) {
      VSEG(LX, U ? 0 : (L && R ? LY + DH : LY - DH), D ? CH : (L && R ? LY - DH : LY + DH) + T);
    } else if (G.V == 2) {
      VSEG(LX - DD, U ? 0 : LY, D ? CH : LY + T);
      VSEG(LX + DD, U ? 0 : LY, D ? CH : LY + T);
    }
    if (G.H == 1) {
      HSEG(LY, L ? 0 : (U && D ? LX + DV : LX - DV), R ? CW : (U && D ? LX - DV : LX + DV) + T);
    } else if (G.H == 2) {
      HSEG(LY - DD, L ? 0 : LX, R ? CW : LX + T);
      HSEG(LY + DD, L ? 0 : LX, R ? CW : LX + T);
    }
    return;
  }
  // Each direction double or absent: two strokes each way.
  const int XL = LX - DD, XR = LX + DD, YT = LY - DD, YB = LY + DD;
  auto ACROSS = [&](int AT, bool OPEN_SIDE) {
    if (OPEN_SIDE) {
      if (L) HSEG(AT, 0, XL + T);
      if (R) HSEG(AT, XR, CW);
    } else if (L || R) {
      HSEG(AT, L ? 0 : XL, R ? CW : XR + T);
    }
  };
  auto ALONG = [&](int AT, bool OPEN_SIDE) {
    if (OPEN_SIDE) {
      if (U) VSEG(AT, 0, YT + T);
      if (D) VSEG(AT, YB, CH);
    } else if (U || D) {
      VSEG(AT, U ? 0 : YT, D ? CH : YB + T);
    }
  };
  ACROSS(YT, U);
  ACROSS(YB, D);
  ALONG(XL, L);
  ALONG(XR, R);
}

// ---- Cells ---------------------------------------------------------------------

struct LOOK {
  RGB BACK;   // what fills the cell
  RGB FG;
  bool TEXT;   // a glyph drawn from the font
  uint32_t GLYPH;
};

// How the cell at X, Y looks; the shapes it has go into SHAPES.
LOOK CELL(uint8_t CODE, uint8_t ATTRIBUTE, bool REVERSE, int X, int Y, std::vector<RECT>& SHAPES) {
  int F = ATTRIBUTE & 15, B = ATTRIBUTE >> 4 & 7;
  if (REVERSE) std::swap(F, B);
  const RGB FG = PALETTE[F], BG = PALETTE[B];
  const uint32_t U = term_glyphs::UNICODE_OF(CODE);
  LOOK K{BG, FG, false, U};
  if (U == ' ' || FG == BG) return K;
  BOX_GLYPH G;
  switch (U) {
    case 0x2588: K.BACK = FG; return K;
    case 0x2591: K.BACK = MIX(FG, BG, 1); return K;
    case 0x2592: K.BACK = MIX(FG, BG, 2); return K;
    case 0x2593: K.BACK = MIX(FG, BG, 3); return K;
    case 0x2580: SHAPES.push_back({X, Y, CW, CH / 2, FG}); return K;
    case 0x2584: SHAPES.push_back({X, Y + CH / 2, CW, CH / 2, FG}); return K;
    case 0x258C: SHAPES.push_back({X, Y, CW / 2, CH, FG}); return K;
    case 0x2590: SHAPES.push_back({X + CW / 2, Y, CW / 2, CH, FG}); return K;
    default: break;
  }
  if (BOX_OF(U, G)) {
    DRAW_BOX(G, X, Y, FG, SHAPES);
    return K;
  }
  K.TEXT = true;
  return K;
}

// Rectangles of one colour that touch or overlap along a row, and then those
// of equal width stacked on each other, become one.
std::vector<RECT> MERGED(std::vector<RECT> RS) {
  std::vector<RECT> OUT;
  std::sort(RS.begin(), RS.end(), [](const RECT& A, const RECT& B) {
    return std::tie(A.FILL, A.Y, A.H, A.X) < std::tie(B.FILL, B.Y, B.H, B.X);
  });
  for (const RECT& R : RS) {
    if (!OUT.empty()) {
      RECT& P = OUT.back();
      if (P.FILL == R.FILL && P.Y == R.Y && P.H == R.H && R.X <= P.X + P.W) {
        P.W = std::max(P.W, R.X + R.W - P.X);
        continue;
      }
    }
    OUT.push_back(R);
  }
  RS.swap(OUT);
  OUT.clear();
  std::sort(RS.begin(), RS.end(), [](const RECT& A, const RECT& B) {
    return std::tie(A.FILL, A.X, A.W, A.Y) < std::tie(B.FILL, B.X, B.W, B.Y);
  });
  for (const RECT& R : RS) {
    if (!OUT.empty()) {
      RECT& P = OUT.back();
      if (P.FILL == R.FILL && P.X == R.X && P.W == R.W && R.Y <= P.Y + P.H) {
        P.H = std::max(P.H, R.Y + R.H - P.Y);
        continue;
      }
    }
    OUT.push_back(R);
  }
  std::sort(OUT.begin(), OUT.end(), [](const RECT& A, const RECT& B) {
    return std::tie(A.Y, A.X, A.W, A.H, A.FILL) < std::tie(B.Y, B.X, B.W, B.H, B.FILL);
  });
  return OUT;
}

std::string ESCAPED(const std::string& S) {
  std::string OUT;
  for (char C : S) {
    if (C == '&')
      OUT += "&amp;";
    else if (C == '<')
      OUT += "&lt;";
    else if (C == '>')
      OUT += "&gt;";
    else if (C == '"')
      OUT += "&quot;";
    else
      OUT += C;
  }
  return OUT;
}

std::string RECT_TAG(const RECT& R, bool WITH_FILL) {
  std::string OUT = "<rect x=\"" + std::to_string(R.X) + "\" y=\"" + std::to_string(R.Y) + "\" width=\"" +
                    std::to_string(R.W) + "\" height=\"" + std::to_string(R.H) + "\"";
  if (WITH_FILL) OUT += " fill=\"" + COLOUR(R.FILL) + "\"";
  return OUT + "/>\n";
}

// What a cell shows of its glyph: whether it shows one, its colour, and
// which it is.
struct GLYPH {
  bool SHOWN;
  RGB FG;
  uint32_t U;
};

// The commonest background, which fills the picture.
RGB COMMONEST(const RGB (&BACK)[ROWS][COLS]) {
  std::map<RGB, int> COUNT;
  for (auto& LINE : BACK)
    for (RGB C : LINE) ++COUNT[C];
  RGB BASE = COUNT.begin()->first;
  for (auto [C, N] : COUNT)
    if (N > COUNT[BASE]) BASE = C;
  return BASE;
}

// The other backgrounds, in runs along each row.
std::vector<RECT> BACKGROUND_RUNS(const RGB (&BACK)[ROWS][COLS], RGB BASE) {
  std::vector<RECT> RUNS;
  for (int ROW = 0; ROW < ROWS; ++ROW) {
    for (int COL = 0; COL < COLS;) {
      int END = COL + 1;
      while (END < COLS && BACK[ROW][END] == BACK[ROW][COL]) ++END;
      if (BACK[ROW][COL] != BASE) RUNS.push_back({COL * CW, ROW * CH, (END - COL) * CW, CH, BACK[ROW][COL]});
      COL = END;
    }
  }
  return RUNS;
}

// The glyphs in runs of one colour, with blanks for the cells between that
// show no glyph; each run is stretched to its cells, whatever the font's width.
std::string TEXT_TAGS(const GLYPH (&TEXT)[ROWS][COLS]) {
  std::string OUT =
      "<g font-family=\"'DejaVu Sans Mono',Menlo,Consolas,'Liberation Mono',monospace\" font-size=\"" +
      std::string(FONT_SIZE) + "\" xml:space=\"preserve\" style=\"font-variant-ligatures:none\">\n";
  for (int ROW = 0; ROW < ROWS; ++ROW) {
    for (int COL = 0; COL < COLS; ++COL) {
      if (!TEXT[ROW][COL].SHOWN) continue;
      const RGB C = TEXT[ROW][COL].FG;
      std::string CHARS;
      int END = COL;   // past the run's last glyph
      for (int I = COL; I < COLS; ++I) {
        const GLYPH& G = TEXT[ROW][I];
        if (G.SHOWN && G.FG != C) break;
        if (!G.SHOWN) continue;
        CHARS.append(size_t(I - END), ' ');
        char BUF[4];
        CHARS.append(BUF, size_t(term_glyphs::UTF8(G.U, BUF)));
        END = I + 1;
      }
      OUT += "<text x=\"" + std::to_string(COL * CW) + "\" y=\"" + std::to_string(ROW * CH + BASELINE) +
             "\" textLength=\"" + std::to_string((END - COL) * CW) + "\" fill=\"" + COLOUR(C) + "\">" +
             ESCAPED(CHARS) + "</text>\n";
      COL = END - 1;
    }
  }
  return OUT + "</g>\n";
}

}   // namespace

std::string SVG(const script::SCREEN& S, const std::string& TITLE) {
  const int CUR_COL = S.CURSOR_COL - 1, CUR_ROW = S.CURSOR_ROW - 1;
  const bool CURSOR_SHOWN =
      !S.CURSOR_HIDDEN() && CUR_COL >= 0 && CUR_COL < COLS && CUR_ROW >= 0 && CUR_ROW < ROWS;
  const bool BLOCK = CURSOR_SHOWN && S.CURSOR_END - S.CURSOR_START + 1 >= 3;

  RGB BACK[ROWS][COLS];
  std::vector<RECT> SHAPES;
  GLYPH TEXT[ROWS][COLS];
  RGB CURSOR_FG = 0;
  for (int ROW = 0; ROW < ROWS; ++ROW) {
    for (int COL = 0; COL < COLS; ++COL) {
      const bool AT_CURSOR = CURSOR_SHOWN && COL == CUR_COL && ROW == CUR_ROW;
      const LOOK K = CELL(S.CODE(COL + 1, ROW + 1), S.ATTRIBUTE(COL + 1, ROW + 1), AT_CURSOR && BLOCK,
                          COL * CW, ROW * CH, SHAPES);
      BACK[ROW][COL] = K.BACK;
      TEXT[ROW][COL] = {K.TEXT, K.FG, K.GLYPH};
      if (AT_CURSOR) CURSOR_FG = K.FG;
    }
  }
  const RGB BASE = COMMONEST(BACK);

  std::string OUT;
  OUT += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(COLS * CW / 2) +
         "\" height=\"" + std::to_string(ROWS * CH / 2) + "\" viewBox=\"0 0 " + std::to_string(COLS * CW) +
         " " + std::to_string(ROWS * CH) + "\">\n";
  OUT += "<title>" + ESCAPED(TITLE) + "</title>\n";
  OUT += "<g shape-rendering=\"crispEdges\">\n";
  OUT += RECT_TAG({0, 0, COLS * CW, ROWS * CH, BASE}, true);
  for (const RECT& R : MERGED(BACKGROUND_RUNS(BACK, BASE))) OUT += RECT_TAG(R, true);
  // The shapes by colour.
  const std::vector<RECT> DRAWN = MERGED(SHAPES);
  std::map<RGB, std::string> BY_FILL;
  for (const RECT& R : DRAWN) BY_FILL[R.FILL] += RECT_TAG(R, false);
  for (auto& [C, TAGS] : BY_FILL) OUT += "<g fill=\"" + COLOUR(C) + "\">\n" + TAGS + "</g>\n";
  OUT += "</g>\n";
  OUT += TEXT_TAGS(TEXT);

  if (CURSOR_SHOWN && !BLOCK)
    OUT += RECT_TAG({CUR_COL * CW, CUR_ROW * CH + 13 * SCAN_LINE, CW, 2 * SCAN_LINE, CURSOR_FG}, true);
  return OUT + "</svg>\n";
}

}   // namespace screen_svg
