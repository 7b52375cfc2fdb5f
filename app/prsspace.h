// The space-bar pause that ends the question screens and the report.
#pragma once
#include <cstdint>

namespace PRSSPACE {

extern uint8_t CH;   // the last character the pause read

// Shows "Press Space Bar to Continue " on row 23 with the cursor hidden and
// reads raw console characters until a space comes; then shows the cursor.
void PRESSSPACE();

}   // namespace PRSSPACE
