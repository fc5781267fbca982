// Popups: message, confirm, prompt, file and directory selection, graph popups.
//
// Every popup goes through one backend: the view's dialogs, or in tests the
// scripted responder (scripted_responder.h). Without a backend a popup is
// reported as an error (reportError) and answered as cancelled.
//
// Popups may be asked for from any thread: on another thread the call is run
// on the user-interface thread and the caller waits for the answer, so the
// user-interface thread must be processing events meanwhile (a pool wait with
// ProcessEvents, the event loop).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Confirm buttons of the file popups.
inline constexpr int VAL_OK_BUTTON = 0;
inline constexpr int VAL_SAVE_BUTTON = 1;
inline constexpr int VAL_SELECT_BUTTON = 2;
inline constexpr int VAL_LOAD_BUTTON = 3;

// Results of the file and directory popups (negative: a popup error).
inline constexpr int VAL_NO_FILE_SELECTED = 0;
inline constexpr int VAL_EXISTING_FILE_SELECTED = 1;
inline constexpr int VAL_NEW_FILE_SELECTED = 2;

enum class PopupKind { Message, Confirm, Prompt, FileSelect, MultiFileSelect, DirSelect, Graph, Menu };

const char* popupKindName(PopupKind kind);

// What a popup asks. Fields that do not apply to its kind stay empty.
struct PopupRequest {
    PopupKind kind = PopupKind::Message;
    std::string title;
    std::string text;             // message, question or prompt text
    int maxLength = 0;            // prompt: longest answer
    std::string initialText;      // prompt: the text the answer field starts with
    std::string defaultDirectory; // file and directory popups
    std::string defaultFileSpec;
    std::string fileTypeList;
    int buttonLabel = VAL_OK_BUTTON;
    bool restrictDirectory = false;
    bool restrictExtension = false;
    bool allowCancel = true;
    bool allowMakeDirectory = false;
    std::vector<double> graphX; // graph popups (x is the index for y-only popups)
    std::vector<double> graphY;
    int menuBar = 0; // popup menus
    int menu = 0;
    int panel = 0;
    int top = 0;
    int left = 0;
    // The shown top-level panel whose window the popup belongs to and opens centred over: the
    // window of the panel whose callback asked for it (the outermost callback running), else
    // the active panel's, else the main window; 0 when none of them is shown. Set when the
    // popup is asked, unless the request names one.
    int owner = 0;
};

// The user's answer.
struct PopupAnswer {
    int status = 0;                 // confirm 1/0; prompt 0 or UIE_CANCELLED; file status; chosen menu item
    std::string text;               // prompt answer; chosen path
    std::vector<std::string> paths; // multi-file selection
};

class PopupBackend {
public:
    virtual ~PopupBackend() = default;
    // Runs the popup on the user-interface thread and returns the answer.
    virtual PopupAnswer answer(const PopupRequest& request) = 0;
};

// Describes a request for diagnostics: kind, title and text.
std::string describePopup(const PopupRequest& request);

// Whether a box's title carries its question or its message, so that the box shows it in
// its body too (a window manager may cut a title, and a screen without one shows none): a
// title that the text does not hold already and that is a question the text does not ask
// (it ends with "?" and the text holds none), a sentence (it ends with "." or "!" and has four
// words or more), a statement of six words or more, or the only thing the box says (an
// empty text). A heading ("Batch Finished", "Operator Error", "Error saving file.") is
// shown in the title bar only.
bool titleCarriesMessage(std::string_view title, std::string_view text);

// The owner a popup asked now gets (PopupRequest::owner).
int popupOwner();

// Installs the backend (not owned; nullptr removes it); returns the previous one.
PopupBackend* setPopupBackend(PopupBackend* backend);
PopupBackend* popupBackend();

// A message with an OK button; returns 0.
int messagePopup(std::string_view title, std::string_view message);
// A yes/no question; returns 1 for yes, 0 for no.
int confirmPopup(std::string_view title, std::string_view message);
// Asks for a text of at most maxLength characters (longer answers are cut).
// The answer field starts with initialText. Returns 0 and the text in response, or
// UIE_CANCELLED with response unchanged.
int promptPopup(std::string_view title, std::string_view message, std::string& response, int maxLength,
                std::string_view initialText = {});

struct FileSelectOptions {
    std::string defaultDirectory;
    std::string defaultFileSpec; // "*.dat"
    std::string fileTypeList;    // "*.dat;*.swf;*.Z"
    std::string title;
    int buttonLabel = VAL_OK_BUTTON;
    bool restrictDirectory = false;
    bool restrictExtension = false;
    bool allowCancel = true;
    bool allowMakeDirectory = false;
};

// One file; returns a VAL_*_SELECTED status (negative: a popup error). The
// path is set when a file was chosen and emptied otherwise.
int fileSelectPopup(const FileSelectOptions& options, std::string& path);
// Several files; returns VAL_EXISTING_FILE_SELECTED with the paths in the
// order the user gave them, or 0 (or a negative error) with no paths.
int multiFileSelectPopup(const FileSelectOptions& options, std::vector<std::string>& paths);
// A folder; returns VAL_EXISTING_FILE_SELECTED with the path, or 0 / negative.
int dirSelectPopup(std::string_view defaultDirectory, std::string_view title, bool allowCancel,
                   bool allowMakeDirectory, std::string& path);

// Shows points in a graph until the user closes it; returns 0.
int xyGraphPopup(std::string_view title, std::span<const double> x, std::span<const double> y);
int xyGraphPopup(std::string_view title, std::span<const double> x, std::span<const float> y);
int yGraphPopup(std::string_view title, std::span<const double> y);
int yGraphPopup(std::string_view title, std::span<const float> y);

} // namespace ui
