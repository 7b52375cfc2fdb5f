// The emulated PC's insides, beside console/pc.h and never installed with
// it: what the machine counts of the program's doings and the state behind
// its BIOS, mouse driver, speaker and memory services, which a program
// reaches only through those services. Tests read and set them here.
#pragma once
#include <cstdint>

#include "console/pc.h"

namespace pc {

// The interrupt flag, and the program's display accesses counted by how
// they were made: so that tests can see that on a snow-prone adapter they
// happen with interrupts disabled, in a retrace the program waited for.
extern bool INTERRUPTS_ENABLED;
extern uint32_t DISPLAY_ACCESSES;         // cell-buffer reads and writes
extern uint32_t DISPLAY_ACCESSES_CLI;     // ... of them made with interrupts disabled
extern uint32_t DISPLAY_ACCESSES_TIMED;   // ... of them made in a retrace the program waited for
extern uint32_t RETRACE_READS;            // reads of port 3DAh

// The BIOS data byte at 0040:0084, rows on screen less one; 0 means the BIOS
// keeps no count (a CGA), and the console then takes 25.
extern uint8_t BIOS_ROWS_LESS_ONE;

// The mouse driver's state. Position in driver units, 8 to a cell, from 0
// at the top left.
extern int16_t MOUSE_X;
extern int16_t MOUSE_Y;
extern uint8_t MOUSE_BUTTONS;         // bit 0 left, bit 1 right
extern uint16_t MOUSE_PRESSES[2];     // presses since the last count query
extern uint32_t MOUSE_BUTTON_READS;   // times the program has read the buttons

extern uint32_t SPEAKER_HZ;   // the tone sounding, 0 when silent

// The free memory MAXAVAIL tells and GETMEM takes from; tests may lower it.
extern uint32_t HEAP_FREE;

}   // namespace pc
