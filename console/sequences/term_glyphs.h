// Code page 437 as a terminal shows it: the Unicode glyph of every one of
// the 256 character codes, the VT100 line-drawing character that stands in
// for it where the terminal has no Unicode, and a plain-ASCII stand-in.
#pragma once
#include <cstdint>

namespace term_glyphs {

// The Unicode code point shown for a cell holding CH. Never a control
// character: codes 0 and 255 show as a blank, 1-31 and 127 as their PC
// pictures (27 is an arrow, never an escape).
uint32_t UNICODE_OF(uint8_t CH);

// The alternate-character-set letter (VT100 line drawing, as terminfo's
// acsc names them) that draws CH, or 0 when CH is no line or block glyph.
char ACS_OF(uint8_t CH);

// The printable ASCII character (32-126) closest to CH's glyph.
char ASCII_OF(uint8_t CH);

// The code page 437 code whose glyph is the code point U, or -1 when the
// code page has none. Printable ASCII maps to itself.
int CP437_OF(uint32_t U);

// U as UTF-8 into OUT (at least 4 bytes); returns the byte count.
int UTF8(uint32_t U, char* OUT);

}   // namespace term_glyphs
