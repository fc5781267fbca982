// Quorvane: the program. It takes no command-line arguments.
#include "shell/shell_callbacks.h"
#include "shell/startup.h"

#include "panels/panel_resources.h"
#include "platform/qtui/view.h"
#include "platform/threads/ui_queue.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The installed icon, where the desktop provides the theme that holds it.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quorvane")));
    thr::markUiThread();
    panels::registerPanelResources();
    registerProgramCallbacks();
    qtui::attachView(app);
    const int status = runQuorvane();
    qtui::detachView();
    return status;
}
