// Trace lines: the short progress and diagnostic lines the program writes while it
// works (the walking-calibration terms, "Processing done.", an isotope not found, ...).
//
// Every such line goes through trace(), which writes to standard error unless the
// calling thread has redirected its lines: a test captures them to check them, a batch
// worker silences them or keeps them for its log. The redirection belongs to the thread
// that installs it, so workers running side by side never see each other's lines.
// Nothing of the program writes to standard output.
#pragma once

#include <string>

namespace os {

// Writes one printf-formatted trace text ("C" locale) to the calling thread's target:
// standard error, a capture, or nowhere. The text is written as given (a line ends
// with the "\n" its format holds).
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While alive, the calling thread's trace texts are appended to text() instead of
// going to standard error. Captures nest: the innermost one takes the text.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    friend void trace(const char* format, ...);
    std::string text_;
    TraceCapture* outerCapture_;
    bool outerSilenced_;
};

// While alive, the calling thread's trace texts are dropped (until a capture made
// inside it ends).
class TraceSilence {
public:
    TraceSilence();
    ~TraceSilence();
    TraceSilence(const TraceSilence&) = delete;
    TraceSilence& operator=(const TraceSilence&) = delete;

private:
    TraceCapture* outerCapture_;
    bool outerSilenced_;
};

} // namespace os
