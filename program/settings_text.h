// The small text helpers that every KEY=value settings file of the program shares
// (roroziri.ini, preference.ini, the preference sets, the recent-files list): reading
// a capped text file into lines, splitting a line at its "=", the leading number of a
// value, and writing lines with CR LF through a temporary file renamed into place.
#pragma once

#include <string>
#include <vector>

namespace settings {

// Reads a text file into lines; a line ends at CR LF, LF or a CR alone. False when
// the file cannot be opened or read, is no regular file, is larger than 1 MiB or has a
// line longer than 64 KiB (os::readCappedTextFile); lines is then empty.
bool readLines(const std::string& path, std::vector<std::string>& lines);
// The lines of a text already read, by the same rule.
void splitLines(const std::string& text, std::vector<std::string>& lines);

// Splits a line at its first "=" into key (the text before) and value (the
// text after), both verbatim. False when the line has no "=".
bool splitAtEquals(const std::string& line, std::string& key, std::string& value);

// Splits a settings line at its first "=". False for an empty line, a line
// whose first character is "[" and a line without "=". Key and value are
// taken verbatim.
bool splitLine(const std::string& line, std::string& key, std::string& value);

// The leading integer of text (leading blanks and a sign allowed), 0 when
// text does not begin with one; values beyond int are clamped.
int leadingInt(const std::string& text);

// The leading decimal number of text in the "C" locale, 0.0 when text does
// not begin with one or the number is not finite ("inf", "nan", 1e999).
double leadingDouble(const std::string& text);

// Joins lines with CR LF after each and writes them to path through a
// temporary file renamed into place. 0 on success, -1 on failure (the old
// file is then untouched).
int writeLinesCrLf(const std::string& path, const std::vector<std::string>& lines);

} // namespace settings
