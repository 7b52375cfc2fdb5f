// The code points the web page's font must hold, one a line as U+XXXX (the
// form pyftsubset's --unicodes-file reads), written to the file its one
// argument names: every glyph the terminal output can send for a cell,
// printable ASCII and the Unicode glyph and ASCII stand-in of each of the
// 256 code page 437 codes. They come from the glyph table itself, so that
// the font cut to them and the table cannot drift apart. Built for node and
// run at build time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "console/sequences/term_glyphs.h"

int main(int ARGC, char** ARGV) {
  if (ARGC != 2) {
    std::fprintf(stderr, "usage: font_codes FILE\n");
    return 2;
  }
  std::vector<uint32_t> CODES;
  for (uint32_t U = 32; U < 127; ++U) CODES.push_back(U);
  for (int CH = 0; CH < 256; ++CH) {
    CODES.push_back(term_glyphs::UNICODE_OF(uint8_t(CH)));
    CODES.push_back(uint8_t(term_glyphs::ASCII_OF(uint8_t(CH))));
  }
  std::sort(CODES.begin(), CODES.end());
  CODES.erase(std::unique(CODES.begin(), CODES.end()), CODES.end());
  std::FILE* OUT = std::fopen(ARGV[1], "w");
  if (!OUT) {
    std::perror(ARGV[1]);
    return 1;
  }
  for (const uint32_t U : CODES) std::fprintf(OUT, "U+%04X\n", unsigned(U));
  return std::fclose(OUT) == 0 ? 0 : 1;
}
