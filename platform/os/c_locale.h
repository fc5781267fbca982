// Numbers in files are written and read in the "C" locale, whatever locale
// the user (or the window system) has set for the process.
#pragma once

#include <cstdarg>
#include <string>

namespace os {

// printf formatting in the "C" locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformatC(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

// strtod in the "C" locale.
double strtodC(const char* text, char** end);

} // namespace os
