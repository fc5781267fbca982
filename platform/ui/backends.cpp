/*
 * Forwards requests for pictures, printing and font measures to the render backend held in the
 * shared model state. Where a panel or control handle is given, it is checked first, so a wrong
 * handle is reported even when no view is attached. Without a backend the requests return
 * UIE_NO_DISPLAY.
 */
#include "platform/ui/backends.h"

#include "platform/ui/model_state.h"
#include "platform/ui/status_codes.h"

#include <algorithm>

namespace ui {

using detail::state;

// The loop backend is installed by the event loop (event_loop.cpp), which runs through it.

RenderBackend* setRenderBackend(RenderBackend* backend) {
    // The old pointer goes back to the caller, who can put it back later; nothing is deleted here.
    RenderBackend* old = state().render;
    state().render = backend;
    return old;
}

int savePanelDisplayToFile(int panel, std::string_view path) {
    int status = UIE_OK;
    if (!detail::panel(panel, &status))
        return status;
    RenderBackend* render = state().render;
    return render ? render->savePanelDisplayToFile(panel, std::string(path)) : UIE_NO_DISPLAY;
}

int printTextFile(std::string_view path, std::string* outputFile) {
    std::string written;
    RenderBackend* render = state().render;
    const int status = render ? render->printTextFile(std::string(path), written) : UIE_NO_DISPLAY;
    // Written on failure too, so the caller never keeps a file name from an earlier print; without
    // a backend it becomes empty.
    if (outputFile)
        *outputFile = written;
    return status;
}

int savePanelDisplayToJpegFile(int panel, std::string_view path, int quality) {
    int status = UIE_OK;
    if (!detail::panel(panel, &status))
        return status;
    RenderBackend* render = state().render;
    // Quality is brought into range before the backend sees it: 0 becomes 1 and 250 becomes 100.
    return render ? render->savePanelDisplayToJpegFile(panel, std::string(path), std::clamp(quality, 1, 100))
                  : UIE_NO_DISPLAY;
}

int getPrintScaling(double& horizontal, double& vertical) {
    RenderBackend* render = state().render;
    // Without a backend both arguments keep their old values, so callers must look at the status.
    return render ? render->getPrintScaling(horizontal, vertical) : UIE_NO_DISPLAY;
}

int fontPixelHeight(const Font& font, int& pixels) {
    RenderBackend* render = state().render;
    return render ? render->fontPixelHeight(font, pixels) : UIE_NO_DISPLAY;
}

int printCtrl(int panel, int control, std::string_view printFile, bool showDialog, std::string* outputFile) {
    std::string written;
    int status = UIE_OK;
    if (detail::control(panel, control, &status)) {
        RenderBackend* render = state().render;
        status = render ? render->printCtrl(panel, control, std::string(printFile), showDialog, written)
                        : UIE_NO_DISPLAY;
    }
    if (outputFile)
        *outputFile = written;
    return status;
}

} // namespace ui
