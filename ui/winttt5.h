// Windows, saved screens and cursor: windows with shadows on a stack of saved
// screen areas, rectangle save and restore, the cursor's position and shape,
// temporary messages, and the module's error code and fatal messages.
//
// MKWIN(left, top, right, bottom, fg, bg, style) saves what it covers and
// draws a cleared, framed window; styles 5-9 are the box styles 0-4 with a
// shadow. Each window or message operation leaves its result in W_ERROR
// (0 success); with W_FATAL set, an error ends the program with a message.
// TEMPMESSAGECH shows a one-line message until a key is pressed and gives
// that key back, the screen under it restored.
#pragma once
#include <cstdint>
#include <string>

namespace WINTTT5 {

constexpr int MAX_WINDOWS = 10;
constexpr int MAX_SCREENS = 10;
constexpr int SHADOW = 5;   // styles 5-9: frame styles 0-4 with a shadow

struct WINDOWIMAGE {
  void* SCREENPTR;    // the saved cells
  uint8_t COORD[4];   // left, top, right, bottom of the saved rectangle
  uint8_t CURSORX;
  uint8_t CURSORY;
  uint8_t SCANTOP;
  uint8_t SCANBOT;
};
using WINDOWPTR = WINDOWIMAGE*;

struct SCREENIMAGE {
  uint8_t CURSORX, CURSORY, SCANTOP, SCANBOT, SAVEDLINES;
  void* SCREENPTR;
};
using SCREENPTR = SCREENIMAGE*;

extern WINDOWPTR WIN[MAX_WINDOWS + 1];   // WIN[1..MAX_WINDOWS]; WIN[WINDOWCOUNTER] is the newest
extern uint8_t WINDOWCOUNTER;
extern SCREENPTR SCREEN[MAX_SCREENS + 1];   // SCREEN[1..MAX_SCREENS]
extern uint8_t SCREENCOUNTER;
extern uint8_t ACTIVEVSCREEN;   // 0: the visible display is active
extern uint8_t SHADCOLOR;
extern int16_t W_ERROR;
extern bool W_FATAL;
extern uint8_t DISPLAYLINES;

void MKWIN(int16_t LEFT, int16_t TOP, int16_t RIGHT, int16_t BOTTOM, uint8_t F, uint8_t B, int16_t STYLE);
void PARTSAVE(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM, void* DEST);
void PARTRESTORE(uint8_t LEFT, uint8_t TOP, uint8_t RIGHT, uint8_t BOTTOM, const void* SOURCE);
// Block copies of COUNT cells between the write target (byte offsets in
// VSEG) and memory.
void MOVEFROMSCREEN(uint16_t SOURCE_OFS, void* DEST, uint16_t COUNT);
void MOVETOSCREEN(const void* SOURCE, uint16_t DEST_OFS, uint16_t COUNT);

// The line the error routine shows for a code when W_FATAL is true.
std::string FATAL_LINE(uint8_t CODE);

void GOTOXY(uint8_t COL, uint8_t ROW);
void FINDCURSOR(uint8_t& COL, uint8_t& ROW, uint8_t& TOP, uint8_t& BOT);
void SIZECURSOR(uint8_t TOP, uint8_t BOT);
void HALFCURSOR();
void ONCURSOR();
void OFFCURSOR();
void TEMPMESSAGECH(int16_t COL, int16_t ROW, uint8_t F, uint8_t B, const std::string& MESSAGE, uint8_t& KEY);

void START_UP();   // module start-up: empty screen table, display rows, error settings

}   // namespace WINTTT5
