// Seventy programs ask a conversation service for a screen trace whose "Y Data" reply is about
// 150 MB of text, and then never read. The service runs in this process with a reply callback
// that answers as the program's service answers a long "Y Data" request: it hands over a source
// that shares the trace (16.7 million samples) and makes the text, each value in fixed-point form
// with six decimals and a blank, first to measure the reply's length and then piece by piece.
// This thread plays the user-interface thread and runs the posted calls, while a ticker posts a
// trivial call every 10 ms and records how long each waited to run. Counters:
//   peak_MB        the process's peak resident memory (VmHWM, or a later VmRSS above it)
//   stall_RSS_MB   the largest resident memory (VmRSS) seen while the clients stall
//   base_RSS_MB    resident memory with the trace in memory, before any client came
//   data_MB        the trace itself
//   bound_MB       kStalledReplyBudget
//   held_MB        the largest heldReplyBytes() seen
//   answered / refused / waiting   clients whose reply began, that got no reply, that still wait
//   ui_max_ms / ui_median_ms       how long the posted calls waited for the user-interface thread
//   ui_max_at_s    when the longest wait ended, in s from the first client
//   settled_s      when every place had its outcome (each reply's length is measured first, so
//                  64 replies of 150 MB of text take a while to be answered or refused)
// The run ends inside the stall time-out: 7 s after every conversation the service takes at once
// has its outcome (long enough for the clients queued behind them to be taken and answered once
// refused conversations sit idle for kIdleTimeoutMs), or after 28 s at the latest.
#include "platform/dde/dde_codes.h"
#include "platform/dde/server.h"
#include "platform/dde/value_text.h"
#include "platform/dde/wire_format.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClients = 70;
// Conversations the service takes at once; the other clients wait in its listen queue.
constexpr int kPlaces = 64;
// Each value goes out as "1.500000 " (nine bytes): this many make a reply of 150,000,001 bytes.
constexpr std::size_t kPoints = 150'000'000 / 9;
constexpr auto kTick = 10ms;
constexpr auto kStallAfterOutcomes = 7s;
constexpr auto kLongest = 28s; // inside kStallTimeoutMs of the first reply

// A kilobyte figure of /proc/self/status ("VmRSS", "VmHWM") in MB.
double statusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    }
    return 0.0;
}

double mb(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A client that opens a conversation on "Screen_View", asks for "Y Data" and never reads.
int silentClient(const std::string& path, const std::vector<char>& frames) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        send(fd, frames.data(), frames.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frames.size())) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

constexpr const char* kService = "Stall Bench";

using Trace = std::shared_ptr<const std::vector<float>>;

// The trace as the "Y Data" reply sends it: "%f " per value and a NUL, its length measured
// first, then made piece by piece on the service's thread.
class TraceText : public dde::ValueTextSource {
public:
    explicit TraceText(Trace trace) : dde::ValueTextSource(trace->size()), trace_(std::move(trace)) {}

protected:
    void values(std::size_t first, std::size_t n, double* out) override {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<double>((*trace_)[first + i]);
    }

private:
    Trace trace_;
};

Trace gTrace;

// Accepts every conversation and answers "Y Data" with the trace.
int traceCallback(unsigned int handle, const char*, const char* item, int xType, int, int, void*, void*) {
    if (xType == dde::DDE_REQUESTDATA && std::strcmp(item, "Y Data") == 0)
        dde::ServerDDEWriteSource(handle, item, dde::CF_TEXT, std::make_shared<TraceText>(gTrace));
    return 1;
}

enum class Outcome { Waiting, Answered, Refused };

// What reached fd so far, looked at without taking it: the accepted connect, then the head of
// the reply to the request.
Outcome outcomeOf(int fd) {
    unsigned char head[32];
    const ssize_t n = recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (n < static_cast<ssize_t>(sizeof head))
        return Outcome::Waiting;
    std::uint32_t status = 0;
    std::memcpy(&status, head + 24, sizeof status); // little-endian, like the machine
    return status == dde::wire::kStatusAnswered ? Outcome::Answered : Outcome::Refused;
}

