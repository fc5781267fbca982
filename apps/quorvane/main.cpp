// Quorvane: the program. It takes no command-line arguments.
#include "shell/shell_callbacks.h"
#include "shell/startup.h"

#include "spectrum/freq_files.h"
#include "spectrum/zip_container.h"

#include "peaks/commands/peaks_callbacks.h"

#include "transform/commands/transform_callbacks.h"

#include "panels/panel_resources.h"
#include "platform/qtui/view.h"
#include "platform/threads/ui_queue.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    thr::markUiThread();
    panels::registerPanelResources();
    registerShellCallbacks();
    registerZipCallbacks();
    registerFrequencyFileCallbacks();
    registerPeaksCallbacks();
    registerTransformCallbacks();
    qtui::attachView(app);
    const int status = runQuorvane();
    qtui::detachView();
    return status;
}
