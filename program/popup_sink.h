#pragma once
// The sink of the menu commands: messages become message popups, and progress reports
// let pending user-interface events run so the windows stay responsive during a long step.
// Use it on the user-interface thread only.
#include "spectrum/report_sink.h"

#include <atomic>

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
