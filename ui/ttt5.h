// The text-window library's start-up: the console services, then each
// module in its fixed order (KEYTTT5: mouse detection and key settings;
// FASTTTT5: the display buffer and the snow test; WINTTT5: the window
// stack, display rows and error settings; STRNTTT5: nothing; READTTT5:
// the field settings, whose colours depend on the display FASTTTT5 found).
//
// A program on the library: a front end opens (terminal::OPEN for a real
// terminal, script::RESET in a test), the machine powers on
// (pc::POWER_ON; script::RESET does both), then TTT5::START_UP, then the
// program's own screens.
#pragma once

namespace TTT5 {

// Runs once, before anything else of the library is used.
void START_UP();

}   // namespace TTT5
