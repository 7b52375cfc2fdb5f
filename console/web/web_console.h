// The web front end of the emulated PC: the display page handed to the
// page cell by cell (each cell's glyph and colours, the cursor's place and
// size), which draws it in rows of its own font; keys from the browser's
// key events as the PC keyboard BIOS gives them (the same mapping as the
// Windows console's key records: a browser's keyCode is Windows' virtual
// key), clicks on cells, and Ctrl-Break; waits on the browser's timers (the
// program runs under ASYNCIFY, so that a wait gives the page back to the
// browser), the speaker as a Web Audio square wave, and power-off handed to
// the page with its exit code.
#pragma once

namespace web_console {

// Becomes the machine's front end, before the machine powers on: a VGA
// adapter with a mouse attached.
void OPEN();

}   // namespace web_console
