// GRAPHYTE, the plot assistant: one window that charts the trace on
// Quorvane's screen. Its command line is ignored.
#include <QApplication>
#include <QIcon>

#include "plotassist/plot_form.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("graphyte"));
    // The installed icon, where the desktop provides the theme that holds it.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("graphyte")));
    TPlotForm PlotForm;
    PlotForm.show();
    return QApplication::exec();
}
