/*
 * Formats trace texts and routes them by two thread-local variables: dropped when silenced, else
 * appended to the current capture, else written to standard error. Each scope object saves both
 * variables when built and restores them when destroyed, so scopes must end in the reverse order
 * of their start.
 */
#include "platform/os/trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/c_locale.h"

namespace os {

namespace {
// The calling thread's innermost capture, and whether its texts are dropped.
thread_local TraceCapture* tCapture = nullptr;
thread_local bool tSilenced = false;
} // namespace

void trace(const char* format, ...) {
    if (tSilenced)
        return;
    std::va_list args;
    va_start(args, format);
    std::string text = vformatC(format, args);
    va_end(args);
    if (tCapture != nullptr) {
        tCapture->text_ += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

TraceCapture::TraceCapture() : outerCapture_(tCapture), outerSilenced_(tSilenced) {
    tCapture = this;
    // Without this, a capture made inside a silence would stay empty.
    tSilenced = false;
}
TraceCapture::~TraceCapture() {
    tCapture = outerCapture_;
    tSilenced = outerSilenced_;
}

TraceSilence::TraceSilence() : outerCapture_(tCapture), outerSilenced_(tSilenced) {
    tCapture = nullptr;
    tSilenced = true;
}
TraceSilence::~TraceSilence() {
    tCapture = outerCapture_;
    tSilenced = outerSilenced_;
}

} // namespace os
