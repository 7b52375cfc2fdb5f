// Field input: the settings of edit fields and the typed prompts for yes/no
// answers, whole numbers and reals.
//
// READ_YN, READ_INT and READ_REAL lay out a field at a column and row (with
// a prompt before it and a box round it, as BOXTYPE asks), edit the
// variable's value there and store what was taken; a text that is no
// number or lies outside MIN to MAX is refused with a beep and a message
// until a key, and edited again. MAX = 0 stands for the type's upper limit,
// and a MIN not below MAX for its lower one. RTTT holds the settings:
// colours, Esc allowed, beeps, the codes that end an edit.
//
// Layout, the same for the three prompts (X column, Y row, both from 1):
// - BOXTYPE 0: no box. The prompt stands at (X, Y) and the field follows it
//   at once, in column X + length of the prompt: there is no gap, so a
//   prompt that wants one ends with a blank.
// - BOXTYPE above 0: a box of that style (as FASTTTT5's BOX: 1 single
//   lines, 2 double, 3 and 4 mixed, any other value a frame of that
//   character) with its left border in column X and its top and bottom
//   borders on rows Y - 1 and Y + 1; the prompt starts in column X + 1 and
//   the field follows it at once. A prompt of two or more characters
//   beginning with '^' goes on the top border instead, one beginning with
//   '_' on the bottom border (the mark is not shown), and the field then
//   starts in column X + 1. The box's right border is one column past the
//   prompt and field (past the wider of them for a prompt on a border).
// - A layout that would pass column 80 is moved left; X = 0 counts as 2, and
//   a Y whose top row is off the display as 2.
// Colours come from RTTT alone, never from the window or the console: the
// field in FCOL on BCOL, the prompt in PFCOL on PBCOL, the box (border and
// cleared inside) in BOXFCOL on BOXBCOL, the error messages in MSG_FCOL on
// MSG_BCOL. The defaults are black on light grey, white on black, white on
// black and light red on black: a prompt or box on a coloured window shows
// black behind it unless the program sets PBCOL and BOXBCOL first. The
// field, prompt and box stay on the screen after the call; nothing here
// removes them. No memory is allocated.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>

namespace READTTT5 {

// The field settings. DEFAULT_SETTINGS fills them at start-up (the
// defaults are given for a colour display; a monochrome one differs only
// in HIFCOL 15, HIBCOL 0 and MSG_FCOL 15); a program may change any of them
// at any time, and they hold for every later prompt.
struct R_DISPLAY {
  uint8_t WHITESPACE;   // the character shown in a field's empty places (250, a centred dot)
  bool ALLOWESC;        // Esc and the right button leave the field as it was (true); false: they beep
  bool BEEP;            // refused keys and error messages sound ERROR_BEEP (true)
  bool INSERT;          // an edit starts in insert mode (false: overwrite)
  bool BEGCURSOR;       // an edit starts with the cursor on the first place (false: after the text)
  bool ALLOWNULL;       // READ_INT and READ_REAL take an empty field, leaving the variable (true)
  bool RIGHTJUSTIFY;    // a number field shows its text right-aligned once the edit ends (false)
  bool ERASEDEFAULT;    // the first character typed clears the text shown (false)
  bool SUPPRESSZERO;    // READ_INT and READ_REAL show a starting 0 as an empty field (true)
  uint8_t FCOL;         // the field's foreground while edited and after (0, black)
  uint8_t BCOL;         // the field's background (7, light grey)
  uint8_t HIFCOL;       // kept for programs of their own; nothing in the library reads it (0)
  uint8_t HIBCOL;       // as HIFCOL (7)
  uint8_t LOFCOL;       // as HIFCOL (7)
  uint8_t LOBCOL;       // as HIFCOL (0)
  uint8_t PFCOL;        // the prompt's foreground (15, white)
  uint8_t PBCOL;        // the prompt's background (0, black)
  uint8_t BOXFCOL;      // the box's foreground: border and cleared inside (15)
  uint8_t BOXBCOL;      // the box's background (0)
  uint8_t MSG_FCOL;     // the error messages' foreground (12, light red)
  uint8_t MSG_BCOL;     // the error messages' background (0)
  uint8_t MSG_LINE;     // the row of the error messages, from 1; 0 (default): next to the field
  // The codes (as GETKEY returns them) that end an edit and take its text:
  // Enter and the left mouse button ({KEY_ENTER, MOUSE_LEFT_BUTTON}). Esc
  // added here ends an edit without taking the text.
  std::bitset<256> END_CHARS;
  uint8_t REALDP;   // the decimals READ_REAL shows and rounds a taken value to (2)
};

extern R_DISPLAY RTTT;
extern uint8_t R_CHAR;   // the code that ended the latest edit (Y or N in upper case for READ_YN)
extern bool R_NULL;      // the latest number prompt ended on an empty field

// RTTT back to the defaults above (monochrome ones on a monochrome display).
void DEFAULT_SETTINGS();
// 500 Hz for 50 ms when RTTT.BEEP is set; nothing otherwise.
void ERROR_BEEP();

// A yes/no question: a one-place field showing Y (ANSWER true) or N, laid
// out as above with the prompt straight before it. Y or N typed (in either
// case) answers at once; Enter or the left button takes the letter shown;
// Esc or the right button keeps the old answer (with ALLOWESC); any other
// key beeps. Ins does nothing here, and INSERT is left as it was. For
// READ_YN(38, 8, "", 2, A) the box covers columns 38-40 of rows 7-9 and the
// field is at column 39 of row 8.
void READ_YN(uint8_t X, uint8_t Y, const std::string& PROMPT, uint8_t BOXTYPE, bool& ANSWER);
// A whole number of MIN to MAX into N, in a field of L places (the digits and
// a sign in the first place are taken). N is changed only when a number in
// range is taken, or when N starts outside the range (it becomes MIN at
// once). An empty field (with ALLOWNULL) or Esc (with ALLOWESC) returns with
// N unchanged; R_NULL tells the empty field. A text that is no number, or
// out of range, beeps and shows "Invalid number - ..." or "Error value must
// be in the range MIN to MAX - ..." across the whole MESSAGE_ROW until a
// key; then Esc puts N back into the field, any other key leaves the text
// for correction, and the edit begins again. The right button ends an edit
// like Esc, but the text shown is then checked like one taken.
void READ_INT(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE, int16_t& N,
              int16_t MIN, int16_t MAX);
// As READ_INT for a real number (one point taken as well), shown and taken
// with REALDP decimals; MAX = 0 means 99999999. With a negative MIN the
// field is one place longer than L, for the sign.
void READ_REAL(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE, double& N,
               double MIN, double MAX);

void START_UP();   // module start-up: DEFAULT_SETTINGS

}   // namespace READTTT5
