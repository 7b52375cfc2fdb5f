/*
 * Turns page attributes, cursor scan lines and window sizes into values for the console by
 * arithmetic alone, keeping no state; the attribute conversion asks the blink test first, so a
 * glyph is hidden only where that test allows it.
 */
#include "console/windows/windows_cells.h"

namespace windows_cells {

uint16_t ATTRIBUTE_OF(uint8_t ATTR, bool MONO, bool BLINK_OFF) {
  const bool HIDE_GLYPH = BLINK_OFF && BLINKS(ATTR, MONO);
  if (MONO) {
    const int FG = ATTR & 15, BG = (ATTR >> 4) & 7, F3 = FG & 7;
    const uint16_t BRIGHT = FG & 8 ? 0x08 : 0;
    if (BG == 7 && F3 == 0) return uint16_t(0x70 | (HIDE_GLYPH ? 0x07 : BRIGHT));
    // Decided before the bright bit is used: 08h would otherwise reach the last return and show as
    // 0Fh.
    if (BG == 0 && F3 == 0) return 0x00;
    if (HIDE_GLYPH) return 0x00;
    if (BG == 0 && F3 == 1) return uint16_t(0x07 | BRIGHT | UNDERSCORE);
    return uint16_t(0x07 | BRIGHT);
  }
  // The background colour is copied into the foreground: 9Eh gives 11h while hidden and 1Eh while
  // shown.
  if (HIDE_GLYPH) return uint16_t((ATTR & 0x70) | ((ATTR >> 4) & 7));
  return uint16_t(ATTR & 0x7F);
}

bool BLINKS(uint8_t ATTR, bool MONO) {
  if (!(ATTR & 0x80)) return false;
  // On the monochrome adapter the invisible attributes stay invisible.
  return !(MONO && (ATTR & 0x77) == 0);
}

int CURSOR_SIZE(uint8_t START, uint8_t END, bool MONO) {
  if (START > END) return 0;
  const int LINES = MONO ? 14 : 8;
  // Scan lines past the cell are pulled to its last one, so 12 to 13 on a colour adapter becomes 7
  // to 7, giving 100 / 8 = 12 percent.
  const int FROM = START < LINES ? START : LINES - 1;
  const int TO = END < LINES ? END : LINES - 1;
  const int SIZE = (TO - FROM + 1) * 100 / LINES;
  return SIZE < 1 ? 1 : SIZE > 100 ? 100 : SIZE;
}

std::string TOO_SMALL_LINE(int WIDTH, int HEIGHT, const std::string& NAME) {
  const std::string NEED = "80 x 25", HAVE = std::to_string(WIDTH) + " x " + std::to_string(HEIGHT);
  const std::string FORMS[] = {
      NAME + " needs a console window of at least " + NEED + "; this one is " + HAVE + ".",
      NAME + " needs at least " + NEED + "; this one is " + HAVE + ".",
      "At least " + NEED + " needed, not " + HAVE + ".",
      "At least " + NEED + " needed.",
      "Needs " + NEED + ".",
      NEED};
  // The last column is left free for the cursor, which stands after the line.
  const int ROOM = WIDTH > 1 ? WIDTH - 1 : 1;
  // The forms must stay ordered longest first, since the first that fits is taken.
  for (const std::string& F : FORMS)
    if (int(F.size()) <= ROOM) return F;
  return FORMS[5].substr(0, size_t(ROOM));
}

}   // namespace windows_cells
