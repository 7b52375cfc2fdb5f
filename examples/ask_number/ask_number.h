// An example program on the text-window library: a window, a number asked
// with a prompt, the answer shown.
#pragma once

namespace ASK_NUMBER {

// The whole program: the library's start-up, the window, the question,
// the answer, then a key to end (exit code 0).
[[noreturn]] void MAIN();

}   // namespace ASK_NUMBER
