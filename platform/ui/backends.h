// What an attached view supplies: its event loop, and pictures and printing of panels.
//
// The Qt view implements these interfaces and installs them; without them the
// run-time is headless (the loop runs posted calls only, and pictures and
// printing report UIE_NO_DISPLAY). Popups have their own backend (popups.h).
#pragma once

#include "platform/ui/model.h"
#include "platform/ui/status_codes.h"

#include <string>
#include <string_view>

namespace ui {

class LoopBackend {
public:
    virtual ~LoopBackend() = default;
    // Runs the window system's loop until quitLoop; returns the code given there.
    virtual int runLoop() = 0;
    virtual void quitLoop(int code) = 0;
    // Handles pending input and drawing (callbacks may run inside).
    virtual void processEvents() = 0;
    // Draws what changed, without handling input.
    virtual void processDrawEvents() = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Writes a BMP picture of the panel's visible area; 0 or a negative status.
    virtual int savePanelDisplayToFile(int panel, const std::string& path) = 0;
    // Writes a JPEG picture of the panel's visible area, quality 1 .. 100; 0 or a negative
    // status.
    virtual int savePanelDisplayToJpegFile(int, const std::string&, int) { return UIE_NO_DISPLAY; }
    // Prints a control (a graph); to a file when printFile is not empty, with
    // the print dialog when showDialog; 0 or a negative status. outputFile receives the
    // file the print went to (a PDF file, also one chosen in the dialog), empty for a
    // printer; a file is written under a temporary name and replaces the chosen one only
    // when complete.
    virtual int printCtrl(int panel, int control, const std::string& printFile, bool showDialog,
                          std::string& outputFile) = 0;
    // Prints a text file as plain text on the default printer (a PDF file in the user's
    // documents folder when the system has no printer); 0 or a negative status.
    virtual int printTextFile(const std::string&, std::string&) { return UIE_NO_DISPLAY; }
    // The print job's scaling factors: printer pixels per screen pixel across and down.
    virtual int getPrintScaling(double&, double&) { return UIE_NO_DISPLAY; }
    // The pixel height of a line of text in the font, as the view draws it.
    virtual int fontPixelHeight(const Font&, int&) { return UIE_NO_DISPLAY; }
};

// Not owned; nullptr removes. Return the previous backend.
LoopBackend* setLoopBackend(LoopBackend* backend);
RenderBackend* setRenderBackend(RenderBackend* backend);

int savePanelDisplayToFile(int panel, std::string_view path);
// The picture of the panel as a JPEG file of the quality (held within 1 .. 100). On the
// user-interface thread only, like every panel call.
int savePanelDisplayToJpegFile(int panel, std::string_view path, int quality);
int printCtrl(int panel, int control, std::string_view printFile, bool showDialog,
              std::string* outputFile = nullptr);
int printTextFile(std::string_view path, std::string* outputFile = nullptr);
int getPrintScaling(double& horizontal, double& vertical);
int fontPixelHeight(const Font& font, int& pixels);

} // namespace ui
