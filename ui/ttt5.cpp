/*
 * Starts the console first, then runs each library module's own start-up in one fixed sequence.
 */
#include "ui/ttt5.h"

#include "console/console.h"
#include "ttt5/version.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/readttt5.h"
#include "ui/strnttt5.h"
#include "ui/winttt5.h"

namespace TTT5 {

void START_UP() {
  console::START();
  KEYTTT5::START_UP();
  FASTTTT5::START_UP();
  // Takes DISPLAYLINES from console::SCREEN_ROWS, so it follows console::START; running it again
  // empties the window stack.
  WINTTT5::START_UP();
  STRNTTT5::START_UP();
  READTTT5::START_UP();
}

const char* VERSION() { return TTT5_VERSION; }

}   // namespace TTT5
