#pragma once
// A data-file header written to a temporary file for the tests of the experiment-script
// readers, removed again when the object goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace transform_test {

class ScriptFile {
public:
    // Writes the lines, each ended by a line feed, to a file named after the running test.
    explicit ScriptFile(const std::vector<std::string>& lines, const std::string& tag = "script") {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + tag + ".dat";
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
    }
    ~ScriptFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The chirp script of the readers' edge cases: an excitation event of 2 ms sweeping from 100
// kHz to 1 MHz at 150 Hz/us (6 ms by the sweep), a 0.1 ms delay event, and a detection
// event of 0.5 ms at 1 MHz bandwidth. mode replaces the excitation mode.
inline std::vector<std::string> chirpScript(const std::string& mode = "chirp") {
    return {"time: 0.002",    "excite:",      "emode: " + mode, "lowfreq: 100000", "highfreq: 1000000",
            "sweeprate: 150", "time: 0.0001", "time: 0.0005",   "detect:",         "dbandwidth: 1000000",
            "Data:"};
}

} // namespace transform_test
