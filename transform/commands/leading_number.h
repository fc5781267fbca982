#pragma once

// Reading the number a typed answer starts with, as the phasing prompts read their answers.

#include <charconv>
#include <string>
#include <system_error>

namespace prompt_answers {

// The leading number of an answer, as "%lf" (or "%i") reads it: blanks and a plus sign before
// it are skipped; false (value untouched) when there is none.
template <class T> bool leadingNumber(const std::string& text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    if (first != last && *first == '+')
        ++first;
    T parsed{};
    const std::from_chars_result r = std::from_chars(first, last, parsed);
    if (r.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

} // namespace prompt_answers
