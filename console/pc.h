// The emulated PC: display memory, video BIOS, mouse driver, keyboard buffer,
// timer and speaker, as the library above expects to find them.
//
// The machine is plain state. What feeds it (a script in tests, a real
// terminal in the program) is the front end that opened last: FRONT_END.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// Which display adapter the machine has. A VGA answers all three EGA/VGA
// probes, an EGA only the request for EGA information; a CGA answers none
// and so is snow-prone; a monochrome adapter runs video mode 7.
enum class ADAPTER : uint8_t { VGA, CGA, MONO, EGA };

// What drives the machine (a test script with a virtual clock, or a real
// terminal): plain procedures that the front end fills in when it opens.
// The machine calls through this record and names no front end. Until one
// opens, polls and waits do nothing, the clock stands at 0 and power-off
// ends the process.
//
// POLL and WAIT are where the machine hands over to its front end. A front
// end on a clock of its own (the test script's) fills them itself and
// leaves UPDATE, AWAIT_INPUT and HAND_ON null. A front end on the real clock
// fills them with LIVE_POLL and LIVE_WAIT below, which keep its display up
// to date and wait through those three.
struct FRONT {
  void (*POLL)(bool MOUSE_QUERY, bool IDLE);           // input may be handed over now; IDLE: the
                                                       // program has polled again and again for nothing
  void (*WAIT)(uint32_t MS);                           // MS milliseconds pass, the display current
  void (*UPDATE)();                                    // what shows brought up to date with the display
  void (*AWAIT_INPUT)(int TIMEOUT_MS);                 // input waited for at most TIMEOUT_MS (-1: as long
                                                       // as none comes), read and handed to the machine
  void (*HAND_ON)();                                   // input read already handed on, none read anew
  uint64_t (*NOW_MS)();                                // the clock, in milliseconds
  void (*TONE)(uint32_t HZ);                           // the speaker now sounds HZ; 0 is silence
  void (*CONSOLE_WROTE)(const char* TEXT, size_t N);   // text written through the console services
  void (*POWER_OFF)(int CODE);                         // ends the run with CODE; does not return
};

// The polls and waits of a front end on the real clock, the same for each.
// A poll brings the display up to date when no key waits: with keys
// already waiting it is left as it is until they are taken, so that a
// burst of keys costs one update and a single key still shows at once. A
// poll that must not wait (not IDLE, or keys waiting) looks for input at
// most once a millisecond, soon enough for Ctrl-C and the mouse, and
// sparing the program's polling loop the cost of a look each time; in
// between it only hands on what was read before. With nothing to do the
// wait for input has no time limit. A wait updates the display, then
// reads input until it ends.
void LIVE_POLL(bool MOUSE_QUERY, bool IDLE);
void LIVE_WAIT(uint32_t MS);

extern ADAPTER ADAPTER_KIND;   // default VGA
extern FRONT FRONT_END;
extern bool MOUSE_ATTACHED;   // default false; decides the vector 33h word

// ---- Registers and software interrupts -------------------------------------

// Ten 16-bit words, in this order, loaded before and stored after INTR.
struct REGISTERS {
  uint16_t AX, BX, CX, DX, BP, SI, DI, DS, ES, FLAGS;
};
constexpr uint8_t LO(uint16_t w) { return uint8_t(w & 0xFF); }
constexpr uint8_t HI(uint16_t w) { return uint8_t(w >> 8); }
constexpr uint16_t WORD(uint8_t hi, uint8_t lo) { return uint16_t((hi << 8) | lo); }

// Issues software interrupt N: 10h (video BIOS) and 33h (mouse driver) are
// answered; any other number leaves the registers as they were.
void INTR(uint8_t N, REGISTERS& R);

// ---- Memory and ports --------------------------------------------------------

// Real-mode memory as seg:ofs. The colour text buffer (B800h) and the
// monochrome one (B000h) each hold page 0, 80 x 25 cells of (character,
// attribute); the word at 0000:00CC is the offset of vector 33h; the BIOS
// data byte at 0040:0084 reads as the rows on screen less one, 0 where the
// BIOS keeps no count (a CGA). Writes anywhere else are dropped and reads
// give 0.
constexpr uint16_t COLOUR_SEGMENT = 0xB800;
constexpr uint16_t MONO_SEGMENT = 0xB000;
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr int PAGE_BYTES = COLUMNS * ROWS * 2;

uint8_t PEEK(uint16_t SEG, uint16_t OFS);
void POKE(uint16_t SEG, uint16_t OFS, uint8_t V);
uint16_t PEEKW(uint16_t SEG, uint16_t OFS);   // little-endian: low byte first
void POKEW(uint16_t SEG, uint16_t OFS, uint16_t V);

// The display's page 0 as the adapter shows it (B000h in mode 7, else B800h).
uint8_t* VISIBLE_PAGE();

