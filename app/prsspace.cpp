#include "app/prsspace.h"

#include "console/console.h"
#include "ui/fastttt5.h"
#include "ui/winttt5.h"

namespace PRSSPACE {

uint8_t CH = 0;

void PRESSSPACE() {
  WINTTT5::OFFCURSOR();
  FASTTTT5::WRITEAT(28, 23, 14, 4, "Press Space Bar to Continue ");
  // Raw reads: both halves of an extended key count as characters, so only
  // the space bar, or an extended key whose scan code is a space's (Alt-D),
  // ends the wait. The mouse plays no part.
  bool GO_ON = false;
  while (!GO_ON) {
    CH = console::READKEY();
    if (CH == ' ') GO_ON = true;
  }
  WINTTT5::ONCURSOR();
}

}   // namespace PRSSPACE
