// The scripted front end: the machine's input is a queue of events written
// by a test, and every wait advances a virtual clock at once, so that whole
// sessions of the program run in milliseconds and without a terminal.
//
// Delivery. An event is delivered at an input poll of the program (a key
// test or read, or a mouse position query), at most one per poll, and only
// when the keyboard buffer is empty, so typed keys arrive one by one as the
// program takes them. A mouse event is delivered when the program asks the
// mouse driver for the position, or, when the program reads only the keyboard,
// on its second keyboard poll since it last asked the driver. An event marked
// TOGETHER arrives with the one before it, in the same poll. An event given a
// delay is due that many milliseconds after the one before it was delivered;
// when the program idles (polls again and again with nothing waiting) the
// clock jumps to the next due event. When the program idles and the script
// has nothing left, the run ends with exit code SCRIPT_ENDED.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../pc.h"

namespace script {

constexpr int SCRIPT_ENDED = 97;

// Empties the queue and the records and powers the machine on: adapter and
// mouse as given, virtual clock at 0, blank display in attribute 07h.
void RESET(bool MOUSE = false);

// The next event queued is due MS milliseconds after the one before it.
void AFTER(uint32_t MS);
// The next event queued arrives in the same poll as the one before it.
void TOGETHER();

// A key as the PC BIOS gives it: character and scan code.
void KEY(uint8_t CH, uint8_t SCAN);
// Each character of TEXT as a plain key, with the scan code of its key on a
// US keyboard ("\r" is Enter, "\b" BackSpace, "\t" Tab, "\x1b" Esc).
void TYPE(const std::string& TEXT);
// An extended key: character 0 and the scan code.
void EXTENDED(uint8_t SCAN);
// Pointer motion by whole cells (8 driver units each) and button changes.
void MOUSE_MOVE(int DCOL, int DROW);
void MOUSE_BUTTONS(uint8_t BITS);   // bit 0 left, bit 1 right
void CLICK(uint8_t BITS);           // buttons down, then up
void CTRL_BREAK();
// Records the screen when the program first polls after everything queued
// before it was taken.
void SNAPSHOT(const std::string& LABEL);
// Records the screen as it shows MS milliseconds of virtual time after the
// event before it was delivered, also in the middle of a wait.
void SNAPSHOT_IN(const std::string& LABEL, uint32_t MS);

int PENDING();   // events not yet delivered

// ---- What a run leaves -------------------------------------------------------

// What the display showed at a moment: plain data, so that a run's child
// can hand it to the parent through shared memory as it is.
struct DISPLAY {
  uint8_t CELLS[pc::PAGE_BYTES];    // the visible page, (character, attribute) pairs
  uint8_t CURSOR_COL, CURSOR_ROW;   // from 1
  uint8_t CURSOR_START, CURSOR_END;
  uint64_t TIME_MS;
};

// A snapshot: what the display showed (S.CELLS, S.CURSOR_COL, ...) and its label.
struct SCREEN : DISPLAY {
  std::string LABEL;
  char CH(int COL, int ROW) const { return char(CELLS[((ROW - 1) * pc::COLUMNS + COL - 1) * 2]); }
  uint8_t CODE(int COL, int ROW) const { return CELLS[((ROW - 1) * pc::COLUMNS + COL - 1) * 2]; }
  uint8_t ATTRIBUTE(int COL, int ROW) const { return CELLS[((ROW - 1) * pc::COLUMNS + COL - 1) * 2 + 1]; }
  std::string TEXT(int ROW) const;   // the 80 characters of a row
  std::string TEXT(int COL, int ROW, int LEN) const;
  bool CURSOR_HIDDEN() const { return CURSOR_START > CURSOR_END; }
};

// Called with each snapshot as it is taken, in the running program (the
// child of RUN); the snapshot is recorded only when CHECK returns true. A
// long run checks its screens this way as it goes, instead of keeping them
// all. Null records every snapshot; RESET sets it back to null.
using SHOT_CHECK = bool (*)(const SCREEN& S);
void ON_SNAPSHOT(SHOT_CHECK CHECK);

struct TONE {
  uint32_t HZ;
  uint64_t START_MS, END_MS;   // END_MS is 0 while the tone still sounds
};

struct RESULT {
  int EXIT_CODE = -1;     // -1: the program did not end
  int SIGNAL = 0;         // the signal that killed it, if any
  uint64_t TIME_MS = 0;   // virtual clock at the end
  SCREEN FINAL{};
  std::vector<SCREEN> SHOTS;
  std::vector<TONE> TONES;
  std::string CONSOLE_TEXT;   // everything written through the console's text output
  const SCREEN* SHOT(const std::string& LABEL) const;   // first with that label, or null
};

// Runs PROGRAM in a child process on the queued script and waits for it to
// end (through the console's exit, or by returning, which counts as exit
// code 0). The parent's own machine is untouched. The child's records stop
// growing once they hold what RUN hands back (MAX_SHOTS snapshots, the first
// 4096 tones and 64 KB of console text), so a long run's memory stays flat.
RESULT RUN(void (*PROGRAM)(), int MAX_SHOTS = 64);

// In-process view of the current machine, for tests that call the library
// directly.
SCREEN SCREEN_NOW();
const std::vector<TONE>& TONES();
const std::string& CONSOLE_TEXT();

// The virtual clock, in milliseconds since RESET.
uint64_t NOW_MS();

}   // namespace script
