/*
 * Draws the first splash screen, a window placed and coloured by PAY's constants with four centred
 * lines; it relies on MAIN having cleared the screen just before.
 */
#include "app/tamberly.h"

#include "app/pay.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/winttt5.h"

namespace TAMBERLY {

void TAMBERLYN_OPENING_SCREEN() {
  using PAY::BK1;
  using PAY::TXT;
  WINTTT5::MKWIN(PAY::E, PAY::EE, 70, 18, TXT, BK1, 7);
  FASTTTT5::WRITECENTER(10, 1, 3, "Tamberlyn Software");
  FASTTTT5::WRITECENTER(12, TXT, BK1, "A small, but loveable software company");
  FASTTTT5::WRITECENTER(14, TXT, BK1, "is proud to present to you");
  FASTTTT5::WRITECENTER(16, TXT, BK1, "for you ShareWare Enjoyment");
  KEYTTT5::DELAYKEY(10000);
}

}   // namespace TAMBERLY
