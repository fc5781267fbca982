/*
 * Runs the conversation service and its clients in one process and compares the replies byte for
 * byte. The test's own thread plays the user-interface thread: it registers the service, fills the
 * global window slots and screen arrays, then processes events while a client on another thread
 * connects and asks. A request blocks its client until the service answers, so the two sides need
 * separate threads unless no answer is awaited. Three outcomes are kept apart: a text, an empty
 * text that is still sent as one NUL byte, and no reply. The globals outlive a test, so the
 * fixture resets them before registering and after releasing.
 */
#include "shell/dde_server.h"

#include "deconv/commands/charge_commands.h"

#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "platform/dde/client.h"
#include "platform/dde/server.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/testing.h"
#include "program/program_state.h"
#include "program/screen_data.h"
#include "program/shell_state.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Reply = std::optional<std::string>; // the bytes sent, NUL included; nullopt: no reply

// Longest wait in milliseconds for one connect or one request, so a service that stops answering
// fails the test instead of hanging it.
constexpr int kWaitMs = 10000;

// The reply text with its NUL, as the service sends it.
std::string sent(const std::string& text) {
    // std::string counts the added NUL, so comparisons cover it: "2 " is three bytes, and an empty
    // text is one byte, which differs from nullopt.
    return text + '\0';
}

// The expected text of values: each rounded to single precision, "%f ".
template <class T> std::string valuesText(const std::vector<T>& values) {
    std::string text;
    char buffer[80];
    for (const T v : values) {
        // The inner cast drops the digits a float cannot hold; the outer one is what printf
        // formatting takes. The longest text, a negative float of 39 digits with point, six
        // decimals and space, is 48 characters, so 80 bytes hold it.
        std::snprintf(buffer, sizeof buffer, "%f ", static_cast<double>(static_cast<float>(v)));
        text += buffer;
    }
    return text;
}

// Gives a test a registered service in its own scratch folder, which the clients pass to connect
// as well, and a scripted popup backend that turns unexpected popups into test failures. The
// client helpers block, so call ask only from a thread other than the test's; askAll and askOnce
// take care of that themselves.
class DdeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        thr::markUiThread();
        folder_ = os::testing::makeScratchFolder("qv-dde-shell");
        ASSERT_FALSE(folder_.empty());
        // ADD_FAILURE records the failure without stopping the test, so the remaining checks and
        // the clean-up still run.
        responder_.setFailureSink([](const std::string& failure) { ADD_FAILURE() << failure; });
        previousBackend_ = ui::setPopupBackend(&responder_);
        // Done before registration, because registering allocates gDdeReplyBuffer, which is itself
        // global state.
        resetProgramState();
        ASSERT_EQ(RegisterDdeService(folder_), 0);
    }

    void TearDown() override {
        ReleaseDdeService();
        // Calls still queued run now, while the fixture's members exist. The loop ends only after
        // a pass that ran nothing, so calls posted by other calls are run too.
        while (thr::runPostedCalls() > 0) {
        }
        EXPECT_TRUE(responder_.leftovers().empty());
        ui::setPopupBackend(previousBackend_);
        resetProgramState();
        // With an error code, a folder that cannot be removed does not throw out of the clean-up.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Runs fn on a client thread while this (the user-interface) thread
    // processes events, and returns what fn returns.
    template <class Fn> auto whileProcessingEvents(Fn fn) {
        // The async policy is required: a deferred task would never report ready, and the loop
        // below would spin forever without starting it.
        auto result = std::async(std::launch::async, std::move(fn));
        while (result.wait_for(0s) != std::future_status::ready) {
            // The short wait keeps the loop from using a whole processor while the client has
            // nothing pending.
            thr::waitForPostedCalls(0.01);
            ui::processSystemEvents();
        }
        return result.get();
    }

    // Asks each (topic, item) on its own conversation, from a client thread.
    std::vector<Reply> askAll(const std::vector<std::pair<std::string, std::string>>& requests) {
        // The requests are copied into the closure, and the answers come back in the order of the
        // requests, one after the other.
        return whileProcessingEvents([this, requests] {
            std::vector<Reply> replies;
            for (const auto& [topic, item] : requests)
                replies.push_back(ask(topic, item));
            return replies;
        });
    }

    Reply askOnce(const std::string& topic, const std::string& item) {
        return askAll({{topic, item}}).front();
    }

    // Client side of one request; not on the user-interface thread.
    Reply ask(const std::string& topic, const std::string& item) const {
        dde::ClientConversation conv;
        // Connecting is expected to succeed even for a topic that is not served, such as
        // "Elsewhere"; the refusal shows only when an item is requested.
        const int connected = conv.connect(kDdeServiceName, topic, kWaitMs, folder_);
        EXPECT_EQ(connected, dde::DDE_NO_ERROR) << topic;
        dde::ClientReply reply;
        const int rc = conv.request(item, dde::CF_TEXT, kWaitMs, reply);
        // Only this code counts as an unanswered request. Another error is reported as a failure
        // below, so it cannot pass for an expected nullopt.
        if (rc == dde::DDE_ERR_NO_REPLY)
            return std::nullopt;
        EXPECT_EQ(rc, dde::DDE_NO_ERROR) << topic << " / " << item;
        EXPECT_EQ(reply.format, dde::CF_TEXT);
        // Built from the byte range and not from a C string, since a reply can hold two
        // NUL-terminated texts, as "Y and bandwidth" does.
        return std::string(reply.data.begin(), reply.data.end());
    }

    // Makes slot the current window, showing samples over [viewStart, viewEnd].
    SpectrumRecord& openWindow(int slot, const std::vector<float>& samples, double viewStart,
                               double viewEnd) {
        SpectrumSlot& s = gSpectrumSlots[static_cast<std::size_t>(slot)];
        s.inUse = 1;
        // Called before the assignments below, so that the values the tests rely on have the last
        // word.
        Set_Default_Parameters(s.spectrum);
        s.spectrum.domain = kDomainFrequency;
        s.spectrum.pointCount = static_cast<int>(samples.size());
        s.spectrum.samples = sig::FloatArray::copyOf(samples.data(), samples.size());
        s.spectrum.bandwidth = 2500000.0;
        // The ends may come in either order and need not be whole numbers; the service has to sort
        // that out.
        s.viewStart = viewStart;
        s.viewEnd = viewEnd;
        gCurrentSlot = slot;
        gCurrentRecord = &s.spectrum;
        return s.spectrum;
    }

    // The count comes from x alone, so a shorter y leaves the two out of step, which one test uses
    // on purpose. The arrays are copies, so the caller's vectors may change afterwards.
    void setScreen(const std::vector<double>& x, const std::vector<float>& y) {
        gScreenCount = static_cast<std::int32_t>(x.size());
        gScreenX = sig::DoubleArray::copyOf(x.data(), x.size());
        gScreenY = sig::FloatArray::copyOf(y.data(), y.size());
    }

    std::string folder_;
    ui::ScriptedResponder responder_;
    ui::PopupBackend* previousBackend_ = nullptr;
};

