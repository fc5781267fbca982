/*
 * Keeps the decimal separator a point when numbers are written or read, whatever the process
 * locale. Formatting switches the calling thread to one shared "C" locale object and back again
 * when the call ends; parsing hands the same object straight to strtod_l.
 */
#include "platform/os/c_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <locale.h>

namespace os {

namespace {

locale_t cLocale() {
    // Made once and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope {
public:
    // A null previous_ means that no switch took place, so the destructor has nothing to restore.
    CLocaleScope() : previous_(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace

std::string vformatC(const char* format, std::va_list args) {
    CLocaleScope scope;
    char small[256];
    std::va_list copy;
    // vsnprintf uses up the list it is given, so the first try runs on a copy and args stays fresh
    // for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n leaves out the closing null: 255 characters fit in small, while 256 need a buffer of 257.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::string formatC(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string result = vformatC(format, args);
    va_end(args);
    return result;
}

double strtodC(const char* text, char** end) {
    if (cLocale())
        return strtod_l(text, end, cLocale());
    CLocaleScope scope;
    return std::strtod(text, end);
}

} // namespace os
