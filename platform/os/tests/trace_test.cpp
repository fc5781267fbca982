/*
 * Checks that redirected trace texts stay with the thread and the scope that asked for them: scope
 * objects are nested or run side by side, and the text each capture holds is compared.
 */
#include "platform/os/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(Trace, CaptureTakesTheTextsOfItsOwnThreadOnly) {
    os::TraceCapture capture;
    os::trace("A%i = %f\n", 1, 2.5);
    std::string otherThread;
    std::thread worker([&] {
        os::TraceCapture own;
        os::trace("worker line\n");
        otherThread = own.text();
    });
    // The join comes before the checks, so otherThread is read only after the worker has written
    // it.
    worker.join();
    EXPECT_EQ(capture.text(), "A1 = 2.500000\n");
    EXPECT_EQ(otherThread, "worker line\n");
}

TEST(Trace, SilenceDropsUntilAnInnerCaptureAndNestingRestores) {
    os::TraceCapture outer;
    {
        os::TraceSilence quiet;
        os::trace("dropped\n");
        {
            os::TraceCapture inner;
            os::trace("inner\n");
            EXPECT_EQ(inner.text(), "inner\n");
        }
        os::trace("dropped too\n");
    }
    os::trace("kept\n");
    EXPECT_EQ(outer.text(), "kept\n");
}

} // namespace
