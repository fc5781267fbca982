#pragma once
// Reader of vendor RAW files (Thermo): the calls the program makes on a RAW file, as an
// interface. The shipped build has no vendor reader on Linux, so createRawFileReader()
// gives none unless a factory was installed (tests install one that serves scans from
// memory, MemoryRawFile below).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rawfile {

// A two-dimensional array of doubles as the reader hands it out: rows × columns values,
// row after row.
struct Matrix {
    int rows = 0;
    int columns = 0;
    std::vector<double> values;

    double at(int row, int column) const {
        return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column)];
    }
    // True when the array has the given number of rows and its values fill them.
    bool hasShape(int expectedRows) const {
        return rows == expectedRows && columns >= 0 &&
               values.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    }
};

// Controller type of the mass spectrometer.
inline constexpr int kMassSpectrometer = 0;

class RawFileReader {
public:
    virtual ~RawFileReader() = default;
    // Opens the file. False when it cannot be read.
    virtual bool open(const std::string& path) = 0;
    // Chooses the controller (type, number from 1). False when there is none such.
    virtual bool setCurrentController(int type, int number) = 0;
    // The number of the last scan (scans are numbered from 1). False on failure.
    virtual bool lastSpectrumNumber(int& last) = 0;
    // The mass list of a scan: 2 rows (m/z ascending, intensity) × n points. False on failure.
    virtual bool massListFromScanNumber(int scan, Matrix& massList) = 0;
    // The noise packets of a scan: 3 rows (m/z ascending, noise, baseline) × P. False on failure.
    virtual bool noiseData(int scan, Matrix& packets) = 0;
    virtual void close() = 0;
};

// A reader for one call sequence; null when this build has no RAW reader.
std::unique_ptr<RawFileReader> createRawFileReader();

// Installs the factory that createRawFileReader uses (an empty one restores the default:
// no reader). Returns the previous factory.
using RawFileReaderFactory = std::function<std::unique_ptr<RawFileReader>()>;
RawFileReaderFactory setRawFileReaderFactory(RawFileReaderFactory factory);

// The test double: RAW files held in memory, by path.
struct MemoryScan {
    Matrix massList; // 2 × n
    Matrix noise;    // 3 × P
};

class MemoryRawFile : public RawFileReader {
public:
    using Files = std::map<std::string, std::vector<MemoryScan>>;
    explicit MemoryRawFile(std::shared_ptr<const Files> files) : files_(std::move(files)) {}

    bool open(const std::string& path) override;
    bool setCurrentController(int type, int number) override;
    bool lastSpectrumNumber(int& last) override;
    bool massListFromScanNumber(int scan, Matrix& massList) override;
    bool noiseData(int scan, Matrix& packets) override;
    void close() override;

    // What the calls were, in order ("open", "controller", "last", "noise", "mass", "close").
    std::vector<std::string> calls;

private:
    const MemoryScan* scan(int number) const;
    std::shared_ptr<const Files> files_;
    const std::vector<MemoryScan>* open_ = nullptr;
    bool controller_ = false;
};

// Installs a factory of MemoryRawFile readers over files for the lifetime of the object.
class MemoryRawFileScope {
public:
    explicit MemoryRawFileScope(MemoryRawFile::Files files);
    ~MemoryRawFileScope();
    MemoryRawFileScope(const MemoryRawFileScope&) = delete;
    MemoryRawFileScope& operator=(const MemoryRawFileScope&) = delete;
    // Readers made so far; each records its calls.
    int readersMade() const { return *made_; }

private:
    RawFileReaderFactory previous_;
    std::shared_ptr<int> made_;
};

} // namespace rawfile
