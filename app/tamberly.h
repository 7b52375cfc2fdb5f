// The company splash screen shown at start-up.
#pragma once

namespace TAMBERLY {

// A window with the company's lines, shown for 9.9 seconds or until a key.
void TAMBERLYN_OPENING_SCREEN();

}   // namespace TAMBERLY