TEST_F(DdeServerTest, RegistrationAllocatesTheBufferAndReleaseEndsTheService) {
    EXPECT_EQ(gDdeReplyBuffer.size(), kDdeReplyBufferSize);
    // A second registration is refused while the first is in force.
    EXPECT_EQ(RegisterDdeService(folder_), -1); // served already
    ReleaseDdeService();
    EXPECT_TRUE(gDdeReplyBuffer.empty());
    dde::ClientConversation conv;
    EXPECT_EQ(conv.connect(kDdeServiceName, "Screen_View", kWaitMs, folder_), dde::DDE_ERR_CONNECT_FAILED);
    // Registered again so that the clean-up finds a service to release, as after the other tests.
    ASSERT_EQ(RegisterDdeService(folder_), 0);
}

TEST_F(DdeServerTest, ScreenViewBeforeAnythingWasDrawn) {
    // The reset state counts two points, both zero, so these requests get real texts. Topic and
    // item names here must match in case: "count" and "screen_view" get no reply.
    const std::vector<Reply> replies = askAll({{"Screen_View", "Count"},
                                               {"Screen_View", "X Data"},
                                               {"Screen_View", "Y Data"},
                                               {"Screen_View", "count"},
                                               {"screen_view", "Count"},
                                               {"Elsewhere", "Count"}});
    EXPECT_EQ(replies, (std::vector<Reply>{sent("2 "), sent("0.000000 0.000000 "), sent("0.000000 0.000000 "),
                                           std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(DdeServerTest, ScreenViewSendsTheLargestXFirst) {
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<float> y;
    };
    const std::vector<Case> cases = {
        {"rising x (time or point axis)", {1.0, 2.5, 1234.56789}, {10.0f, 20.0f, 30.0f}},
        {"falling x (m/z axis)", {1234.56789, 2.5, 1.0}, {30.0f, 20.0f, 10.0f}},
        {"min and max per column share x", {7.0, 7.0, 3.0, 3.0}, {-1.0f, 4.0f, -2.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        setScreen(c.x, c.y);
        std::vector<double> x = c.x;
        std::vector<float> y = c.y;
        // Only rising x is turned round, and y with it, so the pairs stay together: x 1, 2.5,
        // 1234.56789 with y 10, 20, 30 is expected as 1234.567871, 2.5, 1 with y 30, 20, 10. In
        // the third case x falls from 7 to 3, so the order stays and each column keeps its minimum
        // before its maximum.
        if (x.back() > x.front()) {
            std::reverse(x.begin(), x.end());
            std::reverse(y.begin(), y.end());
        }
        const std::vector<Reply> replies =
            askAll({{"Screen_View", "Count"}, {"Screen_View", "X Data"}, {"Screen_View", "Y Data"}});
        EXPECT_EQ(replies, (std::vector<Reply>{sent(std::to_string(c.x.size()) + " "), sent(valuesText(x)),
                                               sent(valuesText(y))}))
            << c.name;
    }
    // Values are rounded to single precision before they are written.
    EXPECT_EQ(valuesText(std::vector<double>{1234.56789}), "1234.567871 ");
}

TEST_F(DdeServerTest, ScreenViewNeverReadsPastTheArrays) {
    // Three x values, two y values and a count of five: "Count" reports the five as it stands,
    // while both data items stop at two, the shortest of the three lengths.
    setScreen({3.0, 2.0, 1.0}, {1.0f, 2.0f});
    gScreenCount = 5;
    EXPECT_EQ(askAll({{"Screen_View", "Count"}, {"Screen_View", "X Data"}, {"Screen_View", "Y Data"}}),
              (std::vector<Reply>{sent("5 "), sent("3.000000 2.000000 "), sent("1.000000 2.000000 ")}));
    // A negative count yields no values, but the request is still answered with the empty text.
    gScreenCount = -3;
    EXPECT_EQ(askOnce("Screen_View", "X Data"), sent(""));
}

TEST_F(DdeServerTest, HundredThousandPointsArriveWhole) {
    constexpr int n = 100000;
    std::vector<double> x(n);
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i) {
        // The step is 1/64, so the values are exact in binary and fall from 2000 to 437.515625;
        // being largest first already, they are expected in the order stored.
        x[static_cast<std::size_t>(i)] = 2000.0 - i * 0.015625;
        y[static_cast<std::size_t>(i)] = static_cast<float>(i % 977) * 1.5f;
    }
    setScreen(x, y);
    const std::vector<Reply> replies = askAll({{"Screen_View", "X Data"}, {"Screen_View", "Y Data"}});
    ASSERT_TRUE(replies[0] && replies[1]);
    // Shows that the reply really is longer than the buffer allocated at registration, so the test
    // covers the long path.
    EXPECT_GT(replies[0]->size(), kDdeReplyBufferSize);
    EXPECT_EQ(*replies[0], sent(valuesText(x)));
    EXPECT_EQ(*replies[1], sent(valuesText(y)));
    // The buffer gives back what the long reply took.
    EXPECT_EQ(gDdeReplyBuffer.size(), kDdeReplyBufferSize);
}

// Long replies are made piece by piece off the user-interface thread; their
// texts are those of the short ones.
TEST_F(DdeServerTest, LongRepliesHaveTheTextsOfShortOnes) {
    constexpr int n = 50000;
    std::vector<float> samples(n);
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        // The product stays below 2^31: 49999 * 7919 is 395,942,081. The samples run from -20 to
        // about 354.44, so the texts contain negative values and differ in length.
        samples[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 1013) * 0.37f - 20.0f;
        x[static_cast<std::size_t>(i)] = 10.0 + i * 0.001;
    }
    SpectrumRecord& record = openWindow(3, samples, 0.0, n - 1);
    setScreen(x, samples);

    std::vector<double> points(n);
    std::vector<double> mz(n);
    for (int i = 0; i < n; ++i)
        points[static_cast<std::size_t>(i)] = i;
    Pt_tomass(points.data(), mz.data(), n, record);
    // Screen_Data sends the highest point first, so the converted values are reversed; the
    // relative values below are collected from the last sample down for the same reason.
    std::reverse(mz.begin(), mz.end());
    const float largest = *std::max_element(samples.begin(), samples.end());
    std::vector<float> relative;
    // Division comes first and multiplication second, both in single precision. The texts are
    // compared digit by digit, so another order of operations could change the last decimals.
    for (int i = n - 1; i >= 0; --i)
        relative.push_back(samples[static_cast<std::size_t>(i)] / largest * 100.0f);
    const std::vector<double> xLargestFirst(x.rbegin(), x.rend());
    const std::vector<float> yInThatOrder(samples.rbegin(), samples.rend());

    const std::vector<Reply> replies = askAll({{"Screen_Data", "X Data"},
                                               {"Screen_Data", "Y Data"},
                                               {"Data", "Y and bandwidth:0,49999"},
                                               {"Screen_View", "X Data"},
                                               {"Screen_View", "Y Data"}});
    EXPECT_EQ(replies[0], sent(valuesText(mz)));
    EXPECT_EQ(replies[1], sent(valuesText(relative)));
    // The combined item carries two texts in one reply, each with its own NUL.
    EXPECT_EQ(replies[2], sent(valuesText(relative)) + sent("2500000.000000 "));
    EXPECT_EQ(replies[3], sent(valuesText(xLargestFirst)));
    EXPECT_EQ(replies[4], sent(valuesText(yInThatOrder)));
}

// A long reply holds the values as they stood when the request was served,
// whatever the program does to them while the reply is on its way.
TEST_F(DdeServerTest, LongRepliesComeFromASnapshot) {
    constexpr int n = 200000;
    std::vector<float> samples(n);
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        // The largest value is 4092, reached many times over, and it is the divisor for the
        // relative values expected at the end.
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i % 4093);
        x[static_cast<std::size_t>(i)] = 5000.0 - i * 0.01;
    }
    SpectrumRecord& record = openWindow(0, samples, 0.0, n - 1);
    setScreen(x, samples);
    // The client is started by hand because the loop below has to count the posted calls it runs,
    // which whileProcessingEvents does not report.
    auto replies = std::async(std::launch::async, [this] {
        dde::ClientConversation view;
        dde::ClientConversation data;
        EXPECT_EQ(view.connect(kDdeServiceName, "Screen_View", kWaitMs, folder_), dde::DDE_NO_ERROR);
        // Both conversations are opened before the first request. The counting relies on this:
        // calls 1 and 2 are the connects, 3 is the Screen_View request and 4 the Screen_Data
        // request.
        EXPECT_EQ(data.connect(kDdeServiceName, "Screen_Data", kWaitMs, folder_), dde::DDE_NO_ERROR);
        std::vector<Reply> out;
        for (dde::ClientConversation* conv : {&view, &data}) {
            dde::ClientReply reply;
            EXPECT_EQ(conv->request("Y Data", dde::CF_TEXT, kWaitMs, reply), dde::DDE_NO_ERROR);
            out.push_back(std::string(reply.data.begin(), reply.data.end()));
        }
        return out;
    });
    // Two connects, then one request after the other: once the first request
    // has been served the display is redrawn, once the second has been the
    // samples change in place.
    std::size_t served = 0;
    while (replies.wait_for(0s) != std::future_status::ready) {
        thr::waitForPostedCalls(0.01);
        const std::size_t before = served;
        served += thr::runPostedCalls();
        // Testing for the crossing, not for equality, makes the change happen exactly once even if
        // one pass runs several calls.
        if (before < 3 && served >= 3)
            setScreen({1.0, 2.0}, {3.0f, 4.0f});
        if (before < 4 && served >= 4) {
            // Writes into the very array the second request read from, so a reply still being
            // built from the live samples would show -100-like or unscaled values instead of the
            // old ones.
            for (std::size_t i = 0; i < record.samples.size(); ++i)
                record.samples[i] = -1.0f;
        }
    }
    const std::vector<Reply> got = replies.get();
    EXPECT_EQ(got[0], sent(valuesText(samples)));
    std::vector<float> relative;
    for (int i = n - 1; i >= 0; --i)
        relative.push_back(samples[static_cast<std::size_t>(i)] / 4092.0f * 100.0f);
    EXPECT_EQ(got[1], sent(valuesText(relative)));
}

// A reply that cannot fit the largest reply the service carries is refused
// without being built: the client gets no reply, the user no message, and the
// conversation goes on.
TEST_F(DdeServerTest, RepliesBeyondTheLimitAreRefusedWithoutAMessage) {
    // Nine bytes for each value make 270,000,000 bytes, above the 268,435,456 of 256 MiB.
    constexpr int n = 30000000; // "0.000000 " each: beyond 256 MiB
    // Filled in place and not through openWindow, which would need a second array of 30,000,000
    // floats (120 MB) to copy from.
    SpectrumSlot& s = gSpectrumSlots[5];
    s.inUse = 1;
    Set_Default_Parameters(s.spectrum);
    s.spectrum.domain = kDomainFrequency;
    s.spectrum.pointCount = n;
    s.spectrum.samples = sig::FloatArray::zeros(n);
    s.viewStart = 0.0;
    s.viewEnd = n - 1;
    gCurrentSlot = 5;
    gCurrentRecord = &s.spectrum;
    const std::vector<Reply> replies = whileProcessingEvents([this] {
        std::vector<Reply> out;
        dde::ClientConversation conv;
        EXPECT_EQ(conv.connect(kDdeServiceName, "Screen_Data", kWaitMs, folder_), dde::DDE_NO_ERROR);
        // "Count" comes last on the same conversation, which proves that the two refusals did not
        // end it. No popup is scripted, so a message to the user would be reported as a failure.
        for (const char* item : {"Y Data", "X Data", "Count"}) {
            dde::ClientReply reply;
            const int rc = conv.request(item, dde::CF_TEXT, kWaitMs, reply);
            out.push_back(rc == dde::DDE_NO_ERROR ? Reply(std::string(reply.data.begin(), reply.data.end()))
                                                  : std::nullopt);
        }
        return out;
    });
    EXPECT_EQ(replies, (std::vector<Reply>{std::nullopt, std::nullopt, sent("30000000 ")}));
    EXPECT_EQ(askOnce("Data", "Y:0,29999999"), std::nullopt);
}

TEST_F(DdeServerTest, ScreenDataServesTheDisplayedRange) {
    const std::vector<float> samples = {5.0f, -1.0f, 8.0f, 2.0f, 4.0f, 1.0f};
    // The ends 4.9 and 2.2 are cut to 4 and 2 and put in order. The samples there are 8, 2 and 4;
    // sent from the highest point down and scaled by 8, they become 50, 25 and 100.
    SpectrumRecord& record = openWindow(4, samples, 4.9, 2.2); // points 2..4
    const std::vector<double> points = {2.0, 3.0, 4.0};
    std::vector<double> mz(3);
    Pt_tomass(points.data(), mz.data(), 3, record);
    const std::vector<double> mzHighPointFirst = {mz[2], mz[1], mz[0]};
    const std::vector<float> relative = {4.0f / 8.0f * 100.0f, 2.0f / 8.0f * 100.0f, 8.0f / 8.0f * 100.0f};
    EXPECT_EQ(askAll({{"Screen_Data", "Count"},
                      {"Screen_Data", "X Data"},
                      {"Screen_Data", "Y Data"},
                      {"Screen_Data", "Z Data"}}),
              (std::vector<Reply>{sent("3 "), sent(valuesText(mzHighPointFirst)), sent(valuesText(relative)),
                                  std::nullopt}));

    // A range of one point.
    gSpectrumSlots[4].viewStart = 5.7;
    // Both ends are cut to 5, leaving one point. It is its own largest value, so 1.0 is sent as
    // 100.
    gSpectrumSlots[4].viewEnd = 5.2;
    const double one = 5.0;
    double oneMz = 0.0;
    Pt_tomass(&one, &oneMz, 1, record);
    EXPECT_EQ(
        askAll({{"Screen_Data", "Count"}, {"Screen_Data", "X Data"}, {"Screen_Data", "Y Data"}}),
        (std::vector<Reply>{sent("1 "), sent(valuesText(std::vector<double>{oneMz})), sent("100.000000 ")}));
}

TEST_F(DdeServerTest, DataTopicByName) {
    std::vector<float> samples(12);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i) * 3.0f;
    openWindow(0, samples, 0.0, 11.0);
    std::vector<float> relative; // samples 9..0, sample 9 first, relative to sample 9
    // The scale is the largest value inside the requested range, 27 at sample 9, and not the 33 at
    // sample 11. Sample 8, with 24, becomes about 88.89.
    for (int i = 9; i >= 0; --i)
        relative.push_back(samples[static_cast<std::size_t>(i)] / 27.0f * 100.0f);
    const std::string bandwidth = "2500000.000000 ";
    // "Yabs" gets relative values, the same as "Y". "BandWidth:5,1" is answered although its range
    // runs backwards: the bandwidth does not depend on the range, and its name matches in any
    // case.
    EXPECT_EQ(askAll({{"Data", "Yabs:0,9"},
                      {"Data", "yrel: 0 , 9"},
                      {"Data", "bandwidth:0,0"},
                      {"Data", "BandWidth:5,1"},
                      {"Data", "Y and bandwidth:0,9"},
                      {"Data", "X:0,9"},
                      {"Data", "Count"}}),
              (std::vector<Reply>{sent(valuesText(relative)), std::nullopt, sent(bandwidth), sent(bandwidth),
                                  sent(valuesText(relative)) + sent(bandwidth), std::nullopt, std::nullopt}));
}