// I/O port read. 3DAh is the CGA status register: bit 0 (display disabled)
// and bit 3 (vertical retrace) cycle so that every retrace wait ends soon.
uint8_t PORT_IN(uint16_t PORT);

// The interrupt flag cleared and set.
void CLI();
void STI();
// Set by every write into a display buffer and by cursor changes; the
// front end clears it once it has drawn the change.
extern bool DISPLAY_CHANGED;
// The rows of the display buffers written since the front end last drew
// (bit R for row R, from 0), which it clears with DISPLAY_CHANGED: it
// compares only these with what it drew (a typed key writes one row).
// POKE and POKEW set them; whatever else writes a buffer (through
// VISIBLE_PAGE, say) sets the bits of the rows it wrote, or ALL_ROWS.
extern uint32_t DISPLAY_ROWS_WRITTEN;
constexpr uint32_t ALL_ROWS = (uint32_t(1) << ROWS) - 1;

// ---- Video BIOS state --------------------------------------------------------

extern uint8_t VIDEO_MODE;     // 3 (colour text) or 7 (monochrome)
extern uint8_t CURSOR_COL;     // from 0
extern uint8_t CURSOR_ROW;     // from 0
extern uint8_t CURSOR_START;   // scan lines as last set, unmasked
extern uint8_t CURSOR_END;

// ---- Keyboard buffer ---------------------------------------------------------

// Entries are (character, scan code) as the PC BIOS gives them: a plain key
// has its character, an extended key character 0 and its scan code.
void KEY_ARRIVED(uint8_t CH, uint8_t SCAN);
bool KEY_WAITING();   // polls the front end first
// The scan code of the key that types CH on a US PC keyboard (letters,
// digits, symbols, space, Enter, BackSpace, Tab, Esc, Ctrl-A to Ctrl-Z);
// 0 for characters no single key gives.
uint8_t SCAN_OF_CHARACTER(uint8_t CH);
bool KEY_TAKE(uint8_t& CH, uint8_t& SCAN);   // false when empty (no poll)
void KEYS_FLUSH();
int KEYS_QUEUED();
int KEYS_ROOM();   // entries the buffer can still take

// Ctrl-Break: set by the front end; the console acts on it. Like the PC
// BIOS, it also puts an empty entry (0, 0) into the buffer so that a program
// polling for a key goes on to read one and meets the break.
extern bool BREAK_PENDING;
void BREAK_ARRIVED();

// ---- Mouse driver ------------------------------------------------------------

// Relative motion in driver units (8 to a cell) and new button bits (bit 0
// left, bit 1 right), from the front end. <windows.h> defines MOUSE_MOVED
// as a mouse record's flag: the macro is put aside for the declaration, so
// that this header may come before or after it (a front end that includes
// <windows.h> and calls the driver undefines the macro first).
#pragma push_macro("MOUSE_MOVED")
#undef MOUSE_MOVED
void MOUSE_MOVED(int DX, int DY);
#pragma pop_macro("MOUSE_MOVED")
void MOUSE_SET_BUTTONS(uint8_t BITS);
// A real pointer's reports, in cells from 0, for the driver in order. A
// release waits while the program has not yet read the buttons with the
// press held: a quick click comes as press and release at once, and the
// program, which samples the buttons, would otherwise never see it. A long
// wait (the program not reading the mouse at all) lets the reports through
// all the same. POINTER_PLACED only says where the pointer now is, as
// while the display is hidden; POINTER_APPLY hands over what may go.
void POINTER_REPORTED(int COL, int ROW, uint8_t BUTTONS);
void POINTER_PLACED(int COL, int ROW);
void POINTER_APPLY();
bool POINTER_HELD();   // reports wait for the program to read the buttons

// ---- Timer and speaker -------------------------------------------------------

uint64_t NOW_MS();
// MS milliseconds pass. A wait while the speaker sounds ends at once when a
// key is already waiting: keys typed ahead are not held up by a beep each.
void WAIT_MS(uint32_t MS);
void SPEAKER_ON(uint32_t HZ);
void SPEAKER_OFF();

// ---- Free memory -------------------------------------------------------------

// The program's free memory, for the blocks it takes and never gives back
// (in the library only WINTTT5::MKWIN takes any). Power-on gives every block
// back and leaves 400 KB free.
uint32_t MAXAVAIL();           // the largest free block
void* GETMEM(uint32_t SIZE);   // null when the memory is short

// ---- Console text ----------------------------------------------------------------

// Text the console services have just written to the display, handed to the
// front end as text too (the scripted front end keeps it for tests).
void CONSOLE_TEXT(const char* TEXT, size_t N);

// ---- Power ---------------------------------------------------------------------

// Resets the machine to its power-on state for the chosen adapter: blank
// display (blank cells in attribute 07h), cursor at the top left with the
// normal shape, empty keyboard buffer, mouse reset, clock at 0.
void POWER_ON();
// Ends the run with an exit code, through the front end. Does not return.
[[noreturn]] void POWER_OFF(int CODE);

}   // namespace pc
