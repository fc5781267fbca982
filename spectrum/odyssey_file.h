#pragma once
// Odyssey data files: one big-endian binary file holding a 64-byte header of section
// lengths, the instrument control script, a second section, the transient as float32
// samples, a table of 16-byte parameter entries, their names and their data blocks.
// readOdysseyData reads one (unpacking a ".Z" container first) into a record; every
// length, offset and name read from the file is checked against the file's size before
// anything is allocated or read. Messages go to the caller's sink.
#include <cstdint>
#include <cstdio>
#include <string>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

inline constexpr const char* kOdysseyErrorTitle = "Open Odyssey File Error";
inline constexpr const char* kNotOdysseyText = "This is NOT an Odyssey Data File";
inline constexpr const char* kOdysseyNotFoundTitle = "Error";
inline constexpr const char* kOdysseyNotFoundText = "Can not find the file!";
// (A file that is there but cannot be opened, or is no regular file, is named with its cause
// instead: os::openRefusalText.)
// The text that must stand in the line at offset 52 (exact case).
inline constexpr const char* kOdysseySignature = "Odyssey instrument control script";

// Size of the header and of one parameter entry.
inline constexpr std::int64_t kOdysseyHeaderSize = 64;
inline constexpr std::int64_t kOdysseyEntrySize = 16;
// Longest parameter name and signature line the reader takes.
inline constexpr std::uint32_t kOdysseyMaxNameLength = 256;
inline constexpr std::size_t kOdysseySignatureBuffer = 512;

// Type codes of the parameter entries.
inline constexpr int kOdysseyInt32 = 4;
inline constexpr int kOdysseyFloat32 = 6;
inline constexpr int kOdysseyFloat64 = 7;
inline constexpr int kOdysseyDataBlock = 71;

// Where the parts of an Odyssey file lie, as its header gives them (checked against the
// file's size by locateOdysseySections).
struct OdysseyLayout {
    std::uint32_t scriptLength = 0;   // L1
    std::uint32_t section2Length = 0; // L2
    std::uint32_t dataLength = 0;     // L3, bytes of the transient
    std::uint32_t entriesLength = 0;  // L4
    std::uint32_t namesLength = 0;    // L5
    std::uint32_t paramCount = 0;
    std::uint32_t nameLength = 0; // bytes read as the name of every parameter

    std::int64_t dataOffset() const {
        return kOdysseyHeaderSize + scriptLength + std::int64_t{section2Length};
    }
    std::int64_t entriesOffset() const { return dataOffset() + dataLength; }
    std::int64_t namesOffset() const { return entriesOffset() + entriesLength; }
    std::int64_t blocksOffset() const { return namesOffset() + namesLength; }
};

// One parameter entry with its name, as walked by forEachOdysseyEntry.
struct OdysseyEntry {
    int typeCode = 0;
    std::int64_t entryOffset = 0;  // of the entry in the file
    std::string name;              // up to the first NUL of its nameLength bytes
    std::int32_t intValue = 0;     // type 4
    float floatValue = 0.0f;       // type 6
    double doubleValue = 0.0;      // type 7
    std::uint32_t blockOffset = 0; // type 71, within the data-block area
};

// Reads the file at path into the record: resets it to the acquisition defaults, then
// sets pointCount, samples and the parameters the file gives. The caller sets fileType.
// A ".Z" container (while the settings' zipEnabled is set) is unpacked into a temporary
// copy first, with minizip and then with the settings' external archiver; the copy goes
// on every path. 0 on success, -1 after a message.
int readOdysseyData(const std::string& path, SpectrumRecord& record, const ReaderSettings& settings,
                    ReportSink& sink);

// Swaps the two 4-byte halves of the 8 bytes at value in place and returns them as a double.
double Flip_double(void* value);
// Writes the 8 bytes at source with their two 4-byte halves swapped to destination.
void Unflip_double(const void* source, void* destination);
// Reverses the byte order of each 32-bit word in place: the first word always, the others
// while count allows.
void Flip_float(std::uint32_t* words, int count);

// Lower-level steps, shared with the calibration change of Odyssey files.
namespace odyssey {

// Reads the header of the open file and checks that the sections, the entry table, the
// name length and the signature line fit the file of fileSize bytes. False when they do not.
bool readLayout(std::FILE* file, std::int64_t fileSize, OdysseyLayout& layout);

// Reads every parameter entry with its name and value and hands it to visit; checks each
// name and data block against the file. False when one lies past the end or a read fails.
template <typename Visit>
bool forEachEntry(std::FILE* file, std::int64_t fileSize, const OdysseyLayout& layout, Visit visit);
bool readEntry(std::FILE* file, std::int64_t fileSize, const OdysseyLayout& layout, std::uint32_t index,
               OdysseyEntry& entry);

template <typename Visit>
bool forEachEntry(std::FILE* file, std::int64_t fileSize, const OdysseyLayout& layout, Visit visit) {
    for (std::uint32_t i = 0; i < layout.paramCount; ++i) {
        OdysseyEntry entry;
        if (!readEntry(file, fileSize, layout, i, entry))
            return false;
        if (!visit(entry))
            return false;
    }
    return true;
}

// The file position of the five float64 values of a "Calib_Coefficient_Table" block.
inline std::int64_t calibrationBlockOffset(const OdysseyLayout& layout, const OdysseyEntry& entry) {
    return layout.blocksOffset() + entry.blockOffset;
}
inline constexpr std::int64_t kCalibrationBlockSize = 5 * 8;

} // namespace odyssey