TEST_F(DdeServerTest, DataItemsThatDoNotParseGetNoReply) {
    openWindow(0, {1.0f, 2.0f, 3.0f}, 0.0, 2.0);
    // The items lack a separator or a number, hold a letter or a wrong separator, or exceed 32
    // bits. They get no reply at all, unlike a well-formed range outside the samples, which gets
    // the empty text.
    const std::vector<std::string> items = {"Yabs",
                                            "Yabs:",
                                            "Yabs:1",
                                            "Yabs:1,",
                                            "Yabs:a,2",
                                            "Yabs:1;2",
                                            "Yabs:99999999999,2",
                                            "Yabs:1,-99999999999",
                                            std::string(250, 'Y') + ":0"};
    for (const std::string& item : items)
        EXPECT_EQ(askOnce("Data", item), std::nullopt) << item;
}

TEST_F(DdeServerTest, RangesOutsideTheSamplesAndNoCurrentWindowGiveTheEmptyText) {
    // No window is current.
    EXPECT_EQ(
        askAll({{"Data", "Yabs:0,9"},
                {"Data", "bandwidth:0,0"},
                {"Data", "X:0,9"},
                {"Screen_Data", "Count"},
                {"Screen_Data", "X Data"},
                {"Screen_Data", "Y Data"},
                {"Screen_Data", "Other"}}),
        (std::vector<Reply>{sent(""), sent(""), std::nullopt, sent(""), sent(""), sent(""), std::nullopt}));

    openWindow(2, {1.0f, 2.0f, 3.0f, 4.0f}, 0.0, 3.0);
    // Valid indexes are 0 to 3. The ranges end one past the last sample, start below zero, run
    // backwards, or sit at the largest int, where adding one would overflow; only "3,3" selects a
    // sample.
    EXPECT_EQ(askAll({{"Data", "Yabs:0,4"},
                      {"Data", "Yabs:-1,2"},
                      {"Data", "Yabs:3,1"},
                      {"Data", "Yabs:2147483647,2147483647"},
                      {"Data", "Yabs:3,3"}}),
              (std::vector<Reply>{sent(""), sent(""), sent(""), sent(""), sent("100.000000 ")}));

    // A displayed range beyond the samples, or not a number.
    gSpectrumSlots[2].viewEnd = 9.0;
    EXPECT_EQ(askOnce("Screen_Data", "Count"), sent(""));
    // Comparisons with NaN are false, and converting NaN or 1e300 to int is undefined in C++, so
    // the range has to be checked before it is converted.
    gSpectrumSlots[2].viewEnd = std::nan("");
    EXPECT_EQ(askOnce("Screen_Data", "Y Data"), sent(""));
    gSpectrumSlots[2].viewEnd = 1e300;
    EXPECT_EQ(askOnce("Screen_Data", "X Data"), sent(""));
}

