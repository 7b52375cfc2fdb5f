// A snapshot of the display as an SVG picture, cell by cell as a colour PC
// shows it: 80x25 cells of 9x16 pixels (720x400, the VGA text mode), each
// with its background colour and its glyph in its foreground colour, and the
// cursor where it shows.
//
// - Colours: the sixteen PC text colours; attribute bits 0-3 are the
//   foreground, bits 4-6 the background. Bit 7 (blink) is left out: a
//   blinking cell is drawn steady, as it shows in its visible phase.
// - Glyphs: code page 437 as Unicode, centred in their cells in a monospace
//   font. The block glyphs (full, half and shaded cells) and the box-drawing
//   lines are drawn as rectangles instead, so that they fill their cells and
//   join their neighbours whatever font the viewer has; a shade is its two
//   colours mixed a quarter, a half or three quarters.
// - Cursor: hidden while its start line is below its end line; spanning three
//   or more scan lines it is a block, drawn as its cell in reverse colours,
//   else an underline on scan lines 13 and 14 in the cell's foreground.
//
// The output depends on nothing but the snapshot and the title, byte for byte.
#pragma once
#include <string>

#include "console/script/script.h"

namespace screen_svg {

// The picture of S, with TITLE as its title (for screen readers and tooltips).
std::string SVG(const script::SCREEN& S, const std::string& TITLE);

}   // namespace screen_svg
