// Shared set-up of the start-up and main-menu tests: a fresh folder standing
// for the program folder of a build tree (with a roroziri.ini whose TEMP folder
// exists, and the build marker), the
// preference and runtime folders pointed into it, the program's state put back
// to its state before start-up (resetProgramState, before and after each test),
// the panel resources and the program's callbacks registered, and popups
// answered by a scripted responder.
#pragma once

#include "shell/dde_server.h"
#include "shell/main_menu.h"
#include "shell/shell_callbacks.h"
#include "shell/startup.h"

#include "spectrum/commands/commands.h"

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/recent_files.h"
#include "program/settings_state.h"
#include "program/shell_state.h"
#include "program/spectrum_slots.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "panels/panel_resources.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace program_test {

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A transient file of the program's own kind: count float32 samples i + 1,
// bandwidth 1 MHz.
inline void writeTransient(const std::string& path, int count) {
    std::string text = "Trevalon Data File v4.00\r\nData Points: " + std::to_string(count) +
                       "\r\nStorage Type: float\r\nbandwidth: 1000000\r\nData:\r\n";
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    text.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    writeText(path, text);
}

class ProgramTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root_ = os::testing::makeScratchFolder("qv-program-test");
        ASSERT_FALSE(root_.empty());
        programDir_ = root_ + "/program";
        dataHome_ = root_ + "/data";
        runtimeDir_ = root_ + "/run";
        tempDir_ = root_ + "/tmp";
        for (const std::string& folder : {programDir_, dataHome_, tempDir_})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(os::testing::markBuildTree(programDir_));
        ASSERT_EQ(mkdir(runtimeDir_.c_str(), 0700), 0);
        saveEnv("XDG_DATA_HOME", dataHome_);
        saveEnv("XDG_RUNTIME_DIR", runtimeDir_);
        os::overrideProgramFolder(programDir_);
        writeSettings("TEMP=" + tempDir_);

        resetProgramState();

        panels::registerPanelResources();
        ui::clearCallbackRegistry();
        registerProgramCallbacks();
    }

    void TearDown() override {
        shutDownProgram();
        os::overrideProgramFolder("");
        for (const auto& [key, value] : savedEnv_) {
            if (value.first)
                setenv(key.c_str(), value.second.c_str(), 1);
            else
                unsetenv(key.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        UiTest::TearDown();
        ui::clearCallbackRegistry();
        resetProgramState();
    }

    // roroziri.ini of the program folder: the given lines after a HIGHMASS line.
    void writeSettings(const std::string& lines) {
        writeText(programDir_ + "/roroziri.ini", "HIGHMASS=0\r\n" + lines + "\r\n");
    }

    // Start-up without the splash pause.
    void start() { startProgram(0.0); }

    std::string root_;
    std::string programDir_;
    std::string dataHome_;
    std::string runtimeDir_;
    std::string tempDir_;

private:
    void saveEnv(const std::string& key, const std::string& value) {
        const char* old = std::getenv(key.c_str());
        savedEnv_.emplace_back(key, std::make_pair(old != nullptr, old ? std::string(old) : std::string()));
        setenv(key.c_str(), value.c_str(), 1);
    }

    std::vector<std::pair<std::string, std::pair<bool, std::string>>> savedEnv_;
};

} // namespace program_test
