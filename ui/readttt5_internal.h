// The field-input module's own procedures, beside ui/readttt5.h and never
// installed with it: the field layout, the line editor and the error
// messages that READ_YN, READ_INT and READ_REAL are built from. A program
// reaches them only through those three; tests call them here.
#pragma once
#include <cstdint>
#include <string>

#include "ui/readttt5.h"

namespace READTTT5 {

// The kinds of field the editor serves: what it takes, whether it
// upper-cases letters (yes/no) and honours Ins (not in yes/no).
enum FIELD_KIND : uint8_t { YES_NO_FIELD, INTEGER_FIELD, REAL_FIELD };

// Draws the box and the prompt as ui/readttt5.h lays a field out; returns
// in X and Y the field's first place.
void LAYOUT_FIELD(uint8_t& X, uint8_t& Y, uint8_t BOXTYPE, const std::string& PROMPT, uint8_t L);
// Edits S in the L places from (X, Y) in colours F on B until a code of
// END_CHARS, Enter, Esc or a mouse button ends it; S receives the text
// unless Esc (or the right button) ended it. The cursor's place and shape
// are put back afterwards.
void EDIT_FIELD(uint8_t X, uint8_t Y, uint8_t L, uint8_t F, uint8_t B, FIELD_KIND KIND, std::string& S);
// The row of a field's error messages: MSG_LINE when it is on the display,
// else the row below the field (its box's bottom border), or above it on
// the last row.
uint8_t MESSAGE_ROW(uint8_t Y);
// The two error messages across the whole of ROW, with a beep, until a key,
// which comes back in KEY; the row is put back afterwards.
void INVALID_NUMBER_MSG(uint8_t ROW, uint8_t& KEY);
void RANGE_ERROR_MSG(uint8_t ROW, const std::string& MIN_TEXT, const std::string& MAX_TEXT, uint8_t& KEY);

}   // namespace READTTT5
