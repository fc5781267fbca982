/*
 * Turns each kind of popup call into one PopupRequest, hands it to the installed backend and
 * reduces the PopupAnswer to the status and texts the call promises. The public functions build
 * the request and pass it to detail::askPopup, which moves to the user-interface thread when the
 * caller is on another one. There askHere finds the backend and fills in an owner window where the
 * request names none. The backend pointer and the panels that decide the owner live in the shared
 * detail::state().
 */
#include "platform/ui/popups.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/model_state.h"
#include "platform/ui/status_codes.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

// A prompt needs its own cancelled status because its 0 means that a text was entered. For the
// other kinds 0 already reads as "no" or "nothing chosen".
PopupAnswer cancelled(PopupKind kind) {
    PopupAnswer a;
    a.status = kind == PopupKind::Prompt ? UIE_CANCELLED : 0;
    return a;
}

PopupAnswer askHere(const PopupRequest& request) {
    PopupBackend* backend = detail::state().popups;
    // The caller still gets an answer, so program code goes on as if the user had cancelled.
    if (!backend) {
        reportError("user interface: no popup backend to show " + describePopup(request));
        return cancelled(request.kind);
    }
    // An owner named by the request goes to the backend as it stands, even if that panel is
    // hidden; popupOwner is asked only for 0.
    if (request.owner != 0)
        return backend->answer(request);
    PopupRequest owned = request;
    owned.owner = popupOwner();
    return backend->answer(owned);
}

// The top-level panel that holds panel (a child panel's or a tab page's window), when it is
// shown; 0 otherwise.
int shownWindowOf(int panel) {
    // The guard ends the climb after 64 steps, so a very deep chain or one that loops gives 0
    // instead of hanging the thread. A panel of 0 or less never enters the loop.
    for (int guard = 0; panel > 0 && guard < 64; ++guard) {
        const Panel* p = findPanel(panel);
        if (!p)
            return 0;
        // The climb goes from a tab page to its tabOwner and from a child to its parent. Only the
        // top-level panel's visible flag counts: for a page on panel 7, itself a child of panel 3,
        // the result is 3 if panel 3 is shown.
        if (p->tabOwner != 0)
            panel = p->tabOwner;
        else if (p->parent != 0)
            panel = p->parent;
        else
            return p->visible ? panel : 0;
    }
    return 0;
}

// The result is a view into the caller's characters, so it lives no longer than they do. The cast
// to unsigned char is needed because std::isspace is undefined for negative values.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Words of a text: runs of non-blank characters that hold a letter.
int wordCount(std::string_view s) {
    int words = 0;
    bool inWord = false;
    bool letter = false;
    // The loop runs one step past the end and reads a blank there, which closes a word that ends
    // the text. "Save 3 files" gives 2, since "3" holds no letter.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        const unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
        if (std::isspace(c)) {
            if (inWord && letter)
                ++words;
            inWord = false;
            letter = false;
        } else {
            inWord = true;
            letter = letter || std::isalpha(c);
        }
    }
    return words;
}

PopupRequest fileRequest(PopupKind kind, const FileSelectOptions& o) {
    PopupRequest r;
    r.kind = kind;
    r.title = o.title;
    r.defaultDirectory = o.defaultDirectory;
    r.defaultFileSpec = o.defaultFileSpec;
    r.fileTypeList = o.fileTypeList;
    r.buttonLabel = o.buttonLabel;
    r.restrictDirectory = o.restrictDirectory;
    r.restrictExtension = o.restrictExtension;
    r.allowCancel = o.allowCancel;
    r.allowMakeDirectory = o.allowMakeDirectory;
    return r;
}

template <class T> int graphPopup(std::string_view title, std::span<const double> x, std::span<const T> y) {
    PopupRequest r;
    r.kind = PopupKind::Graph;
    r.title = std::string(title);
    // With x given, the shorter list decides: 5 x values and 3 y values make 3 points. Without x,
    // each point's index serves as its x.
    const std::size_t n = x.empty() ? y.size() : std::min(x.size(), y.size());
    r.graphX.reserve(n);
    r.graphY.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        r.graphX.push_back(x.empty() ? static_cast<double>(i) : x[i]);
        r.graphY.push_back(static_cast<double>(y[i]));
    }
    detail::askPopup(r);
    return 0;
}

} // namespace

namespace detail {

PopupAnswer askPopup(const PopupRequest& request) {
    if (thr::onUiThread())
        return askHere(request);
    // The request is captured by reference, which holds because this thread waits for the answer
    // before it returns.
    return thr::callOnUiThread([&request] { return askHere(request); });
}

} // namespace detail

const char* popupKindName(PopupKind kind) {
    switch (kind) {
    case PopupKind::Message:
        return "message";
    case PopupKind::Confirm:
        return "confirm";
    case PopupKind::Prompt:
        return "prompt";
    case PopupKind::FileSelect:
        return "file select";
    case PopupKind::MultiFileSelect:
        return "multi-file select";
    case PopupKind::DirSelect:
        return "directory select";
    case PopupKind::Graph:
        return "graph";
    case PopupKind::Menu:
        return "popup menu";
    }
    // Reached only by a value outside the enum, as the switch names each enumerator.
    return "popup";
}

