/* What a terminal would show after the bytes on standard input: they go
 * through libvterm, an independent terminal emulator, and the screen comes
 * out as text, one row a line (UTF-8, trailing blanks kept). The performance
 * report reads a field back with it, to tell whether a pasted key was lost.
 * Built by CMake (target screen_text, where libvterm is) for the report;
 * not part of the program.
 * Usage: screen_text [ROWS COLS] < bytes */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <vterm.h>

static void put_utf8(uint32_t c) {
  if (c < 0x80) {
    putchar((int)c);
  } else if (c < 0x800) {
    putchar((int)(0xC0 | (c >> 6)));
    putchar((int)(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    putchar((int)(0xE0 | (c >> 12)));
    putchar((int)(0x80 | ((c >> 6) & 0x3F)));
    putchar((int)(0x80 | (c & 0x3F)));
  } else {
    putchar((int)(0xF0 | (c >> 18)));
    putchar((int)(0x80 | ((c >> 12) & 0x3F)));
    putchar((int)(0x80 | ((c >> 6) & 0x3F)));
    putchar((int)(0x80 | (c & 0x3F)));
  }
}

int main(int argc, char** argv) {
  int rows = argc > 2 ? atoi(argv[1]) : 25, cols = argc > 2 ? atoi(argv[2]) : 80;
  if (rows <= 0 || cols <= 0) return 2;
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) vterm_input_write(vt, buf, n);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      VTermScreenCell cell;
      VTermPos pos = {r, c};
      if (!vterm_screen_get_cell(screen, pos, &cell)) continue;
      if (cell.width == 0) continue; /* the right half of a wide glyph */
      put_utf8(cell.chars[0] ? cell.chars[0] : ' ');
    }
    putchar('\n');
  }
  vterm_free(vt);
  return 0;
}
