// STRNTTT5: text formatting helpers.
//
// Pure string functions used by the field input and by programs laying out
// texts and figures: centring a text in a field, stripping a character from the ends of a text or from all of
// it, and the two rules by which numbers become text -- the integer text and the
// fixed-decimal text. The module holds no state; each function takes its
// text or number and gives the new text back.
#pragma once

#include <cstdint>
#include <string>

namespace STRNTTT5 {

// Decimals value asking REAL_TO_STR for as many decimals as the number needs,
// up to 11, without trailing zeros.
constexpr uint8_t FLOATING = 255;

// TEXT centred in exactly L characters of FILL (an odd spare fill goes to the
// right); a text longer than L gives its middle L characters (an odd surplus
// drops one more character on the right).
std::string PADCENTER(const std::string& TEXT, uint8_t L, char FILL);

// Removes C from TEXT as MODE says (case-insensitive): 'L' leading, 'R'
// trailing, 'B' both ends, 'A' everywhere; any other mode leaves TEXT as is.
std::string STRIP(char MODE, char C, const std::string& TEXT);

// Integer text: a minus sign when negative, then the digits without leading
// zeros. The whole int32 range works.
std::string INT_TO_STR(int32_t N);

// Fixed-decimal text of X without leading spaces. DECIMALS above 11 gives 11;
// FLOATING also removes trailing zero digits and then a trailing point.
// The result is at most 255 characters.
std::string REAL_TO_STR(double X, uint8_t DECIMALS);

// The fixed-decimal text of X with D decimals (D above 11 counts as 11), right-justified in W
// characters (spaces in front when shorter, never cut): columns of figures line up.
//
// |X| is rounded on its exact binary value, halves away from zero, at the D-th
// decimal, but never keeping more than 11 significant digits: where D decimals
// would keep more, it is rounded at the 11th significant digit and the later
// digit places show 0. A minus sign leads when X < 0, also when every shown
// digit is 0. -0.0 is not negative and prints like 0. A negative D counts as 0,
// a negative W as 0. NaN gives "NaN", infinities "Inf" / "-Inf" (never produced
// by the program's own figures). The text is returned whole, even past 255
// characters (only doubles of 10^244 and more get that long).
std::string FIXED_TEXT(double X, int D, int W = 0);

void START_UP();   // module start-up: nothing to set

}   // namespace STRNTTT5
