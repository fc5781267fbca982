/*
 * Keeps one shared QApplication for the test process, built on the first request and destroyed in
 * the GoogleTest environment's teardown, and reads files into byte vectors.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace plotassist::test {

namespace {

std::unique_ptr<QApplication>& application() {
    static std::unique_ptr<QApplication> app;
    return app;
}

// The application goes when the tests are over, before the library's own
// statics are torn down at exit.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { application().reset(); }
};

// GoogleTest takes ownership of the registered environment, hence the release(); deleting it here
// as well would free it twice.
[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<QtApplicationEnvironment>().release());

} // namespace

void ensureQtApp() {
    // Static because QApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "qv_plotassist_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application() = std::make_unique<QApplication>(argc, argv);
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace plotassist::test