TEST_F(DdeServerTest, RelativeValues) {
    struct Case {
        const char* name;
        std::vector<float> values;
        std::string text;
    };
    // In the first case 1, 4 and -2 are divided by 4. A largest value of zero would divide by
    // zero, and a negative one would turn the signs round (-2 / -0.5 gives 400), so those values
    // go out unscaled, still last first.
    const std::vector<Case> cases = {
        {"scaled by the largest", {-2.0f, 4.0f, 1.0f}, "25.000000 100.000000 -50.000000 "},
        {"all zero: unscaled", {0.0f, 0.0f}, "0.000000 0.000000 "},
        {"all negative: unscaled", {-2.0f, -0.5f}, "-0.500000 -2.000000 "},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        // A window needs a sample even for the empty case; the backwards range "1,0" then selects
        // nothing. The displayed range does not matter here, as the item names its own.
        openWindow(1, c.values.empty() ? std::vector<float>{7.0f} : c.values, 0.0, 0.0);
        const std::string item =
            c.values.empty() ? "Y:1,0" : "Y:0," + std::to_string(static_cast<int>(c.values.size()) - 1);
        EXPECT_EQ(askOnce("Data", item), sent(c.text)) << c.name;
    }
}

TEST_F(DdeServerTest, SendersWriteInTheirOrder) {
    // The senders themselves, answering one request each through the callback
    // of a conversation opened on a topic the service does not serve.
    const std::int32_t ints[] = {1, -2, 30};
    const double doubles[] = {0.5, 1.25};
    const float floats[] = {3.0f, 4.5f};
    struct Case {
        std::function<int(unsigned int)> send;
        std::string text;
    };
    // Integers go out last first. For doubles and singles a final argument of 0 also sends last
    // first, while a nonzero one, 1 or 7 alike, keeps the array order. Sending no values still
    // produces a reply, the lone NUL.
    const std::vector<Case> cases = {
        {[&](unsigned int h) { return DDE_Send_Int(ints, 3, h, "I"); }, "30 -2 1 "},
        {[&](unsigned int h) { return DDE_Send_Data_Double(doubles, 2, h, "I", 0); }, "1.250000 0.500000 "},
        {[&](unsigned int h) { return DDE_Send_Data_Double(doubles, 2, h, "I", 1); }, "0.500000 1.250000 "},
        {[&](unsigned int h) { return DDE_Send_Data_Single(floats, 2, h, "I", 0); }, "4.500000 3.000000 "},
        {[&](unsigned int h) { return DDE_Send_Data_Single(floats, 2, h, "I", 7); }, "3.000000 4.500000 "},
        {[&](unsigned int h) { return DDE_Send_Relative(floats, 0, h, "I"); }, ""},
    };
    // Static, because the callback has no captures and can reach only such variables.
    static const Case* current = nullptr;
    static int result = 0;
    auto callback = [](unsigned int handle, const char*, const char*, int xType, int, int, void*, void*) {
        if (xType == dde::DDE_REQUESTDATA)
            result = current->send(handle);
        return 1;
    };
    ASSERT_EQ(dde::registerServer("Sender Check", callback, nullptr, folder_), dde::DDE_NO_ERROR);
    for (const Case& c : cases) {
        current = &c;
        // A value no sender is expected to return, so a callback that never ran cannot pass for a
        // success.
        result = -99;
        const Reply reply = whileProcessingEvents([this]() -> Reply {
            dde::ClientConversation conv;
            dde::ClientReply r;
            if (conv.connect("Sender Check", "T", kWaitMs, folder_) != dde::DDE_NO_ERROR ||
                conv.request("I", dde::CF_TEXT, kWaitMs, r) != dde::DDE_NO_ERROR)
                return std::nullopt;
            return std::string(r.data.begin(), r.data.end());
        });
        EXPECT_EQ(reply, sent(c.text));
        EXPECT_EQ(result, 0);
    }
    // The clean-up releases only the program's own service, so this extra one is taken down here.
    dde::unregisterServer("Sender Check");
}

