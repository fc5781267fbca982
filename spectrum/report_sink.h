#pragma once
// How a computation reports to whoever started it.
//
// Readers and engines do their work on plain data and know no panel: what they have to
// tell (a message for the user, how far a long step has come) goes to the sink their
// caller hands them, and they ask the sink whether to stop. A menu command passes a sink
// that shows popups and keeps the windows responsive, a batch worker one that posts to
// the user-interface thread, a test one that records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ReportSink {
public:
    virtual ~ReportSink() = default;

    // A message for the user, with the title and text a popup would show.
    virtual void message(std::string_view title, std::string_view text) = 0;

    // done of total units of a long step. It is also the point where the caller may keep
    // its windows responsive, so an engine calls it between steps of a long run.
    virtual void progress(std::int64_t done, std::int64_t total) {
        (void)done;
        (void)total;
    }

    // Whether the caller asked the computation to stop; checked between steps.
    virtual bool cancelled() const { return false; }
};

// A sink that drops everything.
class SilentSink final : public ReportSink {
public:
    void message(std::string_view, std::string_view) override {}
};

// A sink that keeps what it is told: tests, and callers that show it later.
class RecordingSink final : public ReportSink {
public:
    struct Message {
        std::string title;
        std::string text;
    };
    std::vector<Message> messages;
    std::int64_t progressReports = 0;
    bool stopRequested = false;

    void message(std::string_view title, std::string_view text) override {
        messages.push_back({std::string(title), std::string(text)});
    }
    void progress(std::int64_t, std::int64_t) override { ++progressReports; }
    bool cancelled() const override { return stopRequested; }
};
