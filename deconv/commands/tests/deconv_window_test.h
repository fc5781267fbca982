#pragma once
// The window tests of the deconvolution commands: the commands registered, every panel's
// callbacks stubbed, the program folder a build tree (so that the averagine table of the source
// tree is read, as a build tree reads it) and the Mass Determination panels loaded.
#include <gtest/gtest.h>

#include <vector>

#include "deconv/averagine.h"
#include "deconv/commands/commands.h"
#include "deconv/commands/mass_commands.h"
#include "deconv/tests/model_pattern.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "program/deconv_state.h"
#include "windows/tests/window_test_env.h"

namespace deconv_test {

class DeconvWindowTest : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        registerDeconvCommands();
        for (const auto& name : panels::panelResourceNames())
            ui::testing::registerStubCallbacks(name);
        ASSERT_TRUE(os::testing::markBuildTree(programFolder_.path()));
        os::overrideProgramFolder(programFolder_.path());
        loadMassDeterminationPanels();
        ASSERT_GT(gClusterResultPanel, 0);
    }
    void TearDown() override {
        os::overrideProgramFolder("");
        WindowTest::TearDown();
        ui::clearCallbackRegistry();
    }

    // The averagine table the program reads.
    static AveragineTable programTable() {
        AveragineTable table;
        EXPECT_EQ(readAveragineTableFile(averagineTablePath(), table).status, AveragineReadStatus::Read);
        return table;
    }

    // The model's pattern of a cluster whose monoisotopic peak is at mono.
    static std::vector<double> patternOf(const AveragineTable& table, double mono, int z) {
        return cluster_test::tablePattern(table, mono, z);
    }

    os::testing::ScratchFolder programFolder_{"qv_deconv_commands"};
};

} // namespace deconv_test
