// The QApplication of the test programs that show real Qt windows.
#include "platform/qtui/tests/test_application.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdio>
#include <cstdlib>

// Qt and the font libraries keep caches for the life of the process; the
// leak checker of the sanitizer build is told not to count them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\n"
           "leak:libglib\nleak:libdbus\n";
}

namespace qtuitest {

namespace {

std::unique_ptr<QApplication>& app() {
    static std::unique_ptr<QApplication> instance;
    return instance;
}

// The application goes when the tests are over, before static state is torn down.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { app().reset(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<ApplicationEnvironment>().release());

} // namespace

// The offscreen platform warns of every window feature it lacks (raising,
// keyboard grabs); the tests do not need to hear of them.
QtMessageHandler gPreviousHandler = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "qv_qtui_tests";
    static char* argv[] = {name, nullptr};
    if (!app()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        gPreviousHandler = qInstallMessageHandler(quietMessages);
        app() = std::make_unique<QApplication>(argc, argv);
    }
    return *app();
}

} // namespace qtuitest
