// A stand-in for Quorvane's "VURO Analysis" service: it serves a synthetic
// spectrum on the topic "Screen_View" the way Quorvane serves the trace of
// its current window (x largest first, one value and one blank each), so the
// plot assistant can be run and looked at without Quorvane.
//
// Usage: graphyte_trace_server [seconds]   (default 600; ends early on
// SIGINT or SIGTERM). The socket goes to the user's runtime folder.
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dde/dde_codes.h"
#include "platform/dde/server.h"
#include "platform/os/c_locale.h"
#include "platform/threads/ui_queue.h"

namespace {

std::atomic<bool> gStop{false};

void onSignal(int) {
    gStop = true;
}

struct Trace {
    std::vector<double> x;
    std::vector<float> y;
};

// m/z 1200 down to 400, three isotope clusters on a small baseline, drawn
// as a window reduces long ranges: a minimum and a maximum per column, the
// two sharing their x.
Trace makeTrace() {
    Trace t;
    const int columns = 700;
    const double hi = 1200.0;
    const double lo = 400.0;
    auto signal = [](double mz) {
        double v = 2.0e4 + 1.5e3 * std::sin(mz / 7.0);
        const double centres[] = {524.26, 785.84, 1047.41};
        const double heights[] = {3.1e6, 1.8e6, 9.0e5};
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 5; ++k) {
                const double centre = centres[c] + k * 1.00335;
                const double h = heights[c] * std::pow(0.62, k) * (k == 1 ? 1.4 : 1.0);
                v += h * std::exp(-0.5 * std::pow((mz - centre) / 0.35, 2.0));
            }
        }
        return v;
    };
    for (int i = 0; i < columns; ++i) {
        const double mz = hi - (hi - lo) * i / (columns - 1);
        const double step = (hi - lo) / (columns - 1);
        double mn = signal(mz);
        double mx = mn;
        for (int k = 1; k < 8; ++k) {
            const double v = signal(mz - step * k / 8.0);
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
        t.x.push_back(mz);
        t.y.push_back(static_cast<float>(mn));
        t.x.push_back(mz);
        t.y.push_back(static_cast<float>(mx));
    }
    return t;
}

int reply(unsigned int handle, const char* item, const std::string& text) {
    return dde::ServerDDEWrite(handle, item, dde::CF_TEXT, text.c_str(), static_cast<int>(text.size() + 1),
                               0);
}

int serve(unsigned int handle, const char* topic, const char* item, int xType, int, int, void*, void* data) {
    if (xType != dde::DDE_REQUESTDATA || std::strcmp(topic, "Screen_View") != 0)
        return 1;
    const Trace& t = *static_cast<const Trace*>(data);
    std::string text;
    if (std::strcmp(item, "Count") == 0) {
        text = os::formatC("%i ", static_cast<int>(t.x.size()));
    } else if (std::strcmp(item, "X Data") == 0) {
        for (double v : t.x)
            text += os::formatC("%f ", static_cast<double>(static_cast<float>(v)));
    } else if (std::strcmp(item, "Y Data") == 0) {
        for (float v : t.y)
            text += os::formatC("%f ", static_cast<double>(v));
    } else {
        return 1;
    }
    reply(handle, item, text);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    thr::markUiThread();
    Trace trace = makeTrace();
    const int status = dde::registerServer("VURO Analysis", serve, &trace);
    if (status != dde::DDE_NO_ERROR) {
        std::fprintf(stderr, "trace server: cannot register: %s\n", dde::statusText(status));
        return 1;
    }
    std::printf("trace server: serving %zu points\n", trace.x.size());
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!gStop && std::chrono::steady_clock::now() < end) {
        thr::waitForPostedCalls(0.1);
        thr::runPostedCalls();
    }
    dde::unregisterServer("VURO Analysis");
    return 0;
}
