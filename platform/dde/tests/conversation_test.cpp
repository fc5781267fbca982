/*
 * Tests a named conversation service over real local sockets, from registration and requests to
 * large replies, malformed frames, silent clients and shutdown. The thread running a test body
 * plays the user-interface thread. A client on another thread connects and asks, the listener
 * posts the transaction, and the body must keep running posted calls or the client gets no answer
 * before its time-out. Served transactions end in scriptCallback, which records them in the
 * fixture's Script and hands them to the handler the test installed. Raw socket helpers stand
 * beside the real client for peers that break the protocol or never read.
 */
#include "platform/dde/client.h"
#include "platform/dde/server.h"
#include "platform/dde/wire_format.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Ten seconds is longer than kHandshakeTimeoutMs (2 s) and kIdleTimeoutMs (5 s), so a client that
// must wait for the listener to free a place is still served within its own time-out.
constexpr int kWaitMs = 10000;

// What the test server does with a transaction, and what it saw.
struct Script {
    // Receives handle, topic, item and transaction type. Its result is the callback's result: 0
    // for a connect refuses the conversation, as the "Closed" topic shows. Left empty, every
    // transaction is answered with 1 and no data.
    std::function<int(unsigned int, const std::string&, const std::string&, int)> handle;
    // Neither this nor allOnUiThread has a lock: the callback writes them on the thread that runs
    // the posted calls, which is also the thread where the tests read them.
    std::vector<std::string> seen; // "type topic item", in the order served
    bool allOnUiThread = true;
};

// The one callback the tests register, except where a null one is tried. data is the address given
// to registerServer, so the Script has to outlive the registration. topic and item are turned into
// strings and must not be null.
int scriptCallback(unsigned int handle, const char* topic, const char* item, int xType, int, int, void*,
                   void* data) {
    auto* script = static_cast<Script*>(data);
    if (!thr::onUiThread())
        script->allOnUiThread = false;
    // Recorded before the handler runs, so a refused transaction is listed too, and one served
    // inside a nested loop comes after the one that opened the loop.
    script->seen.push_back(std::to_string(xType) + " " + topic + " " + item);
    return script->handle ? script->handle(handle, topic, item, xType) : 1;
}

// Sends the terminating NUL along with the text, so the count returned on success is one more than
// the text's length: "2 " gives 3.
int writeText(unsigned int handle, const std::string& item, const std::string& text) {
    return dde::ServerDDEWrite(handle, item.c_str(), dde::CF_TEXT, text.c_str(),
                               static_cast<int>(text.size() + 1), 0);
}

class ConversationTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, while TearDown still runs.
    void SetUp() override {
        thr::markUiThread();
        folder_ = os::testing::makeScratchFolder("qv-dde-test");
        ASSERT_FALSE(folder_.empty());
        // Naming the service after the running test gives each test a socket file and a
        // registration of its own.
        service_ =
            std::string("Test Service ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Unregistering comes first for a reason. Handlers often hold references to locals of the test
    // body, which are gone by now; running the leftover calls while the service was still
    // registered could call such a handler. The result is ignored because some tests have already
    // unregistered.
    void TearDown() override {
        dde::unregisterServer(service_);
        // Repeated until a round runs nothing, since a call may post another. What stayed in the
        // queue would otherwise run in the next test of this process.
        while (thr::runPostedCalls() > 0) {
        }
        // With an error code the removal reports failure without throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // script_ is a member of the fixture, so its address stays valid until after TearDown has
    // ended the registration.
    int registerScript() { return dde::registerServer(service_, scriptCallback, &script_, folder_); }

    // Runs fn on another thread while this (the user-interface) thread runs
    // the posted calls, and returns fn's result.
    template <class Fn> auto onClientThread(Fn fn) {
        // The explicit async policy matters: a deferred task would not start until get(), and the
        // loop below would never see it ready.
        auto result = std::async(std::launch::async, std::move(fn));
        // Asks without waiting. Blocking on the future here would stop the posted calls, and fn's
        // own request would then run into its time-out.
        while (result.wait_for(0s) != std::future_status::ready) {
            // The short wait keeps the loop from spinning, yet ends often enough to notice that fn
            // has finished without posting anything.
            thr::waitForPostedCalls(0.01);
            thr::runPostedCalls();
        }
        // The future is ready, so this does not block; an exception thrown by fn comes out here,
        // on the test's thread.
        return result.get();
    }

    // Connects to topic "T" from a client thread, requests item as text and
    // returns the reply; both steps are expected to succeed.
    dde::ClientReply requestOnce(const std::string& item) {
        // The conversation is a local of the client thread, so it ends as soon as the reply is
        // returned. A failed step is reported but does not stop the function, and the caller then
        // gets whatever r holds.
        return onClientThread([this, item] {
            dde::ClientConversation conv;
            dde::ClientReply r;
            EXPECT_EQ(conv.connect(service_, "T", kWaitMs, folder_), dde::DDE_NO_ERROR);
            EXPECT_EQ(conv.request(item, dde::CF_TEXT, kWaitMs, r), dde::DDE_NO_ERROR);
            return r;
        });
    }

    // Has to match the path registerServer builds from folder and name, because several tests
    // inspect, replace or connect to this file directly.
    std::string socketFile() const { return folder_ + "/" + service_ + ".dde"; }

    std::string folder_;
    std::string service_;
    Script script_;
};

TEST_F(ConversationTest, RequestsAreServedOnTheUiThreadWithTextAndNul) {
    script_.handle = [](unsigned int handle, const std::string&, const std::string& item, int xType) {
        // A request for any other item falls through and still returns 1. Without a write that is
        // no reply, which is what the client sees for "Other".
        if (xType == dde::DDE_REQUESTDATA && item == "Count") {
            EXPECT_EQ(writeText(handle, item, "2 "), 3);
        }
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);

    // Carries the client's results back, so that the checks can be made on the test's thread after
    // the conversation has ended.
    struct Outcome {
        int connect, count, other;
        dde::ClientReply reply;
    };
    const Outcome out = onClientThread([this] {
        Outcome o{};
        dde::ClientConversation conv;
        o.connect = conv.connect(service_, "Screen_View", kWaitMs, folder_);
        o.count = conv.request("Count", dde::CF_TEXT, kWaitMs, o.reply);
        dde::ClientReply none;
        o.other = conv.request("Other", dde::CF_TEXT, kWaitMs, none);
        return o;
    });
    EXPECT_EQ(out.connect, dde::DDE_NO_ERROR);
    EXPECT_EQ(out.count, dde::DDE_NO_ERROR);
    EXPECT_EQ(out.reply.format, dde::CF_TEXT);
    // The raw data keeps the NUL that writeText sent, three bytes in all, while text() gives the
    // two characters before it.
    EXPECT_EQ(out.reply.data, (std::vector<char>{'2', ' ', '\0'}));
    EXPECT_EQ(out.reply.text(), "2 ");
    EXPECT_EQ(out.other, dde::DDE_ERR_NO_REPLY);

    // The client is gone: the server hears of the end of the conversation.
    for (int i = 0; i < 500 && script_.seen.size() < 4; ++i) {
        // The end of the conversation is posted by the listener after the client has gone, so it
        // may not be in the queue yet when onClientThread returns. The bound of 500 rounds lets
        // the test fail rather than hang.
        thr::waitForPostedCalls(0.01);
        thr::runPostedCalls();
    }
    // Connect and disconnect carry an empty item, hence the trailing space in the first and last
    // entries. The whole list is compared, so the order and the absence of extra transactions are
    // checked as well.
    EXPECT_EQ(script_.seen, (std::vector<std::string>{"1 Screen_View ", "3 Screen_View Count",
                                                      "3 Screen_View Other", "2 Screen_View "}));
    EXPECT_TRUE(script_.allOnUiThread);
}

TEST_F(ConversationTest, RefusedTopicMissingServiceAndBadNames) {
    // Refuses just one topic, so the later connection to "Open" shows that a refusal affects
    // neither the service nor the client object.
    script_.handle = [](unsigned int, const std::string& topic, const std::string&, int xType) {
        return xType == dde::DDE_CONNECT && topic == "Closed" ? 0 : 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // The results are kept in call order and compared with one list below; a call added here needs
    // its expected code at the same position there.
    const std::vector<int> rc = onClientThread([this] {
        dde::ClientConversation conv;
        dde::ClientReply reply;
        std::vector<int> r;
        r.push_back(conv.connect(service_, "Closed", kWaitMs, folder_));
        r.push_back(conv.isConnected() ? 1 : 0);
        r.push_back(conv.request("Count", dde::CF_TEXT, kWaitMs, reply));
        r.push_back(conv.connect("No Such Service", "Screen_View", kWaitMs, folder_));
        // The service name becomes part of a file name, so a slash in it is rejected as a bad
        // argument before any connection is tried, unlike the missing service above, which gives a
        // failed connection.
        r.push_back(conv.connect("a/b", "Screen_View", kWaitMs, folder_));
        r.push_back(conv.connect(service_, "", kWaitMs, folder_));
        r.push_back(conv.connect(service_, std::string(256, 't'), kWaitMs, folder_));
        // The same object connects after five failed attempts, which gives the next call a live
        // conversation: the item of 256 characters is then refused for its length and not for want
        // of a conversation.
        r.push_back(conv.connect(service_, "Open", kWaitMs, folder_));
        r.push_back(conv.request(std::string(256, 'i'), dde::CF_TEXT, kWaitMs, reply));
        return r;
    });
    EXPECT_EQ(rc, (std::vector<int>{dde::DDE_ERR_CONNECT_REFUSED, 0, dde::DDE_ERR_NO_CONVERSATION,
                                    dde::DDE_ERR_CONNECT_FAILED, dde::DDE_ERR_BAD_ARGUMENT,
                                    dde::DDE_ERR_BAD_ARGUMENT, dde::DDE_ERR_BAD_ARGUMENT, dde::DDE_NO_ERROR,
                                    dde::DDE_ERR_BAD_ARGUMENT}));
}

TEST_F(ConversationTest, SocketIsPrivateAndRegistrationIsExclusive) {
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link under this name would not pass for the
    // socket.
    ASSERT_EQ(lstat(socketFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the owner may read and write. On Linux, connecting to a local socket needs write
    // permission on its file, so this mode keeps ordinary other users out.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());

    // The second registration fails without disturbing the first: the unregistration further down
    // still finds the service and succeeds.
    EXPECT_EQ(registerScript(), dde::DDE_ERR_ALREADY_REGISTERED);
    EXPECT_EQ(dde::registerServer("", scriptCallback, &script_, folder_), dde::DDE_ERR_BAD_ARGUMENT);
    EXPECT_EQ(dde::registerServer("x", nullptr, nullptr, folder_), dde::DDE_ERR_BAD_ARGUMENT);
    EXPECT_EQ(dde::registerServer(std::string(200, 's'), scriptCallback, &script_, folder_),
              dde::DDE_ERR_BAD_ARGUMENT);

    EXPECT_EQ(dde::unregisterServer(service_), dde::DDE_NO_ERROR);
    // The file must be gone, and not merely unused, once the service is unregistered.
    EXPECT_NE(lstat(socketFile().c_str(), &st), 0);
    EXPECT_EQ(dde::unregisterServer(service_), dde::DDE_ERR_NOT_REGISTERED);
    dde::ClientConversation conv;
    EXPECT_EQ(conv.connect(service_, "Screen_View", kWaitMs, folder_), dde::DDE_ERR_CONNECT_FAILED);
}

TEST_F(ConversationTest, StaleSocketIsReplacedButNeverAnotherFile) {
    // A socket left by a server that ended without unregistering.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketFile().c_str());
    // bind creates the socket file. Closing the descriptor does not remove it, so what remains is
    // a name to which nobody listens.
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    EXPECT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // Also removes the socket file, without which the next bind to the same address would fail.
    EXPECT_EQ(dde::unregisterServer(service_), dde::DDE_NO_ERROR);

    // A live listener under the name (another process serving it).
    const int live = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(live, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without listen, a connection to this socket would be refused just like one to the stale file
    // above, and registration could not tell the two apart that way.
    ASSERT_EQ(listen(live, 4), 0);
    EXPECT_EQ(registerScript(), dde::DDE_ERR_ALREADY_REGISTERED);
    close(live);
    // Closing leaves the file behind, and a socket cannot be opened with fopen, so it has to go
    // before the plain file is made.
    unlink(socketFile().c_str());

    // A plain file of that name is left alone.
    {
        FILE* f = std::fopen(socketFile().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // The path is taken by something that is not a socket, so registration gives up with a system
    // error instead of deleting it; the checks below see that it is still a regular file.
    EXPECT_EQ(registerScript(), dde::DDE_ERR_SYSTEM);
    struct stat st {};
    ASSERT_EQ(lstat(socketFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(ConversationTest, PeerOfAnotherUserIsRefused) {
    int pair[2];
    // Both ends of a socket pair belong to this process, so the peer's user id is our own. Asking
    // for that id plus one stands for a foreign user without needing a second account.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(dde::peerIsOwner(pair[0], getuid()));
    EXPECT_FALSE(dde::peerIsOwner(pair[0], getuid() + 1));
    close(pair[0]);
    close(pair[1]);
    // When the peer cannot be determined, as with an invalid descriptor, the answer is no.
    EXPECT_FALSE(dde::peerIsOwner(-1, getuid()));

    if (geteuid() != 0)
        GTEST_SKIP() << "switching users needs root; the check itself is covered above";
    // A real peer of another user, let through the file mode on purpose.
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // The modes are loosened so that the other user gets as far as a connection; then only the
    // listener's check of the peer can turn it away.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(socketFile().c_str(), 0666), 0);
    dde::wire::Request opening;
    opening.sequence = 1;
    opening.transaction = dde::DDE_CONNECT;
    opening.topic = "Screen_View";
    // Encoded before the fork because it allocates. The listener thread is running, and the child
    // of a process with several threads may use only calls that are safe in a signal handler until
    // it ends.
    const std::vector<char> frame = dde::wire::encodeRequest(opening);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketFile().c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group changes before the user, since after giving up root the process may no longer
    // change its group. The child leaves through _exit, which skips the exit handlers and buffered
    // output it shares with the test program.
    if (child == 0) {
        // Only plain system calls here: 0 refused (closed at once), 1 answered, 2 setup failed.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(2);
        (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char buffer[64];
        // Both end of stream and an error count as refused: closing a socket that still holds
        // unread bytes can reach the peer as a reset instead of a plain end.
        _exit(recv(fd, buffer, sizeof buffer, 0) > 0 ? 1 : 0);
    }
    int status = 0;
    for (;;) {
        // Polling lets the posted calls go on. Had the listener let this peer in, its connect
        // would be served and answered here, and the child would report 1 rather than wait for
        // ever.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        thr::waitForPostedCalls(0.01);
        thr::runPostedCalls();
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refusal came from the listener, before the callback heard anything of this connection.
    EXPECT_TRUE(script_.seen.empty());
}

TEST_F(ConversationTest, LargeReplyArrivesWhole) {
    // 3145745 bytes, an odd length beyond three mebibytes. The repeating digits let the comparison
    // catch a lost, repeated or misplaced stretch, unless it is shifted by a multiple of ten.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('0' + i % 10);
    script_.handle = [&big](unsigned int handle, const std::string&, const std::string& item, int xType) {
        if (xType == dde::DDE_REQUESTDATA)
            writeText(handle, item, big);
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    const dde::ClientReply reply = requestOnce("Big");
    ASSERT_EQ(reply.data.size(), big.size() + 1);
    EXPECT_EQ(reply.data.back(), '\0');
    EXPECT_EQ(reply.text(), big);
}

TEST_F(ConversationTest, WritesOutsideARequestAreRefusedAndWritesOfOneRequestJoin) {
    // Nothing is registered yet, so no handle can belong to a request being handled.
    EXPECT_EQ(writeText(12345, "Count", "1 "), dde::DDE_ERR_NO_CONVERSATION);
    script_.handle = [](unsigned int handle, const std::string&, const std::string& item, int xType) {
        if (xType != dde::DDE_REQUESTDATA)
            return 1;
        // The refused writes stand before and between the accepted ones on purpose: the final
        // comparison shows that none of them added a byte or spoiled the reply.
        EXPECT_EQ(writeText(handle, "Other Item", "x"), dde::DDE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(dde::ServerDDEWrite(handle, item.c_str(), dde::CF_TEXT, nullptr, 4, 0),
                  dde::DDE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(dde::ServerDDEWrite(handle, item.c_str(), dde::CF_TEXT, "a", -1, 0),
                  dde::DDE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(writeText(handle, item, "1 2 "), 5);
        // The format is fixed by the write just before, so a different one is refused from then
        // on, though the item is right.
        EXPECT_EQ(dde::ServerDDEWrite(handle, item.c_str(), dde::CF_TEXT + 1, "z", 1, 0),
                  dde::DDE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(writeText(handle, item, "3 "), 3);
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    const dde::ClientReply reply = requestOnce("Both");
    // Split in two because "\03" in one literal would be read as a single octal escape. The first
    // write gives 5 bytes and the second 3, the last being the literal's own NUL, so 8 bytes are
    // expected.
    const char expected[] = "1 2 \0"
                            "3 ";
    EXPECT_EQ(reply.data, std::vector<char>(expected, expected + sizeof expected));
}

TEST_F(ConversationTest, TimedOutRequestLeavesTheConversationUsable) {
    // Numbers the requests in the order they are served, which lets the last check tell whether
    // the abandoned request was served too.
    int served = 0;
    script_.handle = [&served](unsigned int handle, const std::string&, const std::string& item, int xType) {
        if (xType == dde::DDE_REQUESTDATA)
            writeText(handle, item, item + " " + std::to_string(++served));
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    dde::ClientConversation conv;
    ASSERT_EQ(onClientThread([&] { return conv.connect(service_, "T", kWaitMs, folder_); }),
              dde::DDE_NO_ERROR);

    // Nobody runs the posted calls while the first request waits.
    dde::ClientReply reply;
    // get() blocks this thread, so the request stays in the queue and its 50 ms run out.
    // onClientThread would have served it.
    EXPECT_EQ(
        std::async(std::launch::async, [&] { return conv.request("First", dde::CF_TEXT, 50, reply); }).get(),
        dde::DDE_ERR_TIMEOUT);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_TRUE(conv.isConnected());

    // The late reply to "First" comes ahead of the reply to "Second" and is dropped.
    EXPECT_EQ(onClientThread([&] { return conv.request("Second", dde::CF_TEXT, kWaitMs, reply); }),
              dde::DDE_NO_ERROR);
    // The number 2 shows that "First" was served as number 1 after its client had stopped waiting,
    // and that its late answer was not taken for this one.
    EXPECT_EQ(reply.text(), "Second 2");
}

TEST_F(ConversationTest, AnsweredWhileTheUiThreadIsInANestedLoop) {
    // The first request opens something modal that keeps processing events
    // until the second client, on another thread, has had its answer.
    std::atomic<bool> modalOpen{false};
    // Set by the second client's thread and read in the handler on the user-interface thread,
    // hence atomic.
    std::atomic<bool> secondAnswered{false};
    script_.handle = [&](unsigned int handle, const std::string&, const std::string& item, int xType) {
        if (xType != dde::DDE_REQUESTDATA)
            return 1;
        if (item == "Modal") {
            modalOpen = true;
            // Runs posted calls inside the callback, so the second client's connect and request
            // are served while the first request is still open. The limit on rounds ends the loop
            // if no answer ever gets through.
            for (int i = 0; i < 1000 && !secondAnswered.load(); ++i) {
                thr::waitForPostedCalls(0.01);
                thr::runPostedCalls();
            }
            // The text tells how the loop ended: by the second client's answer, or by running out
            // of rounds. It also shows that a write still reaches the outer request after another
            // was handled inside it.
            writeText(handle, item, secondAnswered.load() ? "closed after" : "closed without");
        } else {
            writeText(handle, item, "inside");
        }
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    auto first = std::async(std::launch::async, [this] {
        dde::ClientConversation conv;
        dde::ClientReply r;
        conv.connect(service_, "T", kWaitMs, folder_);
        conv.request("Modal", dde::CF_TEXT, kWaitMs, r);
        return r.text();
    });
    auto second = std::async(std::launch::async, [&] {
        // Connect only once the first request is being served.
        for (int i = 0; i < 10000 && !modalOpen.load(); ++i)
            std::this_thread::sleep_for(1ms);
        dde::ClientConversation conv;
        dde::ClientReply r;
        conv.connect(service_, "T", kWaitMs, folder_);
        conv.request("Plain", dde::CF_TEXT, kWaitMs, r);
        // Set only after request() has returned, so the modal loop ends when the answer has
        // arrived at the client, not merely when it was written.
        secondAnswered = true;
        return r.text();
    });
    // Waiting for the first client on a helper thread leaves this one free to run the posted
    // calls; the modal handler and the transactions nested in it all run inside this call.
    const std::string firstText = onClientThread([&] { return first.get(); });
    EXPECT_EQ(second.get(), "inside");
    EXPECT_EQ(firstText, "closed after");
}

TEST_F(ConversationTest, ManyConversationsAtOnce) {
    script_.handle = [](unsigned int handle, const std::string& topic, const std::string& item, int xType) {
        // The reply names both topic and item, for example "T3:I7", so an answer delivered to the
        // wrong conversation or request is noticed.
        if (xType == dde::DDE_REQUESTDATA)
            writeText(handle, item, topic + ":" + item);
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // The clients are collected inside a client thread because their futures block, while this
    // thread has 8 connects and 200 requests to serve.
    const int failures = onClientThread([this] {
        std::vector<std::future<int>> clients;
        for (int c = 0; c < 8; ++c) {
            clients.push_back(std::async(std::launch::async, [this, c] {
                dde::ClientConversation conv;
                const std::string topic = "T" + std::to_string(c);
                // A failed connect counts once and the loop still runs, so such a client adds its
                // 25 failed requests as well; any total but zero fails the test.
                int bad = conv.connect(service_, topic, kWaitMs, folder_) == dde::DDE_NO_ERROR ? 0 : 1;
                for (int i = 0; i < 25; ++i) {
                    dde::ClientReply r;
                    const std::string item = std::string("I").append(std::to_string(i));
                    if (conv.request(item, dde::CF_TEXT, kWaitMs, r) != dde::DDE_NO_ERROR ||
                        r.text() != topic + ":" + item)
                        ++bad;
                }
                return bad;
            }));
        }
        int bad = 0;
        for (auto& f : clients)
            bad += f.get();
        return bad;
    });
    EXPECT_EQ(failures, 0);
}

// A raw connection that sends bytes and reports whether the server hung up.
bool serverHangsUp(const std::string& path, const std::vector<char>& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Ten seconds is well beyond the listener's two-second handshake time-out, so a server that
    // means to hang up has time to do so, and one that does not cannot block the test.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[64];
    ssize_t n;
    // Answers are read and thrown away, since a valid first frame, as in the case with two
    // connects, may be answered before the connection is closed.
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    close(fd);
    // Zero means end of stream. A time-out or another receive error leaves n negative and does not
    // count as hanging up.
    return n == 0;
}

TEST_F(ConversationTest, MalformedFramesEndTheConversation) {
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    dde::wire::Request connect;
    connect.transaction = dde::DDE_CONNECT;
    connect.topic = "T";
    dde::wire::Request request = connect;
    request.transaction = dde::DDE_REQUESTDATA;
    request.item = "Count";
    std::vector<char> withNul = dde::wire::encodeRequest(connect);
    // Overwrites the last byte of an opening that has no item, which is the end of its one-letter
    // topic; the length of the frame stays right, so only the name is at fault.
    withNul.back() = '\0';
    std::vector<char> twoConnects = dde::wire::encodeRequest(connect);
    const std::vector<char> again = dde::wire::encodeRequest(connect);
    twoConnects.insert(twoConnects.end(), again.begin(), again.end());
    std::vector<char> badLengths = dde::wire::encodeRequest(request);
    badLengths[4 + 16] = 100; // the topic length no longer adds up

    const std::vector<std::pair<const char*, std::vector<char>>> cases = {
        {"absurd length", {'\xff', '\xff', '\xff', '\x7f', 0, 0, 0, 0}},
        {"too short", {4, 0, 0, 0, 1, 2, 3, 4}},
        {"request before connect", dde::wire::encodeRequest(request)},
        {"NUL in a name", withNul},
        {"second connect", twoConnects},
        {"lengths do not add up", badLengths},
    };
    const std::string path = socketFile();
    // Every case opens a new connection to the same service, so each later one also shows that the
    // listener outlived the frames before it.
    for (const auto& [name, bytes] : cases) {
        // Needs the posted calls running, because a connect frame that is in order goes to the
        // callback before the faulty one behind it matters.
        const bool hungUp = onClientThread([&] { return serverHangsUp(path, bytes); });
        EXPECT_TRUE(hungUp) << name;
    }
}

// The frames of a conversation's opening on topic and a request for item, as a client
// sends them before it reads anything.
std::vector<char> connectAndRequest(const std::string& topic, const std::string& item) {
    dde::wire::Request connect;
    connect.transaction = dde::DDE_CONNECT;
    connect.topic = topic;
    dde::wire::Request request = connect;
    request.transaction = dde::DDE_REQUESTDATA;
    request.sequence = 1;
    request.item = item;
    std::vector<char> bytes = dde::wire::encodeRequest(connect);
    const std::vector<char> second = dde::wire::encodeRequest(request);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

// A raw connection to path that sends bytes (maybe none) and then stays
// silent; -1 when the connection failed.
int silentConnection(const std::string& path, const std::vector<char>& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    if (!bytes.empty())
        (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
}

// True when the server closed fd (end of stream within ten seconds).
bool closedByServer(int fd) {
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[64];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    return n == 0;
}

TEST_F(ConversationTest, SilentClientsCannotLockOthersOut) {
    script_.handle = [](unsigned int handle, const std::string& topic, const std::string& item, int xType) {
        if (xType == dde::DDE_REQUESTDATA)
            writeText(handle, item, topic + ":" + item);
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // Connects only when conv is not connected yet, so calling it again for the same object proves
    // that the old conversation survived. Failures come back as text, which makes a mismatch show
    // the reason.
    auto served = [this](dde::ClientConversation& conv, const std::string& topic) {
        return onClientThread([&] {
            dde::ClientReply r;
            if (!conv.isConnected() && conv.connect(service_, topic, kWaitMs, folder_) != dde::DDE_NO_ERROR)
                return std::string("not connected");
            const int rc = conv.request("Count", dde::CF_TEXT, kWaitMs, r);
            return rc == dde::DDE_NO_ERROR ? r.text() : std::string(dde::statusText(rc));
        });
    };

    // One conversation that stays open and idle, as the plot assistant keeps its own.
    dde::ClientConversation kept;
    // Takes the first of the 64 places this test counts on.
    ASSERT_EQ(served(kept, "Kept"), "Kept:Count");

    // Every other place taken by connections that never finish a frame: some
    // send nothing, some half a connect frame.
    dde::wire::Request connect;
    connect.transaction = dde::DDE_CONNECT;
    connect.topic = "T";
    const std::vector<char> frame = dde::wire::encodeRequest(connect);
    const std::vector<char> half(frame.begin(), frame.begin() + 10);
    std::vector<int> silent;
    // Makes 63 connections, which with the kept one fill 64 places. Odd numbers send nothing and
    // even ones ten bytes of a frame, so both ways of not finishing a connect are present.
    for (int i = 1; i < 64; ++i)
        silent.push_back(silentConnection(socketFile(), i % 2 ? std::vector<char>{} : half));
    ASSERT_EQ(std::count(silent.begin(), silent.end(), -1), 0);

    // A client arriving now is served within its time-out, and the idle
    // conversation keeps its place while the silent ones lose theirs.
    dde::ClientConversation late;
    // Has to wait until the silent connections reach their two-second handshake limit, which still
    // leaves most of its ten seconds.
    EXPECT_EQ(served(late, "Late"), "Late:Count");
    EXPECT_EQ(served(kept, "Kept"), "Kept:Count");
    for (int fd : silent) {
        EXPECT_TRUE(closedByServer(fd));
        close(fd);
    }

    // Conversations that connect and then ask nothing take every place: with
    // no place free, the longest idle make room for a newcomer.
    std::vector<std::unique_ptr<dde::ClientConversation>> idle;
    // Starts at 2 because the kept and the late conversation hold two places; 62 more make 64.
    for (int i = 2; i < 64; ++i) {
        idle.push_back(std::make_unique<dde::ClientConversation>());
        ASSERT_EQ(onClientThread([&] { return idle.back()->connect(service_, "Idle", kWaitMs, folder_); }),
                  dde::DDE_NO_ERROR);
    }
    dde::ClientConversation newcomer;
    // A place comes free only after a conversation has been idle for kIdleTimeoutMs, five seconds,
    // which is why the newcomer's time-out has to be longer than that.
    EXPECT_EQ(served(newcomer, "New"), "New:Count");
}

TEST_F(ConversationTest, AFullListenQueueIsWaitedOutOnlyWithinTheTimeOut) {
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // Every place and the whole listen queue taken by connections that never send.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketFile().c_str());
    std::vector<int> silent;
    // Full when no connection gets in for a while: the listener takes no more.
    for (int refusedInARow = 0; refusedInARow < 20 && silent.size() < 200;) {
        // Non-blocking, so that connect fails at once when the queue is full instead of waiting
        // for room.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            silent.push_back(fd);
            refusedInARow = 0;
        } else {
            close(fd);
            ++refusedInARow;
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_GT(silent.size(), 64u);
    ASSERT_LT(silent.size(), 200u) << "the queue never filled";
    dde::ClientConversation conv;
    // 300 ms is far below the two seconds after which the silent connections start to lose their
    // places, so no room appears in time. The result must be a time-out, not a failed connection,
    // as the service does exist.
    EXPECT_EQ(onClientThread([&] { return conv.connect(service_, "T", 300, folder_); }),
              dde::DDE_ERR_TIMEOUT);
    for (int fd : silent)
        close(fd);
}

// A reply made piece by piece: size bytes of '0' + i % 10, then a NUL. size()
// may wait until it is released; it counts the bytes handed out.
class CountingSource : public dde::ReplySource {
public:
    // promised is the length size() reports; 0 stands for the true one, size plus the NUL. Another
    // value makes the source announce a wrong length, such as 5000 for the 101 bytes it really
    // has.
    explicit CountingSource(std::size_t size, std::size_t promised = 0)
        : size_(size), promised_(promised ? promised : size + 1) {}

    // Watching stop as well as released lets the service end the conversation even if the test
    // never releases the source.
    std::size_t size(const std::atomic<bool>& stop) override {
        while (!released.load() && !stop.load())
            std::this_thread::sleep_for(1ms);
        return promised_;
    }
    // made_ keeps the position between calls, so the pieces join whatever their capacity. For size
    // 12 and capacity 5 they are "01234", "56789" and "01" with the NUL, 13 bytes in all; after
    // that it returns 0.
    std::size_t next(char* buffer, std::size_t capacity) override {
        std::size_t n = 0;
        while (n < capacity && made_ < size_ + 1) {
            buffer[n++] = made_ < size_ ? static_cast<char>('0' + made_ % 10) : '\0';
            ++made_;
        }
        // A separate load and store is enough because one thread alone calls next(); the value is
        // atomic so that the test can read it meanwhile.
        given.store(given.load() + n);
        return n;
    }
    // The text without its NUL, built apart from next() so that a reply can be checked against it.
    static std::string expected(std::size_t size) {
        std::string text(size, '0');
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('0' + i % 10);
        return text;
    }

    std::atomic<bool> released{true};
    std::atomic<std::size_t> given{0};

private:
    // These need no protection: the service calls size() and then next() on a single thread.
    std::size_t size_;
    std::size_t promised_;
    std::size_t made_ = 0;
};

TEST_F(ConversationTest, SourcesAreMadeOffTheUiThreadAndJoinTheOtherWrites) {
    auto slow = std::make_shared<CountingSource>(3 * 1024 * 1024 + 5);
    // Held back before the source is handed over, so its size() cannot return until the test
    // allows it.
    slow->released = false;
    std::map<std::string, std::shared_ptr<CountingSource>> sources = {
        {"Slow", slow},
        {"Beyond the limit",
         std::make_shared<CountingSource>(10, std::size_t{dde::wire::kMaxReplyBytes} + 1)},
        {"Short", std::make_shared<CountingSource>(100, 5000)},
    };
    // Set on the user-interface thread and read by the second client, which must not ask before
    // the slow request has been served.
    std::atomic<bool> slowServed{false};
    script_.handle = [&](unsigned int handle, const std::string&, const std::string& item, int xType) {
        if (xType != dde::DDE_REQUESTDATA)
            return 1;
        if (item == "Slow")
            slowServed = true;
        if (item == "Joined") {
            // Mixes plain writes with a source: 5 bytes, then 13, then 5, which must arrive as 23
            // bytes in that order.
            writeText(handle, item, "head");
            EXPECT_EQ(dde::ServerDDEWriteSource(handle, item.c_str(), dde::CF_TEXT,
                                                std::make_shared<CountingSource>(12)),
                      dde::DDE_NO_ERROR);
            writeText(handle, item, "tail");
        } else if (sources.count(item)) {
            // A refused source is left unused, so the very same one can be handed over in the next
            // call.
            EXPECT_EQ(dde::ServerDDEWriteSource(handle, "Other", dde::CF_TEXT, sources[item]),
                      dde::DDE_ERR_BAD_ARGUMENT);
            EXPECT_EQ(dde::ServerDDEWriteSource(handle, item.c_str(), dde::CF_TEXT, sources[item]),
                      dde::DDE_NO_ERROR);
        } else {
            writeText(handle, item, "quick");
        }
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    EXPECT_EQ(dde::ServerDDEWriteSource(4711, "Count", dde::CF_TEXT, slow), dde::DDE_ERR_NO_CONVERSATION);

    // While the slow reply is still being measured, another conversation is
    // served; then the slow reply arrives whole.
    auto first = std::async(std::launch::async, [this] {
        dde::ClientConversation conv;
        dde::ClientReply r;
        conv.connect(service_, "T", kWaitMs, folder_);
        const int rc = conv.request("Slow", dde::CF_TEXT, kWaitMs, r);
        return rc == dde::DDE_NO_ERROR ? r.text() : std::string(dde::statusText(rc));
    });
    const std::string other = onClientThread([&] {
        while (!slowServed.load()) // the callback has handed the slow reply over
            std::this_thread::sleep_for(1ms);
        dde::ClientConversation conv;
        dde::ClientReply r;
        conv.connect(service_, "T", kWaitMs, folder_);
        conv.request("Other", dde::CF_TEXT, kWaitMs, r);
        // Released only after the other answer is in. Had size() been called on the user-interface
        // thread or the listener, that answer could not have come before the release, and the
        // request would have timed out.
        slow->released = true;
        return r.text();
    });
    EXPECT_EQ(other, "quick");
    EXPECT_EQ(onClientThread([&] { return first.get(); }), CountingSource::expected(3 * 1024 * 1024 + 5));

    struct Outcome {
        int tooLong, joined, afterwards, shortSource;
        std::string joinedText, afterwardsText;
    };
    const Outcome out = onClientThread([this] {
        Outcome o{};
        dde::ClientConversation conv;
        dde::ClientReply r;
        conv.connect(service_, "T", kWaitMs, folder_);
        // Refused as no reply; the conversation goes on.
        o.tooLong = conv.request("Beyond the limit", dde::CF_TEXT, kWaitMs, r);
        o.joined = conv.request("Joined", dde::CF_TEXT, kWaitMs, r);
        // Taken from the raw bytes because the joined reply has NULs in its middle.
        o.joinedText = std::string(r.data.begin(), r.data.end());
        o.afterwards = conv.request("Count", dde::CF_TEXT, kWaitMs, r);
        o.afterwardsText = r.text();
        // A source that gives less than it promised ends the conversation.
        o.shortSource = conv.request("Short", dde::CF_TEXT, kWaitMs, r);
        return o;
    });
    EXPECT_EQ(out.tooLong, dde::DDE_ERR_NO_REPLY);
    EXPECT_EQ(out.joined, dde::DDE_NO_ERROR);
    // The NULs are appended as single characters; inside a literal converted to a string, the
    // first one would end the text.
    EXPECT_EQ(out.joinedText,
              std::string("head") + '\0' + CountingSource::expected(12) + '\0' + "tail" + '\0');
    EXPECT_EQ(out.afterwards, dde::DDE_NO_ERROR);
    EXPECT_EQ(out.afterwardsText, "quick");
    // The length of 5000 was already promised when the source ran dry after 101 bytes, so the
    // reply could be neither completed nor withdrawn, and the client sees the connection end.
    EXPECT_EQ(out.shortSource, dde::DDE_ERR_DISCONNECTED);
}

TEST_F(ConversationTest, AClientThatDoesNotReadHoldsLittleAndIsLetGo) {
    constexpr std::size_t kHuge = 200u * 1024u * 1024u;
    auto huge = std::make_shared<CountingSource>(kHuge);
    // Observes the source without keeping it alive, so its expiry shows that the service has let
    // go of it.
    std::weak_ptr<CountingSource> watch = huge;
    script_.handle = [&huge](unsigned int handle, const std::string&, const std::string& item, int xType) {
        // Moving gives up the test's own reference and leaves the service as the owner. huge is
        // null afterwards, so a further request would write nothing.
        if (xType == dde::DDE_REQUESTDATA && huge)
            dde::ServerDDEWriteSource(handle, item.c_str(), dde::CF_TEXT, std::move(huge));
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    const std::vector<char> bytes = connectAndRequest("T", "Everything");
    const int fd = silentConnection(socketFile(), bytes);
    ASSERT_GE(fd, 0);

    // Serve the request, then let the service make what it will while nobody reads.
    std::size_t last = 0;
    // Waits until the count has stayed the same, above zero, for 50 rounds, which means the
    // service has stopped making data. The limit on rounds ends the wait if the count never
    // settles.
    for (int still = 0, round = 0; still < 50 && round < 3000; ++round) {
        thr::waitForPostedCalls(0.01);
        thr::runPostedCalls();
        // The reference taken here lasts for one round, so it does not keep the source alive past
        // the loop.
        const auto source = watch.lock();
        const std::size_t now = source ? source->given.load() : 0;
        still = now == last && now > 0 ? still + 1 : 0;
        last = now;
    }
    // The socket's buffers and a piece or two, never the whole reply.
    EXPECT_GT(last, 0u);
    EXPECT_LT(last, std::size_t{16} * 1024 * 1024);

    // Once the client is gone, the reply and its source go too.
    close(fd);
    // Waits about ten seconds at most, well under the 30 of kStallTimeoutMs, so it is the closed
    // connection and not the stall limit that frees the source. No posted calls need to run for
    // this.
    for (int i = 0; i < 1000 && !watch.expired(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(watch.expired());
}

// Replies that clients do not read are bounded together: beyond the budget a new large reply
// is refused as no reply, until a stalled client goes and its reply with it.
TEST_F(ConversationTest, StalledRepliesTogetherStayWithinTheBudget) {
    // Four times 255 MiB is 1020 MiB of the 1024 MiB budget, so about 4 MiB stay free.
    static constexpr std::size_t kStalled = 255u * 1024u * 1024u; // four of them nearly fill the budget
    // Larger than the 4 MiB left over, and above kLargeReplyBytes (1 MiB), below which a reply
    // would be served regardless of the budget.
    static constexpr std::size_t kLarge = 5u * 1024u * 1024u;
    script_.handle = [](unsigned int handle, const std::string&, const std::string& item, int xType) {
        if (xType == dde::DDE_REQUESTDATA)
            dde::ServerDDEWriteSource(
                handle, item.c_str(), dde::CF_TEXT,
                std::make_shared<CountingSource>(item == "Stalled" ? kStalled : kLarge));
        return 1;
    };
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    // The count is not tied to this service, so the test measures from what is held already
    // instead of assuming zero.
    const std::size_t before = dde::heldReplyBytes();
    const std::vector<char> bytes = connectAndRequest("T", "Stalled");
    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(silentConnection(socketFile(), bytes));
        ASSERT_GE(silent.back(), 0);
    }
    // Runs posted calls until done() holds or the rounds are used up, and returns its final
    // answer. The serving has to go on because the counted replies start in the callback.
    auto heldReaches = [&](auto done) {
        for (int round = 0; round < 3000 && !done(); ++round) {
            thr::waitForPostedCalls(0.01);
            thr::runPostedCalls();
        }
        return done();
    };
    // Each reply counts its NUL too, hence the added 1. Asking before all four are counted could
    // find enough room and be served.
    ASSERT_TRUE(heldReaches([&] { return dde::heldReplyBytes() >= before + 4 * (kStalled + 1); }));

    // Gives the size of the reply on success and the status otherwise, so one number serves both
    // checks. Each call opens a new conversation.
    auto ask = [this] {
        return onClientThread([this] {
            dde::ClientConversation conv;
            dde::ClientReply r;
            conv.connect(service_, "T", kWaitMs, folder_);
            const int rc = conv.request("Large", dde::CF_TEXT, kWaitMs, r);
            return rc == dde::DDE_NO_ERROR ? static_cast<int>(r.data.size()) : rc;
        });
    };
    EXPECT_EQ(ask(), dde::DDE_ERR_NO_REPLY) << "beyond the budget";
    EXPECT_LE(dde::heldReplyBytes(), dde::kStalledReplyBudget);

    close(silent.back());
    silent.pop_back();
    // The listener notices the closed connection some time later, so the test waits for the count
    // to fall before it asks again; about 259 MiB are free then, ample for 5 MiB.
    ASSERT_TRUE(heldReaches([&] { return dde::heldReplyBytes() < before + 4 * (kStalled + 1); }));
    EXPECT_EQ(ask(), static_cast<int>(kLarge + 1)) << "served once memory freed";
    for (int fd : silent)
        close(fd);
}

TEST_F(ConversationTest, UnregisterEndsOpenConversations) {
    ASSERT_EQ(registerScript(), dde::DDE_NO_ERROR);
    dde::ClientConversation conv;
    ASSERT_EQ(onClientThread([&] { return conv.connect(service_, "T", kWaitMs, folder_); }),
              dde::DDE_NO_ERROR);
    // The request runs on its own thread and not through onClientThread, because here the posted
    // call must remain in the queue.
    auto pending = std::async(std::launch::async, [&] {
        dde::ClientReply r;
        return conv.request("Count", dde::CF_TEXT, kWaitMs, r);
    });
    ASSERT_TRUE(thr::waitForPostedCalls(10.0)); // the request is with this thread now
    // Waiting did not run anything, so the request is queued but not yet served, and it must stay
    // out of this count for good.
    const std::size_t seenBefore = script_.seen.size();
    EXPECT_EQ(dde::unregisterServer(service_), dde::DDE_NO_ERROR);
    // Blocks without running posted calls, so the answer can come only from the closing of the
    // connection, not from the callback.
    EXPECT_EQ(pending.get(), dde::DDE_ERR_DISCONNECTED);
    // Runs the call that was queued before the service ended; it has to find its conversation gone
    // and leave the callback alone.
    while (thr::runPostedCalls() > 0) {
    }
    EXPECT_EQ(script_.seen.size(), seenBefore); // nothing is served once unregistered
    EXPECT_FALSE(conv.isConnected());
}

} // namespace
