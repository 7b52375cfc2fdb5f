// Field input: the settings of edit fields, the field layout, the line
// editor, and the typed prompts for yes/no answers, whole numbers and reals.
//
// READ_YN, READ_INT and READ_REAL lay out a field at a column and row (with
// a prompt before it and a box round it, as BOXTYPE asks), edit the
// variable's value there and store what was taken; a text that is no
// number or lies outside MIN to MAX is refused with a beep and a message
// until a key, and edited again. MAX = 0 stands for the type's upper limit,
// and a MIN not below MAX for its lower one. RTTT holds the settings:
// colours, Esc allowed, beeps, the codes that end an edit.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>

namespace READTTT5 {

struct R_DISPLAY {
  uint8_t WHITESPACE;
  bool ALLOWESC;
  bool BEEP;
  bool INSERT;
  bool BEGCURSOR;
  bool ALLOWNULL;
  bool RIGHTJUSTIFY;
  bool ERASEDEFAULT;
  bool SUPPRESSZERO;
  uint8_t FCOL;
  uint8_t BCOL;
  uint8_t HIFCOL;
  uint8_t HIBCOL;
  uint8_t LOFCOL;
  uint8_t LOBCOL;
  uint8_t PFCOL;
  uint8_t PBCOL;
  uint8_t BOXFCOL;
  uint8_t BOXBCOL;
  uint8_t MSG_FCOL;
  uint8_t MSG_BCOL;
  uint8_t MSG_LINE;
  std::bitset<256> END_CHARS;
  uint8_t REALDP;
};

extern R_DISPLAY RTTT;
extern uint8_t R_CHAR;   // the code that ended the latest edit
extern bool R_NULL;      // the latest number prompt ended on an empty field

enum FIELD_KIND : uint8_t { YES_NO_FIELD, INTEGER_FIELD, REAL_FIELD };

void DEFAULT_SETTINGS();
void ERROR_BEEP();

void READ_YN(uint8_t X, uint8_t Y, const std::string& PROMPT, uint8_t BOXTYPE, bool& ANSWER);
void READ_INT(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE, int16_t& N,
              int16_t MIN, int16_t MAX);
void READ_REAL(uint8_t X, uint8_t Y, uint8_t L, const std::string& PROMPT, uint8_t BOXTYPE, double& N,
               double MIN, double MAX);

// The prompts' building blocks, open to tests.
void LAYOUT_FIELD(uint8_t& X, uint8_t& Y, uint8_t BOXTYPE, const std::string& PROMPT, uint8_t L);
void EDIT_FIELD(uint8_t X, uint8_t Y, uint8_t L, uint8_t F, uint8_t B, FIELD_KIND KIND, std::string& S);
uint8_t MESSAGE_ROW(uint8_t Y);
void INVALID_NUMBER_MSG(uint8_t ROW, uint8_t& KEY);
void RANGE_ERROR_MSG(uint8_t ROW, const std::string& MIN_TEXT, const std::string& MAX_TEXT, uint8_t& KEY);

void START_UP();   // module start-up: DEFAULT_SETTINGS

}   // namespace READTTT5
