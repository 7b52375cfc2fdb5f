// An example program on the text-window library: a menu in a shadowed
// window, moved with the arrow keys (or the mouse) and chosen with Enter
// (or the left button), then a yes/no question.
#pragma once

namespace MENU {

// The whole program: the library's start-up, the menu until a choice is
// confirmed with Y, the choice shown, then a key to end (exit code 0).
[[noreturn]] void MAIN();

}   // namespace MENU
