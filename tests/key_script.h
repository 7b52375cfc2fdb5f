// Key scripts written as text, and a pressed hook that records every code the
// key reader returns together with the screen as it was at that moment.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/script/script.h"

namespace key_script {

inline std::vector<script::SCREEN> SEEN;   // the screen as it was when each key was read
inline std::vector<uint8_t> CODES;         // the codes the key reader returned

inline void NOTE_KEY(uint8_t& CH) {
  CODES.push_back(CH);
  SEEN.push_back(script::SCREEN_NOW());
}

// Plain characters as typed; "~" and a letter for the other keys.
inline void QUEUE(const std::string& KEYS) {
  for (size_t I = 0; I < KEYS.size(); ++I) {
    if (KEYS[I] != '~') {
      script::TYPE(std::string(1, KEYS[I]));
      continue;
    }
    switch (KEYS[++I]) {
      case 'H': script::EXTENDED(71); break;       // Home
      case 'U': script::EXTENDED(72); break;       // Up
      case 'P': script::EXTENDED(73); break;       // PgUp
      case 'L': script::EXTENDED(75); break;       // Left
      case 'R': script::EXTENDED(77); break;       // Right
      case 'E': script::EXTENDED(79); break;       // End
      case 'W': script::EXTENDED(80); break;       // Down
      case 'N': script::EXTENDED(81); break;       // PgDn
      case 'I': script::EXTENDED(82); break;       // Ins
      case 'D': script::EXTENDED(83); break;       // Del
      case '1': script::EXTENDED(59); break;       // F1
      case 'A': script::EXTENDED(32); break;       // Alt-D
      case 'l': script::CLICK(1); break;           // left button
      case 'r': script::CLICK(2); break;           // right button
      case ']': script::MOUSE_BUTTONS(1); break;   // left button held down
      case '[': script::MOUSE_BUTTONS(2); break;   // right button held down
      case 'u': script::MOUSE_MOVE(0, -1); break;
      case 'd': script::MOUSE_MOVE(0, 3); break;
      case '<': script::MOUSE_MOVE(-1, 0); break;
      case '>': script::MOUSE_MOVE(3, 0); break;
      default: ADD_FAILURE() << "unknown key escape " << KEYS[I];
    }
  }
}

}   // namespace key_script
