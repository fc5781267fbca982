// qv-fft-plan N THREADS OUTPUT: measures FFTW's best in-place forward complex transform of N
// values on THREADS threads (FFTW_MEASURE without FFTW's time limit, whose cut-short plans no
// wisdom rebuilds) and writes the wisdom that rebuilds it to OUTPUT.
//
// Quorvane runs it in the background, at low priority, the first time it transforms a large
// length on one thread, then takes the plan from that wisdom: measuring a length of millions of
// points takes tens of seconds, and in a process of its own it holds no planner that Quorvane's
// interactive transforms wait for.
//
// Exit status: 0 written; 2 bad arguments; 3 no memory; 4 no plan; 5 the file not written;
// ended by SIGALRM after ten minutes of measuring.
#include "platform/os/atomic_file.h"

#include <fftw3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A whole number in [low, high] written in decimal digits alone; false otherwise.
bool readCount(const char* text, long low, long high, long& value) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv) {
    long n = 0;
    long threads = 0;
    if (argc != 4 || !readCount(argv[1], 1, 1L << 28, n) || !readCount(argv[2], 1, 256, threads) ||
        argv[3][0] == '\0') {
        std::fprintf(stderr, "usage: qv-fft-plan N THREADS OUTPUT\n");
        return 2;
    }
    // Measuring runs beside the program the user works in: it yields to it, and it ends after
    // ten minutes at most (SIGALRM), since a length of hundreds of millions of values could
    // otherwise keep a processor busy for an hour; Quorvane then measures in its own process
    // within seconds, as it does when this program is missing.
    (void)setpriority(PRIO_PROCESS, 0, 10);
    alarm(600);
    auto* data =
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(n)));
    if (data == nullptr)
        return 3;
    if (fftwf_init_threads() == 0) {
        fftwf_free(data);
        return 4;
    }
    fftwf_plan_with_nthreads(static_cast<int>(threads));
    fftwf_plan plan = fftwf_plan_dft_1d(static_cast<int>(n), data, data, FFTW_FORWARD, FFTW_MEASURE);
    if (plan == nullptr) {
        fftwf_free(data);
        return 4;
    }
    std::string wisdom;
    if (char* text = fftwf_export_wisdom_to_string()) {
        wisdom = text;
        fftwf_free(text);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
    fftwf_cleanup_threads();
    // Written as every file of the program is: whole or not at all, and never into what is no
    // regular file (a FIFO, a device, or a link to one).
    return !wisdom.empty() && os::writeFileAtomically(argv[3], wisdom) == 0 ? 0 : 5;
}
