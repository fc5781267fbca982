// Shared set-up of the settings tests: a fresh folder that stands for the
// program folder of a build tree (it holds the build marker), XDG_DATA_HOME pointed into it (so the
// preference folder is never the real one), the program's state at its values before start-up
// (resetProgramState, before and after each test), and a scripted responder
// answering every popup (popups()).
#pragma once

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_state.h"
#include "program/settings_state.h"

#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/model.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace settings_test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lines joined with CR LF after each, as the program writes them.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

class SettingsTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root_ = os::testing::makeScratchFolder("qv-settings-test");
        ASSERT_FALSE(root_.empty());
        programDir_ = root_ + "/program";
        dataHome_ = root_ + "/data";
        std::filesystem::create_directories(programDir_);
        ASSERT_TRUE(os::testing::markBuildTree(programDir_));
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            hadXdg_ = true;
            oldXdg_ = old;
        }
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        os::overrideProgramFolder(programDir_);
        resetProgramState();
    }

    void TearDown() override {
        os::overrideProgramFolder("");
        if (hadXdg_)
            setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        UiTest::TearDown();
        resetProgramState();
    }

    // The preference folder under the test's XDG_DATA_HOME, with its separator.
    std::string prefFolder() const { return dataHome_ + "/Trevalon Analysis/"; }

    std::string root_;
    std::string programDir_;
    std::string dataHome_;

private:
    bool hadXdg_ = false;
    std::string oldXdg_;
};

} // namespace settings_test
