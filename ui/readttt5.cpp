// Stand-in: the field input module is being built.
#include "ui/readttt5.h"

namespace READTTT5 {

R_DISPLAY RTTT{};
uint8_t R_CHAR = 0;
bool R_NULL = false;

void DEFAULT_SETTINGS() {}
void ERROR_BEEP() {}
void READ_YN(uint8_t, uint8_t, const std::string&, uint8_t, bool&) {}
void READ_INT(uint8_t, uint8_t, uint8_t, const std::string&, uint8_t, int16_t&, int16_t, int16_t) {}
void READ_REAL(uint8_t, uint8_t, uint8_t, const std::string&, uint8_t, double&, double, double) {}
void LAYOUT_FIELD(uint8_t&, uint8_t&, uint8_t, const std::string&, uint8_t) {}
void EDIT_FIELD(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, FIELD_KIND, std::string&) {}
uint8_t MESSAGE_ROW(uint8_t Y) { return Y; }
void INVALID_NUMBER_MSG(uint8_t, uint8_t& KEY) { KEY = 0; }
void RANGE_ERROR_MSG(uint8_t, const std::string&, const std::string&, uint8_t& KEY) { KEY = 0; }
void START_UP() {}

}  // namespace READTTT5
