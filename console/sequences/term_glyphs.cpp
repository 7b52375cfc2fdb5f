/*
 * Translates single character codes by fixed tables and a switch, with no state kept between
 * calls, so the functions can be called in any order. Going out, a cell's code becomes a code
 * point, a line-drawing letter or an ASCII character, and the code point can then be encoded as
 * bytes. Coming in, the same two code point tables are searched backwards, so a changed entry
 * alters both what is shown and what a typed character is taken for.
 */
#include "console/sequences/term_glyphs.h"

namespace term_glyphs {

namespace {

// Codes 0-31 and 127-255; 32-126 are ASCII.
// clang-format off
const uint16_t LOW[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by code less 128. Each code has one code point, so look-alikes find nothing: code 225 is
// 0x00DF, and Greek beta 0x03B2 gives -1 in CP437_OF.
const uint16_t HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,   // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,   // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,   // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,   // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,   // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,   // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,   // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,   // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020};
// clang-format on

// ASCII stand-ins for codes 0-31, then 127-255.
const char ASCII_LOW[] = " oOvd*s.o0oMFdd*><|!PS_|^v><L-^v";
const char ASCII_HIGH[] =
    "^"                   // 7F house
    "CueaaaaceeeiiiAA"    // 80
    "EaAooouuyOUcLYPf"    // 90
    "aiounNao?--22!<>"    // A0
    "###|++++++|+++++"    // B0
    "++++-+++++++++=+"    // C0
    "+++++++++++#####"    // D0
    "aBGpSsutFTOd8fen"    // E0
    "=+><||/~o..vn2# ";   // F0

}   // namespace

uint32_t UNICODE_OF(uint8_t CH) {
  if (CH < 32) return LOW[CH];
  if (CH < 127) return CH;
  // Code 127 lies in neither table; without this line HIGH would be read at index -1.
  if (CH == 127) return 0x2302;
  return HIGH[CH - 128];
}

// VT100 has single lines only, so double and mixed forms share the letter of their shape: 201, 213
// and 214 give 'l' just as 218 does.
char ACS_OF(uint8_t CH) {
  switch (CH) {
    case 179:
    case 186: return 'x';   // vertical
    case 196:
    case 205: return 'q';   // horizontal
    case 218:
    case 201:
    case 213:
    case 214: return 'l';   // top left
    case 191:
    case 187:
    case 183:
    case 184: return 'k';   // top right
    case 192:
    case 200:
    case 211:
    case 212: return 'm';   // bottom left
    case 217:
    case 188:
    case 189:
    case 190: return 'j';   // bottom right
    case 195:
    case 204:
    case 198:
    case 199: return 't';   // tee right
    case 180:
    case 185:
    case 181:
    case 182: return 'u';   // tee left
    case 194:
    case 203:
    case 209:
    case 210: return 'w';   // tee down
    case 193:
    case 202:
    case 207:
    case 208: return 'v';   // tee up
    case 197:
    case 206:
    case 215:
    case 216: return 'n';   // cross
    case 176: return 'h';
    case 177:
    case 178: return 'a';
    case 219:
    case 254: return '0';
    case 4: return '`';
    case 248: return 'f';
    case 241: return 'g';
    case 242: return 'z';
    case 243: return 'y';
    case 227: return '{';
    case 156: return '}';
    case 7:
    case 249:
    case 250: return '~';
    default: return 0;
  }
}

char ASCII_OF(uint8_t CH) {
  if (CH < 32) return ASCII_LOW[CH];
  if (CH < 127) return char(CH);
  return ASCII_HIGH[CH - 127];
}

// May return a code below 32, as 21 for 0x00A7; the input decoder keeps only results from 128 on
// for non-ASCII characters.
int CP437_OF(uint32_t U) {
  if (U >= 32 && U < 127) return int(U);
  if (U == 0x2302) return 127;
  // Starts at 1 because LOW[0] is a blank, and a space has already returned as 32.
  for (int I = 1; I < 32; ++I)
    if (LOW[I] == U) return I;
  for (int I = 0; I < 127; ++I)
    if (HIGH[I] == U) return 128 + I;
  // Code 255 is shown as a plain space, so only the no-break space leads back to it.
  if (U == 0x00A0) return 255;
  return -1;
}

// Writes no terminating zero, so callers must use the count. For example, 0x2502 takes three
// bytes, E2 94 82.
int UTF8(uint32_t U, char* OUT) {
  if (U < 0x80) {
    OUT[0] = char(U);
    return 1;
  }
  if (U < 0x800) {
    OUT[0] = char(0xC0 | (U >> 6));
    OUT[1] = char(0x80 | (U & 0x3F));
    return 2;
  }
  if (U < 0x10000) {
    OUT[0] = char(0xE0 | (U >> 12));
    OUT[1] = char(0x80 | ((U >> 6) & 0x3F));
    OUT[2] = char(0x80 | (U & 0x3F));
    return 3;
  }
  OUT[0] = char(0xF0 | (U >> 18));
  OUT[1] = char(0x80 | ((U >> 12) & 0x3F));
  OUT[2] = char(0x80 | ((U >> 6) & 0x3F));
  OUT[3] = char(0x80 | (U & 0x3F));
  return 4;
}

}   // namespace term_glyphs
