// The viewer's script reads: the reader run with the program's state, and what it returns
// kept in that state.
#include "scriptview/commands/script_loading.h"

#include "program/scriptview_state.h"
#include "program/spectrum_state.h"
#include "scriptview/tests/script_fixture.h"

#include "platform/os/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScriptLoading : public ::testing::Test {
protected:
    void SetUp() override {
        applyScriptviewDefaults();
        applySpectrumDefaults();
    }
    void TearDown() override {
        applyScriptviewDefaults();
        applySpectrumDefaults();
    }
    std::string write(const std::string& text) {
        const std::string path = folder.path() + "/run.dat";
        script_fixture::writeText(path, text);
        return path;
    }

    os::testing::ScratchFolder folder{"qv-script-loading"};
    RecordingSink sink;
    ScriptReadContext context{sink, nullptr, {}};
};

TEST_F(ScriptLoading, StateStartsAtItsDefaults) {
    EXPECT_EQ(gAcquiredPoints, 0);
    EXPECT_EQ(gScript, nullptr);
    EXPECT_DOUBLE_EQ(gScriptVersion, 3.0);
    gAcquiredPoints = 8192;
    gTrapIndexSet = 1;
    applyScriptviewDefaults();
    EXPECT_EQ(gAcquiredPoints, 0);
    EXPECT_EQ(currentScriptReaderFlags().trapIndexSet, 0);
}

// The probe starts from the flags the viewer set and leaves what it found in them.
TEST_F(ScriptLoading, ProbeKeepsTheVersionAndFlagsItFound) {
    const std::string path = write(script_fixture::joined(script_fixture::twoLoopHeader("TEK_DIGITIZER")));
    gDigitizerHp = 1, gDigitizerTek = 0, gDigitizerNi = 1;
    gBits160 = 1;
    double version = 3.0;
    ASSERT_EQ(LoadOrvexScript(path, version, 1, context), 0);
    EXPECT_DOUBLE_EQ(version, 4.0);
    EXPECT_EQ(gDigitizerHp, 0);
    EXPECT_EQ(gDigitizerTek, 1);
    EXPECT_EQ(gDigitizerNi, 0);
    EXPECT_EQ(gBits160, 0);
    EXPECT_EQ(gBits96, 1);
    EXPECT_EQ(gScript, nullptr);
}

// The full read replaces the script and sets the acquired points and the trap flag; a read
// that fails before it began leaves the script as it was.
TEST_F(ScriptLoading, FullReadKeepsTheScriptAndItsDataCount) {
    const std::string path = write(script_fixture::joined(script_fixture::twoLoopHeader()));
    double version = 4.0;
    ASSERT_EQ(Open_Experiment(path, version, 0, context), 0);
    ASSERT_NE(gScript, nullptr);
    EXPECT_EQ(gScript->loops.size(), 2u);
    EXPECT_EQ(gAcquiredPoints, 262144);
    EXPECT_EQ(gTrapIndexSet, 1);
    const ScriptRecord* kept = gScript.get();
    EXPECT_EQ(LoadOrvexScript(write("Some Other File v4\n"), version, 0, context), -1);
    EXPECT_EQ(gScript.get(), kept);
    EXPECT_EQ(gAcquiredPoints, 262144);
    EXPECT_DOUBLE_EQ(version, -1.0);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, kNotValidExperiment);
}

} // namespace