std::string describePopup(const PopupRequest& request) {
    std::string out = std::string(popupKindName(request.kind)) + " popup, title \"" + request.title + "\"";
    if (!request.text.empty())
        out += ", text \"" + request.text + "\"";
    if (request.kind == PopupKind::Menu)
        out += ", menu " + std::to_string(request.menu);
    return out;
}

bool titleCarriesMessage(std::string_view title, std::string_view text) {
    title = trimmed(title);
    text = trimmed(text);
    // The empty test also protects title.back() below. A title the text already contains would
    // only be shown twice.
    if (title.empty() || text.find(title) != std::string_view::npos)
        return false;
    if (text.empty())
        return true;
    const char last = title.back();
    // A question is settled here, whatever its length: "Overwrite?" over "data.txt" gives true,
    // over "Really overwrite?" false.
    if (last == '?')
        return text.find('?') == std::string_view::npos;
    const int words = wordCount(title);
    // "Error saving file." has three words and stays a heading; "The file was not saved." has five
    // and counts as a sentence.
    if ((last == '.' || last == '!') && words >= 4)
        return true;
    return words >= 6;
}

int popupOwner() {
    const detail::State& s = detail::state();
    // The order is the priority: the first of the three whose top-level window is shown wins, and
    // a hidden one is passed over.
    for (int panel : {s.commandPanel, s.activePanel, s.mainPanel})
        if (const int window = shownWindowOf(panel); window > 0)
            return window;
    return 0;
}

// The old backend is returned so that a caller can put it back afterwards.
PopupBackend* setPopupBackend(PopupBackend* backend) {
    PopupBackend* old = detail::state().popups;
    detail::state().popups = backend;
    return old;
}

PopupBackend* popupBackend() {
    return detail::state().popups;
}

int messagePopup(std::string_view title, std::string_view message) {
    PopupRequest r;
    r.kind = PopupKind::Message;
    r.title = std::string(title);
    r.text = std::string(message);
    detail::askPopup(r);
    return 0;
}

int confirmPopup(std::string_view title, std::string_view message) {
    PopupRequest r;
    r.kind = PopupKind::Confirm;
    r.title = std::string(title);
    r.text = std::string(message);
    // Only a status of exactly 1 is a yes, so a cancelled or failed popup counts as no.
    return detail::askPopup(r).status == 1 ? 1 : 0;
}

int promptPopup(std::string_view title, std::string_view message, std::string& response, int maxLength,
                std::string_view initialText) {
    PopupRequest r;
    r.kind = PopupKind::Prompt;
    r.title = std::string(title);
    r.text = std::string(message);
    r.maxLength = maxLength;
    r.initialText = std::string(initialText);
    const PopupAnswer a = detail::askPopup(r);
    if (a.status < 0)
        return UIE_CANCELLED;
    response = a.text;
    // The limit counts bytes of the string. A negative maxLength cuts nothing, while 0 leaves an
    // empty response.
    if (maxLength >= 0 && response.size() > static_cast<std::size_t>(maxLength))
        response.resize(static_cast<std::size_t>(maxLength));
    return 0;
}

int fileSelectPopup(const FileSelectOptions& options, std::string& path) {
    const PopupAnswer a = detail::askPopup(fileRequest(PopupKind::FileSelect, options));
    path = a.status > 0 ? a.text : std::string();
    // The backend's status passes through unchanged, so VAL_NEW_FILE_SELECTED can reach the caller
    // here, unlike in the multi-file and directory popups.
    return a.status;
}

int multiFileSelectPopup(const FileSelectOptions& options, std::vector<std::string>& paths) {
    const PopupAnswer a = detail::askPopup(fileRequest(PopupKind::MultiFileSelect, options));
    // A positive status without paths is treated as no selection, so success comes with at least
    // one path.
    if (a.status > 0 && !a.paths.empty()) {
        paths = a.paths;
        return VAL_EXISTING_FILE_SELECTED;
    }
    paths.clear();
    return a.status < 0 ? a.status : VAL_NO_FILE_SELECTED;
}

int dirSelectPopup(std::string_view defaultDirectory, std::string_view title, bool allowCancel,
                   bool allowMakeDirectory, std::string& path) {
    PopupRequest r;
    r.kind = PopupKind::DirSelect;
    r.title = std::string(title);
    r.defaultDirectory = std::string(defaultDirectory);
    r.allowCancel = allowCancel;
    r.allowMakeDirectory = allowMakeDirectory;
    const PopupAnswer a = detail::askPopup(r);
    if (a.status > 0) {
        path = a.text;
        return VAL_EXISTING_FILE_SELECTED;
    }
    // The path is emptied so that an old value cannot pass for a choice; negative errors are still
    // handed on.
    path.clear();
    return a.status < 0 ? a.status : VAL_NO_FILE_SELECTED;
}

int xyGraphPopup(std::string_view title, std::span<const double> x, std::span<const double> y) {
    return graphPopup(title, x, y);
}

int xyGraphPopup(std::string_view title, std::span<const double> x, std::span<const float> y) {
    return graphPopup(title, x, y);
}

int yGraphPopup(std::string_view title, std::span<const double> y) {
    // The empty x list makes graphPopup number the points from 0.
    return graphPopup(title, std::span<const double>(), y);
}

int yGraphPopup(std::string_view title, std::span<const float> y) {
    return graphPopup(title, std::span<const double>(), y);
}

} // namespace ui
