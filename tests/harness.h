// Shared set-up for tests: a freshly powered-on machine on the scripted
// front end, with the console and the library started in their fixed order.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/pc.h"
#include "console/script/script.h"
#include "ui/ttt5.h"

namespace harness {

inline void POWER_UP(pc::ADAPTER ADAPTER = pc::ADAPTER::VGA, bool MOUSE = false) {
  pc::ADAPTER_KIND = ADAPTER;
  script::RESET(MOUSE);
  TTT5::START_UP();
}

// The screen as it is now in this process.
inline script::SCREEN NOW() { return script::SCREEN_NOW(); }

// Compares characters of a row with a picture; '?' in the picture matches any.
inline ::testing::AssertionResult ROW_IS(const script::SCREEN& S, int ROW, int COL,
                                         const std::string& PICTURE) {
  const std::string GOT = S.TEXT(COL, ROW, int(PICTURE.size()));
  for (size_t I = 0; I < PICTURE.size(); ++I)
    if (PICTURE[I] != '?' && PICTURE[I] != GOT[I])
      return ::testing::AssertionFailure() << "row " << ROW << " from column " << COL << ": got \"" << GOT
                                           << "\", want \"" << PICTURE << "\"";
  return ::testing::AssertionSuccess();
}

inline const pc::ADAPTER ALL_ADAPTERS[] = {pc::ADAPTER::VGA, pc::ADAPTER::CGA, pc::ADAPTER::MONO};

}   // namespace harness
