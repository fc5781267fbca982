#pragma once
// The sink of the menu commands: messages become message popups, and progress reports
// let pending user-interface events run so the windows stay responsive during a long step.
// Use it on the user-interface thread only.
#include "spectrum/report_sink.h"

#include <atomic>
#include <string>
#include <utility>

class PopupSink final : public ReportSink {
public:
    // stopFlag, when given, is the flag a Stop button sets; cancelled() reads it.
    explicit PopupSink(const std::atomic<bool>* stopFlag = nullptr) : stopFlag_(stopFlag) {}

    void message(std::string_view title, std::string_view text) override;
    void progress(std::int64_t done, std::int64_t total) override;
    bool cancelled() const override;

private:
    const std::atomic<bool>* stopFlag_;
};

// The sink of a command that reads one file: as PopupSink, each message naming the file it is
// about on a line after the reader's own text, so that a box says which file failed.
class FilePopupSink final : public ReportSink {
public:
    explicit FilePopupSink(std::string fileName) : fileName_(std::move(fileName)) {}

    void message(std::string_view title, std::string_view text) override;
    void progress(std::int64_t done, std::int64_t total) override;

private:
    std::string fileName_;
};
