/*
 * Queues expected popups and checks each popup shown against the front of the queue. The expect
 * calls build an answer and hand it to push, which returns the responder so that calls can be
 * chained; answer() later removes the front entry, compares it and returns its stored answer. A
 * failure is recorded and passed to the sink, and the caller still gets an answer, so the code
 * under test runs on.
 */
#include "platform/ui/scripted_responder.h"

#include "platform/ui/status_codes.h"

namespace ui {

bool TextMatch::matches(const std::string& actual) const {
    // A partial match with empty text accepts everything, since find returns 0 for it; an exact
    // match with empty text accepts only an empty string.
    return partial ? actual.find(text) != std::string::npos : actual == text;
}

TextMatch containing(std::string part) {
    TextMatch m(std::move(part));
    m.partial = true;
    return m;
}

namespace {

std::string quoted(const TextMatch& m) {
    return (m.partial ? "containing \"" : "\"") + m.text + "\"";
}

} // namespace

std::string ScriptedResponder::Expectation::describe() const {
    std::string out = std::string(popupKindName(kind)) + " popup, title " + quoted(title);
    // An exact empty text is left out, as it is what the kinds without a text comparison store.
    if (!text.text.empty() || text.partial)
        out += ", text " + quoted(text);
    if (kind == PopupKind::Menu)
        out += ", menu " + std::to_string(menu);
    return out;
}

ScriptedResponder& ScriptedResponder::push(Expectation e) {
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedResponder& ScriptedResponder::expectMessage(TextMatch title, TextMatch text) {
    return push({PopupKind::Message, std::move(title), std::move(text), 0, {}});
}

ScriptedResponder& ScriptedResponder::expectConfirm(TextMatch title, TextMatch text, bool yes) {
    PopupAnswer a;
    a.status = yes ? 1 : 0;
    return push({PopupKind::Confirm, std::move(title), std::move(text), 0, a});
}

ScriptedResponder& ScriptedResponder::expectPrompt(TextMatch title, TextMatch text, std::string answer) {
    PopupAnswer a;
    a.text = std::move(answer);
    return push({PopupKind::Prompt, std::move(title), std::move(text), 0, a});
}

ScriptedResponder& ScriptedResponder::expectPromptCancelled(TextMatch title, TextMatch text) {
    PopupAnswer a;
    a.status = UIE_CANCELLED;
    return push({PopupKind::Prompt, std::move(title), std::move(text), 0, a});
}

ScriptedResponder& ScriptedResponder::expectFileSelect(TextMatch title, int status, std::string path) {
    PopupAnswer a;
    a.status = status;
    a.text = std::move(path);
    // The empty text only fills the field; answer() does not compare the text for file, directory
    // and graph popups.
    return push({PopupKind::FileSelect, std::move(title), TextMatch(""), 0, a});
}

ScriptedResponder& ScriptedResponder::expectMultiFileSelect(TextMatch title, int status,
                                                            std::vector<std::string> paths) {
    PopupAnswer a;
    a.status = status;
    a.paths = std::move(paths);
    return push({PopupKind::MultiFileSelect, std::move(title), TextMatch(""), 0, a});
}

ScriptedResponder& ScriptedResponder::expectDirSelect(TextMatch title, int status, std::string path) {
    PopupAnswer a;
    a.status = status;
    a.text = std::move(path);
    return push({PopupKind::DirSelect, std::move(title), TextMatch(""), 0, a});
}

ScriptedResponder& ScriptedResponder::expectGraph(TextMatch title) {
    return push({PopupKind::Graph, std::move(title), TextMatch(""), 0, {}});
}

ScriptedResponder& ScriptedResponder::expectPopupMenu(int menu, int chosenItem) {
    PopupAnswer a;
    a.status = chosenItem;
    return push({PopupKind::Menu, TextMatch(""), TextMatch(""), menu, a});
}

PopupAnswer ScriptedResponder::answer(const PopupRequest& request) {
    // Recorded before any check, so shown() also holds the popups that fail.
    shown_.push_back(request);
    PopupAnswer cancelled;
    cancelled.status = request.kind == PopupKind::Prompt ? UIE_CANCELLED : 0;
    if (expected_.empty()) {
        fail("unexpected " + describePopup(request));
        return cancelled;
    }
    // The expectation is used up even if it does not match. With A and B queued and B shown, A is
    // taken and fails, and B stays queued for the next popup.
    Expectation e = std::move(expected_.front());
    expected_.pop_front();
    bool ok = e.kind == request.kind;
    // Menus are compared by handle alone, without title or text. If the kind is already wrong,
    // neither branch runs and ok stays false.
    if (ok && request.kind == PopupKind::Menu)
        ok = e.menu == request.menu;
    else if (ok)
        ok = e.title.matches(request.title) &&
             (request.kind == PopupKind::FileSelect || request.kind == PopupKind::MultiFileSelect ||
              request.kind == PopupKind::DirSelect || request.kind == PopupKind::Graph ||
              e.text.matches(request.text));
    if (!ok) {
        fail("popup does not match: expected " + e.describe() + ", shown " + describePopup(request));
        return cancelled;
    }
    return e.answer;
}

std::vector<std::string> ScriptedResponder::leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : expected_)
        out.push_back("expected popup never shown: " + e.describe());
    return out;
}

void ScriptedResponder::fail(const std::string& text) {
    // Stored before the sink is called, so failures() is already up to date when the sink runs.
    failures_.push_back(text);
    if (sink_)
        sink_(text);
}

} // namespace ui
