// A popup backend for tests: expects each popup and gives the scripted answer.
//
// A test lists the popups it expects, in order, each with its kind, title and
// text (exact, or a part of it) and the answer to give. Each popup shown takes
// the next expectation; a popup that does not match it, or that comes when
// none is left, is a failure that names the popup's kind, title and text, and
// is answered as cancelled (message 0, confirm "no", prompt cancelled, file
// popups nothing chosen, popup menu nothing chosen). Expectations never met
// are failures too (leftovers). Failures go to the failure sink when one is
// set (testing.h sets one that fails the running test) and are always kept.
#pragma once

#include "platform/ui/popups.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// A title or text to compare with: the whole text, or a part of it.
struct TextMatch {
    std::string text;
    bool partial = false;
    TextMatch(const char* s) : text(s) {}
    TextMatch(std::string s) : text(std::move(s)) {}
    bool matches(const std::string& actual) const;
};
// Matches any text that contains part.
TextMatch containing(std::string part);

class ScriptedResponder : public PopupBackend {
public:
    ScriptedResponder& expectMessage(TextMatch title, TextMatch text);
    ScriptedResponder& expectConfirm(TextMatch title, TextMatch text, bool yes);
    ScriptedResponder& expectPrompt(TextMatch title, TextMatch text, std::string answer);
    ScriptedResponder& expectPromptCancelled(TextMatch title, TextMatch text);
    ScriptedResponder& expectFileSelect(TextMatch title, int status, std::string path = {});
    ScriptedResponder& expectMultiFileSelect(TextMatch title, int status,
                                             std::vector<std::string> paths = {});
    ScriptedResponder& expectDirSelect(TextMatch title, int status, std::string path = {});
    ScriptedResponder& expectGraph(TextMatch title);
    // A popup menu of the given menu; the answer is the chosen item (0: none).
    ScriptedResponder& expectPopupMenu(int menu, int chosenItem);

    PopupAnswer answer(const PopupRequest& request) override;

    // The requests answered so far, in order (matched or not).
    const std::vector<PopupRequest>& shown() const { return shown_; }
    // Failures so far: unexpected or mismatched popups.
    const std::vector<std::string>& failures() const { return failures_; }
    // Descriptions of the expectations not yet met.
    std::vector<std::string> leftovers() const;
    bool done() const { return expected_.empty(); }
    // Drops the expectations not yet met.
    void clear() { expected_.clear(); }

    // Called with each failure text as it happens.
    void setFailureSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

private:
    struct Expectation {
        PopupKind kind;
        TextMatch title;
        TextMatch text;
        int menu = 0;
        PopupAnswer answer;
        std::string describe() const;
    };
    ScriptedResponder& push(Expectation e);
    void fail(const std::string& text);

    std::deque<Expectation> expected_;
    std::vector<PopupRequest> shown_;
    std::vector<std::string> failures_;
    std::function<void(const std::string&)> sink_;
};

} // namespace ui
