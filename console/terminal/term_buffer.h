// Input buffering: the bytes read from the terminal and not yet decoded,
// each read's with the time it came, so that bytes that waited for room in
// the key buffer are decoded with the time they came, however long they
// waited. Ctrl-C is taken out as it is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/sequences/term_input.h"

namespace term_buffer {

// The front end's clock, in milliseconds: the times reads are stamped with.
uint64_t NOW_MS();

// How far the terminal is read ahead of the keys taken; beyond it, the rest
// waits in the terminal's own queue.
constexpr size_t UNREAD_MAX = size_t(16) << 20;

// Bytes read and not yet decoded.
size_t UNREAD_WAITING();

// Decodes, with DECODER, as much of what was read as the key buffer has
// room for, appending the events to EVENTS.
void DECODE_WHAT_FITS(term_input::DECODER& DECODER, std::vector<term_input::EVENT>& EVENTS);

// Reads what the terminal sent (standard input), as much as there is room
// for; a Ctrl-C goes to the machine at once. A hang-up ends the program.
// WAIT: the first read blocks until something comes, or until a signal is
// told to the input wait; false then (nothing was read), else true.
bool READ_TERMINAL(bool WAIT = false);

}   // namespace term_buffer
