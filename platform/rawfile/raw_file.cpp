/*
 * Keeps one process-wide factory of RAW readers behind a mutex, and serves scans from memory once
 * a test puts its own factory there. A scope object swaps in a factory whose readers share one map
 * of files, and puts the previous factory back when it is destroyed. Such a reader gives scan data
 * only after open and then setCurrentController have succeeded; close undoes both.
 */
#include "platform/rawfile/raw_file.h"

#include <mutex>

namespace rawfile {

namespace {

std::mutex gFactoryLock;
RawFileReaderFactory& factory() {
    static RawFileReaderFactory installed;
    return installed;
}

} // namespace

std::unique_ptr<RawFileReader> createRawFileReader() {
    // The factory is copied under the lock but called after its release, so a factory that itself
    // installs another one does not deadlock on the non-recursive mutex.
    RawFileReaderFactory current;
    {
        std::lock_guard lock(gFactoryLock);
        current = factory();
    }
    return current ? current() : nullptr;
}

RawFileReaderFactory setRawFileReaderFactory(RawFileReaderFactory replacement) {
    std::lock_guard lock(gFactoryLock);
    RawFileReaderFactory previous = std::move(factory());
    factory() = std::move(replacement);
    return previous;
}

// ---------------------------------------------------------------- the test double

bool MemoryRawFile::open(const std::string& path) {
    calls.push_back("open");
    const auto found = files_->find(path);
    open_ = found == files_->end() ? nullptr : &found->second;
    return open_ != nullptr;
}

bool MemoryRawFile::setCurrentController(int type, int number) {
    calls.push_back("controller");
    controller_ = open_ != nullptr && type == kMassSpectrometer && number == 1;
    return controller_;
}

bool MemoryRawFile::lastSpectrumNumber(int& last) {
    calls.push_back("last");
    if (!controller_)
        return false;
    last = static_cast<int>(open_->size());
    return true;
}

const MemoryScan* MemoryRawFile::scan(int number) const {
    // Scans count from 1: with 3 scans held, number 3 gives index 2, while 0 and 4 give null.
    if (!controller_ || number < 1 || static_cast<std::size_t>(number) > open_->size())
        return nullptr;
    return &(*open_)[static_cast<std::size_t>(number - 1)];
}

bool MemoryRawFile::massListFromScanNumber(int number, Matrix& massList) {
    calls.push_back("mass");
    const MemoryScan* found = scan(number);
    if (!found)
        return false;
    massList = found->massList;
    return true;
}

bool MemoryRawFile::noiseData(int number, Matrix& packets) {
    calls.push_back("noise");
    const MemoryScan* found = scan(number);
    if (!found)
        return false;
    packets = found->noise;
    return true;
}

void MemoryRawFile::close() {
    calls.push_back("close");
    open_ = nullptr;
    controller_ = false;
}

MemoryRawFileScope::MemoryRawFileScope(MemoryRawFile::Files files) : made_(std::make_shared<int>(0)) {
    // The factory shares ownership of the files and the counter, so readers it made stay usable
    // after the scope has gone.
    auto shared = std::make_shared<const MemoryRawFile::Files>(std::move(files));
    previous_ = setRawFileReaderFactory([shared, made = made_]() -> std::unique_ptr<RawFileReader> {
        ++*made;
        return std::make_unique<MemoryRawFile>(shared);
    });
}

MemoryRawFileScope::~MemoryRawFileScope() {
    setRawFileReaderFactory(std::move(previous_));
}

} // namespace rawfile
