// Stand-in: the window module is being built.
#include "ui/winttt5.h"

namespace WINTTT5 {

WINDOWPTR WIN[MAX_WINDOWS + 1];
uint8_t WINDOWCOUNTER = 0;
SCREENPTR SCREEN[MAX_SCREENS + 1];
uint8_t SCREENCOUNTER = 0;
uint8_t ACTIVEVSCREEN = 0;
uint8_t SHADCOLOR = 0;
int16_t W_ERROR = 0;
bool W_FATAL = false;
uint8_t DISPLAYLINES = 25;

void MKWIN(int16_t, int16_t, int16_t, int16_t, uint8_t, uint8_t, int16_t) {}
void PARTSAVE(uint8_t, uint8_t, uint8_t, uint8_t, void*) {}
void PARTRESTORE(uint8_t, uint8_t, uint8_t, uint8_t, const void*) {}
void MOVEFROMSCREEN(uint16_t, void*, uint16_t) {}
void MOVETOSCREEN(const void*, uint16_t, uint16_t) {}
std::string FATAL_LINE(uint8_t) { return {}; }
void GOTOXY(uint8_t, uint8_t) {}
void FINDCURSOR(uint8_t& C, uint8_t& R, uint8_t& T, uint8_t& B) { C = R = T = B = 0; }
void SIZECURSOR(uint8_t, uint8_t) {}
void HALFCURSOR() {}
void ONCURSOR() {}
void OFFCURSOR() {}
void TEMPMESSAGECH(int16_t, int16_t, uint8_t, uint8_t, const std::string&, uint8_t& KEY) { KEY = 0; }
void START_UP() {}

}  // namespace WINTTT5
