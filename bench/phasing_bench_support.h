#pragma once
// What the phasing benchmarks share: an 8,388,608-point transient of 60 decaying ion signals
// inside a chirp's band, written once to a data-station file whose header carries the chirp
// script (80 kHz to 900 kHz at 150 Hz/us, 0.1 ms to detection at 1 MHz); records read from
// it; trace lines silenced; the process's peak resident size; and the program's window
// callbacks registered as the spectrum windows need them.
#include "program/program_handles.h"
#include "windows/spectrum_window.h"

#include "spectrum/spectrum_record.h"

#include "platform/signal/array.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

#include "panels/panel_resources.h"
#include "panels/plotting.h"

#include "platform/os/trace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace phasing_bench {

inline constexpr int kPoints = 8388608;
inline constexpr double kBandwidth = 1.0e6;

inline constexpr const char* kHeader = "ORVEX Data File v3\n"
                                       "Data Points: 8388608\n"
                                       "Storage Type: float\n"
                                       "bandwidth: 1000000\n"
                                       "time: 0.01\n"
                                       "quench:\n"
                                       "time: 0.5\n"
                                       "transfer:\n"
                                       "time: 0.00547\n"
                                       "excite:\n"
                                       "emode: chirp\n"
                                       "lowfreq: 80000\n"
                                       "highfreq: 900000\n"
                                       "sweeprate: 150\n"
                                       "amplitude: 120\n"
                                       "time: 0.0001\n"
                                       "delay:\n"
                                       "time: 4.194304\n"
                                       "detect:\n"
                                       "dbandwidth: 1000000\n"
                                       "Data:\n";

// 60 decaying ion signals inside the band plus a small offset, each tone by a rotating
// phasor so that the set-up stays short.
inline sig::FloatArray transient() {
    sig::FloatArray x = sig::FloatArray::zeros(kPoints);
    for (int line = 0; line < 60; ++line) {
        const double f = 90000.0 + line * 13417.0;
        const std::complex<double> step =
            std::polar(1.0 - 2.0e-7, 2.0 * std::numbers::pi * f / (2.0 * kBandwidth));
        std::complex<double> z = std::polar(100.0 + line, 0.7 * line);
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] += static_cast<float>(z.real());
            z *= step;
        }
    }
    for (std::size_t i = 0; i < kPoints; ++i)
        x[i] += 3.0f;
    return x;
}

// The data file (removed at exit) and records of its transient.
struct Fixture {
    std::string path;
    sig::FloatArray samples;

    Fixture() {
        path = (std::filesystem::temp_directory_path() /
                ("qv_phasing_bench_" + std::to_string(getpid()) + ".dat"))
                   .string();
        samples = transient();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << kHeader;
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    SpectrumRecord record() const {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.pointCount = kPoints;
        r.domain = kDomainTransient;
        r.bandwidth = kBandwidth;
        r.parentSlot = -1;
        r.path = path;
        r.samples = samples.clone();
        return r;
    }
};

inline const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// The trace lines of the phasing go to /dev/null while it lives; the results still print.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1;
    os::TraceSilence silence_; // the engines' trace lines, which go to standard error
};

inline double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void stubMenu(int, int, void*, int) {}

// The spectrum windows' callbacks, those that registerMore adds, stand-ins for the window-menu
// callbacks of subsystems that these benchmarks do not load, the exact-zoom panel and the
// right-click menu. Once.
inline void setUpWindows(void (*registerMore)() = nullptr) {
    static bool done = false;
    if (done)
        return;
    done = true;
    thr::markUiThread();
    panels::registerPanelResources();
    registerSpectrumWindowCallbacks();
    if (registerMore)
        registerMore();
    for (const char* name : {"SplitComplexData", "PlotSpectrumZdetCallback", "PlotSpectrumDeconvCallback",
                             "PlotSpectrumDeconOptionCallback", "SpectrumCallback",
                             "PlotSpectrumAnalysisCallback", "PlotSpectrumSaveCallback"})
        if (!ui::findMenuCallback(name))
            ui::registerMenuCallback(name, stubMenu);
    gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    gFloatMenuBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
}

} // namespace phasing_bench