TEST_F(DdeServerTest, RefusedSendShowsTheMessage) {
    // No request of this conversation is being answered: the run-time refuses.
    responder_.expectMessage("DDE Message", "ServerDDEWrite Error");
    const std::int32_t value = 2;
    // The handle belongs to no request, so the write fails; the sender must then show the scripted
    // message and return -1.
    EXPECT_EQ(DDE_Send_Int(&value, 1, 999999u, "Count"), -1);
    EXPECT_TRUE(responder_.done());
}

// A modal popup that keeps processing events while it is open, until told to close.
class ModalPopup : public ui::PopupBackend {
public:
    std::atomic<bool> close{false};
    bool closedByRequest = false;
    ui::PopupAnswer answer(const ui::PopupRequest&) override {
        // The limit on passes ends the popup even if the client never finishes; closedByRequest
        // then stays false and the test fails instead of hanging.
        for (int i = 0; i < 2000 && !close.load(); ++i) {
            thr::waitForPostedCalls(0.005);
            ui::processSystemEvents();
        }
        closedByRequest = close.load();
        return {};
    }
};

TEST_F(DdeServerTest, AnsweredWhileAModalPopupIsOpen) {
    setScreen({1.0, 2.0}, {5.0f, 6.0f});
    // Declared before client: the future from std::async waits for its thread when destroyed, so
    // the thread is finished before modal goes away.
    ModalPopup modal;
    ui::setPopupBackend(&modal);
    auto client = std::async(std::launch::async, [this, &modal] {
        const Reply count = ask("Screen_View", "Count");
        const Reply x = ask("Screen_View", "X Data");
        // Set only after both replies have arrived, so they must have been served while the popup
        // was open.
        modal.close = true;
        return std::vector<Reply>{count, x};
    });
    ui::messagePopup("Busy", "A modal popup is open."); // returns when the client is done
    ui::setPopupBackend(&responder_);
    EXPECT_TRUE(modal.closedByRequest);
    EXPECT_EQ(client.get(), (std::vector<Reply>{sent("2 "), sent("2.000000 1.000000 ")}));
}

