/*
 * Passes messages to popups and uses progress calls, whose numbers it ignores, to run pending
 * events.
 */
#include "program/popup_sink.h"

#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"

void PopupSink::message(std::string_view title, std::string_view text) {
    ui::messagePopup(title, text);
}

void PopupSink::progress(std::int64_t, std::int64_t) {
    ui::processSystemEvents();
}

// Without a flag the answer is always false.
bool PopupSink::cancelled() const {
    return stopFlag_ != nullptr && stopFlag_->load(std::memory_order_acquire);
}

void FilePopupSink::message(std::string_view title, std::string_view text) {
    std::string body(text);
    // An empty name adds no line, so the text stays unchanged.
    if (!fileName_.empty())
        body.append("\n").append(fileName_);
    ui::messagePopup(title, body);
}

void FilePopupSink::progress(std::int64_t, std::int64_t) {
    ui::processSystemEvents();
}
