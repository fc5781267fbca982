// Helpers of the data-file tests: a scratch folder, whole-file reads and writes, and
// builders of transient files in the data station's layouts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/testing.h"
#include "spectrum/spectrum_record.h"

namespace fixture {

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder : public os::testing::ScratchFolder {
public:
    ScratchFolder() : os::testing::ScratchFolder("qv-spectrum-test") {}
    // Number of entries directly inside.
    std::size_t entryCount() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path()))
            ++n;
        return n;
    }
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T> std::string bytesOf(const std::vector<T>& values) {
    std::string bytes(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A transient file: first line, header lines, marker line, then the binary block; every
// text line ends in eol.
inline std::string datFile(const std::string& firstLine, const std::vector<std::string>& lines,
                           const std::string& block,
                           const std::string& marker = "Data:", const std::string& eol = "\n") {
    std::string text = firstLine + eol;
    for (const std::string& line : lines)
        text += line + eol;
    return text + marker + eol + block;
}

// Samples that differ from point to point.
inline std::vector<float> rampSamples(std::size_t n, float scale = 1.0f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * (static_cast<float>(i % 97) - 48.5f);
    return v;
}

// A processed spectrum as the transform leaves it.
inline SpectrumRecord spectrum(int n) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.domain = kDomainFrequency;
    r.pointCount = n;
    r.bandwidth = 1000000.0;
    r.calA = 107374182.25;
    r.calB = -3379711463.5;
    r.trapVoltage = -1.5;
    r.secondOrderPhase = -125.5;
    r.firstOrderPhase = 0.00123;
    r.zeroOrderPhase = 0.75;
    r.zeroOrderDegrees = 43;
    r.truncations = 0;
    r.zerofills = 1;
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r.samples[static_cast<std::size_t>(i)] = 1.0f + static_cast<float>(i % 1000);
    return r;
}

// A version 4 transient to serve as the source of a frequency file (16 samples).
inline void writeSourceTransient(const std::string& path, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> lines = {
        "Data Collected on bench 3", "Project Code = QV", "Phase Parameters:", "Optimized Constant:0.25", "",
        "Data Parameters:",          "Data Points: 16"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    writeBytes(path, datFile("Trevalon Data File v4.00", lines, bytesOf(std::vector<float>(16, 1.0f)),
                             "Data:", "\r\n"));
}

// Storage of the blocks of an SED file ("Storage Type:").
enum class SedStorage { Float32, Int16, Float64 };

// One block of values in the storage type (int16 values are rounded).
inline std::string sedBlock(const std::vector<double>& values, SedStorage storage) {
    switch (storage) {
    case SedStorage::Float32:
        return bytesOf(std::vector<float>(values.begin(), values.end()));
    case SedStorage::Int16: {
        std::vector<std::int16_t> v;
        for (double x : values)
            v.push_back(static_cast<std::int16_t>(x < 0 ? x - 0.5 : x + 0.5));
        return bytesOf(v);
    }
    case SedStorage::Float64:
        break;
    }
    return bytesOf(values);
}

// An SED data file: two or three signals of one storage type, each behind its marker line.
struct SedFile {
    std::string firstLine = "Trevalon Data File v4.00"; // or "ORVEX Data File v3", ...
    std::string collectionMode = "SED";                 // "SED2" for three signals
    SedStorage storage = SedStorage::Float32;
    double voltageScale = 1.0;
    std::vector<std::vector<double>> signals; // all of one length
    std::vector<std::string> extraLines;      // further header lines
    // Marker line of the first block: "Data:" as the data station writes it, "SED:" for the
    // layout the Dual command reads.
    std::string firstMarker = "Data:";
    // Marker lines of the second and third block ("SED Data:" also holds "Data:", so the
    // same file serves the version 3, version 4 and Dual readers).
    std::string secondMarker = "SED Data:";
    std::string thirdMarker = "SED Data2:";

    std::string bytes() const {
        const std::size_t n = signals.empty() ? 0 : signals.front().size();
        const char* type = storage == SedStorage::Float32 ? "float"
                           : storage == SedStorage::Int16 ? "int"
                                                          : "double";
        std::vector<std::string> lines = {"Data Points: " + std::to_string(n),
                                          std::string("Storage Type: ") + type,
                                          "Collection Mode: " + collectionMode,
                                          "Voltage Scale: " + std::to_string(voltageScale),
                                          "bandwidth: 1000000",
                                          "Source Coeff0: 107374182.25",
                                          "Source Coeff1: -3379711463.5",
                                          "Trap Voltage: 1.5"};
        // Float64 blocks are the halves of a complex spectrum: a frequency-domain record.
        if (storage == SedStorage::Float64)
            lines.push_back("DOMAIN=1");
        lines.insert(lines.end(), extraLines.begin(), extraLines.end());
        std::string text =
            datFile(firstLine, lines, signals.empty() ? "" : sedBlock(signals[0], storage), firstMarker);
        const std::string markers[] = {secondMarker, thirdMarker};
        for (std::size_t i = 1; i < signals.size() && i < 3; ++i)
            text += "\n" + markers[i - 1] + "\n" + sedBlock(signals[i], storage);
        return text;
    }
};

// n values of signal number k (0, 1, 2): distinct per signal and per point, whole numbers
// so that every storage type holds them exactly.
inline std::vector<double> sedSignal(int k, std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 1000.0 * (k + 1) + static_cast<double>(i % 97) - 48.0;
    return v;
}

// A dual float32 SED file of n points per signal, as the data station writes it.
inline std::string dualFloat32SedFile(std::size_t n) {
    SedFile f;
    f.signals = {sedSignal(0, n), sedSignal(1, n)};
    return f.bytes();
}

} // namespace fixture
