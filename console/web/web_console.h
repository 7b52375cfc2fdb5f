// The web front end of the emulated PC: the display drawn on the page's
// terminal (xterm.js) through the same renderer as a real terminal's, keys
// and mouse reports from it through the same decoder, waits on the
// browser's timers (the program runs under ASYNCIFY, so that a wait gives
// the page back to the browser), the speaker as a Web Audio square wave,
// and power-off handed to the page with its exit code.
#pragma once

namespace web_console {

// Becomes the machine's front end, before the machine powers on: a VGA
// adapter with a mouse attached.
void OPEN();

}   // namespace web_console