TEST_F(DdeServerTest, ScreenViewServesMzAfterAPlotToolRewroteTheScreenArrays) {
    // A window drawn in data points; a plot tool of the Spectrum menu (here the screen arrays'
    // rewrite that Charge & Mass starts with) leaves the displayed range in m/z, largest first,
    // which a paste in the plot assistant then charts.
    const std::vector<float> samples = {5.0f, -1.0f, 8.0f, 2.0f, 4.0f, 1.0f, 7.0f};
    SpectrumRecord& record = openWindow(2, samples, 2.0, 5.0);
    setScreen({2.0, 3.0, 4.0, 5.0}, {8.0f, 2.0f, 4.0f, 1.0f});
    // Rewrites the screen arrays and returns their new count, which has to be stored for the
    // service to send the right number of values.
    gScreenCount = reassign_display();
    const std::vector<double> points = {2.0, 3.0, 4.0, 5.0};
    std::vector<double> mz(4);
    Pt_tomass(points.data(), mz.data(), 4, record);
    // Here m/z falls as the point number rises, so the rewritten arrays are largest first already
    // and go out unreversed, with y as plain sample values and not percentages.
    ASSERT_GT(mz[0], mz[3]);
    EXPECT_EQ(askAll({{"Screen_View", "Count"}, {"Screen_View", "X Data"}, {"Screen_View", "Y Data"}}),
              (std::vector<Reply>{sent("4 "), sent(valuesText(mz)),
                                  sent(valuesText(std::vector<float>{8.0f, 2.0f, 4.0f, 1.0f}))}));
}

} // namespace

