// The display page in the Windows console's terms: each cell's attribute
// as a console attribute, the cursor's scan lines as the console's cursor
// size, and the notice shown in place of the page in a window too small
// for it. Pure functions, tested on any system.
#pragma once
#include <cstdint>
#include <string>

namespace windows_cells {

constexpr uint16_t UNDERSCORE = 0x8000;   // the console's underline (COMMON_LVB_UNDERSCORE)

// A blinking cell's glyph shows for this long, then hides as long.
constexpr uint32_t BLINK_HALF_MS = 230;

// The console attribute that shows a cell of attribute ATTR. The console's
// attribute has the colour adapter's bit layout, except that bit 7 is a
// bright background there and blink here: a blinking cell keeps its dark
// background, and its glyph hides (shows in the background colour) while
// BLINK_OFF. MONO: the page is a monochrome adapter's (07h normal, 0Fh
// bright, 01h underlined, 70h reverse, 00h and 08h invisible).
uint16_t ATTRIBUTE_OF(uint8_t ATTR, bool MONO, bool BLINK_OFF);

// Whether ATTR blinks on the display.
bool BLINKS(uint8_t ATTR, bool MONO);

// The console's cursor size (percent of the cell, 1-100) for scan lines
// START to END of a cell of 8 scan lines (14 on a monochrome adapter); 0
// when START is below END, which hides the cursor.
int CURSOR_SIZE(uint8_t START, uint8_t END, bool MONO);

// The one line shown in place of the page in a window of WIDTH x HEIGHT
// cells, below 80 x 25: the longest of its forms that fits, naming the
// program NAME while there is room for it.
std::string TOO_SMALL_LINE(int WIDTH, int HEIGHT, const std::string& NAME);

}   // namespace windows_cells