void BM_SeventyStalledYDataClients(benchmark::State& state) {
    thr::markUiThread();
    const std::string folder = os::testing::makeScratchFolder("qv-dde-stall");
    gTrace = std::make_shared<const std::vector<float>>(kPoints, 1.5f);
    const std::size_t dataBytes = kPoints * sizeof(float);
    if (folder.empty() ||
        dde::registerServer(kService, traceCallback, nullptr, folder) != dde::DDE_NO_ERROR) {
        state.SkipWithError("the service could not be registered");
        return;
    }
    const double baseRss = statusMb("VmRSS");

    dde::wire::Request connect;
    connect.transaction = dde::DDE_CONNECT;
    connect.topic = "Screen_View";
    dde::wire::Request request = connect;
    request.transaction = dde::DDE_REQUESTDATA;
    request.sequence = 1;
    request.format = dde::CF_TEXT;
    request.item = "Y Data";
    std::vector<char> frames = dde::wire::encodeRequest(connect);
    const std::vector<char> ask = dde::wire::encodeRequest(request);
    frames.insert(frames.end(), ask.begin(), ask.end());
    const std::string path = folder + "/" + kService + ".dde";

    for (auto _ : state) {
        std::vector<int> clients(kClients, -1);
        std::atomic<int> opened{0};
        // The clients connect from their own thread: beyond the places the service takes at
        // once, a connect waits in the listen queue.
        std::thread connecting([&] {
            for (int i = 0; i < kClients; ++i) {
                clients[static_cast<std::size_t>(i)] = silentClient(path, frames);
                opened.store(i + 1);
            }
        });

        std::mutex waitsMutex;
        std::vector<double> waits; // ms, filled on this thread
        double worstAt = 0.0;      // s into the run when the longest wait ended
        const Clock::time_point start = Clock::now();
        std::atomic<bool> ticking{true};
        std::thread ticker([&] {
            while (ticking.load()) {
                const Clock::time_point posted = Clock::now();
                thr::postToUiThread([posted, &waits, &waitsMutex, &worstAt, &start] {
                    const Clock::time_point ran = Clock::now();
                    const double ms = std::chrono::duration<double, std::milli>(ran - posted).count();
                    std::lock_guard lock(waitsMutex);
                    if (waits.empty() || ms > *std::max_element(waits.begin(), waits.end()))
                        worstAt = std::chrono::duration<double>(ran - start).count();
                    waits.push_back(ms);
                });
                std::this_thread::sleep_for(kTick);
            }
        });

        std::optional<Clock::time_point> settled; // when every place had its outcome
        Clock::time_point lastLook = start;
        bool connected = false;
        double stallRss = 0.0;
        std::size_t held = 0;
        int answered = 0, refused = 0, waiting = kClients;
        auto look = [&] {
            answered = refused = 0;
            for (int fd : clients) {
                const Outcome o = fd >= 0 ? outcomeOf(fd) : Outcome::Waiting;
                answered += o == Outcome::Answered;
                refused += o == Outcome::Refused;
            }
            waiting = kClients - answered - refused;
        };
        while (Clock::now() - start < kLongest &&
               (!settled || Clock::now() - *settled < kStallAfterOutcomes)) {
            thr::waitForPostedCalls(0.005);
            thr::runPostedCalls();
            if (!connected && opened.load() == kClients) {
                connecting.join();
                connected = true;
            }
            if (Clock::now() - lastLook >= 50ms) {
                lastLook = Clock::now();
                stallRss = std::max(stallRss, statusMb("VmRSS"));
                held = std::max(held, dde::heldReplyBytes());
                if (connected) {
                    look();
                    if (!settled && answered + refused >= kPlaces)
                        settled = Clock::now();
                }
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ticking = false;
        ticker.join();
        if (!connected)
            connecting.join();
        look();
        stallRss = std::max(stallRss, statusMb("VmRSS"));
        held = std::max(held, dde::heldReplyBytes());
        // The kernel brings VmHWM up to date lazily: a later VmRSS sample may lie above it.
        const double peak = std::max(statusMb("VmHWM"), stallRss);
        for (int fd : clients)
            if (fd >= 0)
                close(fd);
        while (thr::runPostedCalls() > 0) {
        }
        state.SetIterationTime(seconds);

        std::vector<double> w;
        {
            std::lock_guard lock(waitsMutex);
            w = waits;
        }
        std::sort(w.begin(), w.end());
        state.counters["peak_MB"] = peak;
        state.counters["stall_RSS_MB"] = stallRss;
        state.counters["base_RSS_MB"] = baseRss;
        state.counters["data_MB"] = mb(dataBytes);
        state.counters["bound_MB"] = mb(dde::kStalledReplyBudget);
        state.counters["held_MB"] = mb(held);
        state.counters["answered"] = answered;
        state.counters["refused"] = refused;
        state.counters["waiting"] = waiting;
        state.counters["ui_max_ms"] = w.empty() ? 0.0 : w.back();
        state.counters["ui_median_ms"] = w.empty() ? 0.0 : w[w.size() / 2];
        state.counters["ui_max_at_s"] = worstAt;
        state.counters["settled_s"] =
            settled ? std::chrono::duration<double>(*settled - start).count() : seconds;
        state.counters["ui_calls"] = static_cast<double>(w.size());
    }
    dde::unregisterServer(kService);
    while (thr::runPostedCalls() > 0) {
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    gTrace.reset();
}
BENCHMARK(BM_SeventyStalledYDataClients)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