namespace {

TEST_F(DdeServerTest, ScreenViewServesTheCurrentWindowsTraceAndItsAxisName) {
    // The panel resources and the stub callbacks are registered before the first loadPanel, since
    // the fixture does not run the program's start-up.
    panels::registerPanelResources();
    ASSERT_TRUE(ui::testing::registerStubCallbacks("plotting.uir"));
    struct Window {
        std::vector<double> x;
        std::vector<float> y;
        const char* axis;
    };
    const Window windows[] = {{{3.0, 2.0, 1.0}, {30.0f, 20.0f, 10.0f}, "Time (msec)"},
                              {{700.0, 600.0}, {7.0f, 6.0f}, "m/z"}};
    for (int i = 0; i < 2; ++i) {
        SpectrumSlot& s = gSpectrumSlots[static_cast<std::size_t>(i)];
        s.inUse = 1;
        s.panel = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
        ASSERT_GT(s.panel, 0);
        const Window& w = windows[i];
        s.plotHandle = ui::plotXYCopy(s.panel, PLOTPANEL_GRAPH, w.x, w.y, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                                      ui::VAL_SOLID, ui::VAL_RED);
        ui::setAxisName(s.panel, PLOTPANEL_GRAPH, ui::AxisId::X, w.axis);
    }
    // The second window drew last; the first is current.
    gScreenCount = 2;
    // The screen arrays hold the second window's two points while the first window is current. The
    // expected count of 3 can therefore come only from the current window's own plot.
    gScreenX = sig::DoubleArray::copyOf(windows[1].x.data(), 2);
    gScreenY = sig::FloatArray::copyOf(windows[1].y.data(), 2);
    gScreenPanel = gSpectrumSlots[1].panel;
    gCurrentSlot = 0;
    EXPECT_EQ(askAll({{"Screen_View", "Count"},
                      {"Screen_View", "X Data"},
                      {"Screen_View", "Y Data"},
                      {"Screen_View", "X Name"}}),
              (std::vector<Reply>{sent("3 "), sent("3.000000 2.000000 1.000000 "),
                                  sent("30.000000 20.000000 10.000000 "), sent("Time (msec)")}));
    // Changing the current slot alone changes the answer. The axis name is sent as it stands,
    // without the space that follows numbers.
    gCurrentSlot = 1;
    EXPECT_EQ(askOnce("Screen_View", "X Name"), sent("m/z"));
    for (int i = 0; i < 2; ++i)
        ui::discardPanel(gSpectrumSlots[static_cast<std::size_t>(i)].panel);
}

} // namespace
