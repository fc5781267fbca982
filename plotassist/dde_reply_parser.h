// Reading the text replies of the "VURO Analysis" service.
//
// A "Count" reply is a decimal integer followed by one blank. An "X Data" or
// "Y Data" reply is a run of decimal numbers, each followed by one blank.
// Replies arrive with their closing NUL; everything from the first NUL on is
// ignored, and nothing is ever read past the end of the reply.
#pragma once

#include <string_view>
#include <vector>

namespace plotassist {

// The point count of a "Count" reply. The reply is cut at its first blank;
// what comes before it is read as a decimal integer: leading white space is
// skipped, an optional sign is taken, and reading stops at the first
// character that is not a digit. No leading digits gives 0. A value beyond
// the range of int is held at the nearest end of that range.
int parseCountReply(std::string_view reply);

// One value of a data reply, stored in single precision. The longest prefix
// that has the shape of a decimal number (sign, digits, decimal point and
// digits, exponent) is read; a token with no such prefix reads as 0.
float parseValueToken(std::string_view token);

// Up to maxCount values from the start of a data reply. A token runs from the
// current position to the next blank (or to the end of the text) and is read
// whole, whatever its length; the next one starts after that blank. Parsing
// stops after maxCount values or at the end of the text, so a short reply
// gives fewer values. maxCount of 0 or less gives none.
std::vector<float> parseValueReply(std::string_view reply, int maxCount);

// The shift applied to the odd positions of a pasted x array. Only when there
// are at least three values and the second is strictly larger than the
// first: d = (x[2] - x[0]) * 0.5 in single precision is added to x[1], x[3],
// x[5], ... Other arrays are left as they are.
void adjustOddPositions(std::vector<float>& x);

} // namespace plotassist
