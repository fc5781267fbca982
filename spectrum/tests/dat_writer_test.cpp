// Copies of transients as DAT files: the header rewrites of each version writer, the copies
// read back through the transient reader, and the sources and outputs that are refused.
#include "spectrum/dat_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/zip_container.h"

namespace {

namespace fs = std::filesystem;
using fixture::bytesOf;
using fixture::datFile;
using fixture::readBytes;
using fixture::writeBytes;

// GoogleTest builds a new fixture object for each test, so every test starts with its own scratch
// folder and default settings. A test that changes the settings, as the container test does,
// cannot influence another one.
class DatWriter : public ::testing::Test {
protected:
    // The reader settings of the reads and writes; the extras of the last read().
    ReaderSettings settings;
    // Overwritten by each read(). A test that reads its source through a separate DataFileExtras
    // can therefore check here what the copy alone declared.
    DataFileExtras lastExtras;

    // Reads path through the transient reader; the read must succeed without a message.
    SpectrumRecord read(const std::string& path) {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        // The sink collects what the reader reports instead of showing it. The messages are
        // checked apart from the return code, because a read can return 0 and still have reported
        // something. EXPECT and ADD_FAILURE are used because the ASSERT macros need a function
        // that returns void.
        RecordingSink sink;
        EXPECT_EQ(readOrvexData(path, r, settings, lastExtras, sink), 0) << path;
        for (const auto& m : sink.messages)
            ADD_FAILURE() << m.title << ": " << m.text;
        return r;
    }

    // The header of a written copy: everything up to and including the marker line.
    static std::string headerOf(const std::string& bytes) {
        // Finds the first match, which is the header's own marker because the samples come after
        // it. Lines such as "Data Points:" do not match, since the colon must follow "Data"
        // directly. The 7 added below is the length of the marker with its CR and LF. Without a
        // marker the whole content is returned, so a failed comparison shows it.
        const std::size_t pos = bytes.find("Data:\r\n");
        return pos == std::string::npos ? bytes : bytes.substr(0, pos + 7);
    }

    // Takes pointCount values, so the record's array must hold at least that many. As vectors, two
    // records compare unequal when either their lengths or any sample differ, with no tolerance.
    static std::vector<float> samplesOf(const SpectrumRecord& r) {
        return std::vector<float>(r.samples.data(), r.samples.data() + r.pointCount);
    }

    fixture::ScratchFolder folder;
};

// The same n gives the same samples again, so the tests call it once to build a source and once
// more for the expected values.
std::vector<float> ramp(std::size_t n) {
    return fixture::rampSamples(n, 0.25f);
}

// A version 4 transient co-added from 8 scans keeps every header line but its detection
// time, writes "expcount: 8" and reads back equal.
TEST_F(DatWriter, Version4CopyOfACoAddedTransient) {
    const std::string source = folder / "run.dat";
    writeBytes(source, datFile("ORVEX Data File v4.0",
                               {"Data Collected on bench 3", "Project Code = QV", "expcount: 1", "",
                                "Data Detected at (seconds): 12.5", "Data Parameters:", "Data Points: 16",
                                "Storage Type: float", "Bandwidth: 500000"},
                               bytesOf(ramp(16)), "Data:", "\r\n"));
    SpectrumRecord r = read(source);
    // Only the record is changed; the source on disk still says 1. An 8 in the copy can thus come
    // only from the record, while the other header lines come from the file named by the record's
    // path.
    r.expcount = 8;

    const std::string output = folder / "copy.dat";
    const FileWriteResult result = saveTransientAsDat(r, output, kSaveDatWithMarker, settings);
    ASSERT_TRUE(result.ok()) << result.text;
    const std::string bytes = readBytes(output);
    // Besides the count and the missing detection time, the first line is replaced by the version
    // 4 form and the empty line of the source is gone.
    EXPECT_EQ(headerOf(bytes), "Trevalon Data File v4.00\r\n"
                               "Data Collected on bench 3\r\n"
                               "Project Code = QV\r\n"
                               "expcount: 8\r\n"
                               "Data Parameters:\r\n"
                               "Data Points: 16\r\n"
                               "Storage Type: float\r\n"
                               "Bandwidth: 500000\r\n"
                               "Data:\r\n");
    // Nothing may stand between the marker and the samples or after them: 16 floats of 4 bytes add
    // exactly 64 bytes to the header.
    EXPECT_EQ(bytes.size(), headerOf(bytes).size() + 16 * sizeof(float));

    const SpectrumRecord back = read(output);
    EXPECT_EQ(back.expcount, 8);
    EXPECT_EQ(back.bandwidth, 500000.0);
    EXPECT_EQ(samplesOf(back), ramp(16));
}

// A single scan keeps its detection time.
TEST_F(DatWriter, OneScanKeepsItsDetectionTime) {
    const std::string source = folder / "one.dat";
    writeBytes(source, datFile("Trevalon Data File v4.00",
                               {"expcount: 1", "Data Detected at (seconds): 12.5", "Data Points: 4"},
                               bytesOf(ramp(4)), "Data:", "\r\n"));
    SpectrumRecord r = read(source);
    // Guards the premise of the test: with another count the detection time would be dropped, as
    // in the co-added case, and the check below would fail for the wrong reason.
    ASSERT_EQ(r.expcount, 1);
    ASSERT_TRUE(saveTransientAsDat(r, folder / "copy.dat", kSaveDatNew, settings).ok());
    // The line breaks on both sides make this match a complete line, not a part of a longer one.
    EXPECT_NE(readBytes(folder / "copy.dat").find("\r\nData Detected at (seconds): 12.5\r\n"),
              std::string::npos);
}

// A version 3 copy keeps its first line and empty lines, writes "expcount:%i" and adds the
// storage mode after "Data Parameters:".
TEST_F(DatWriter, Version3CopyKeepsItsFirstLine) {
    const std::string source = folder / "v3.dat";
    writeBytes(source,
               datFile("ORVEX Data File v3.0",
                       {"expcount: 1", "", "", "Data Parameters:", "Data Points: 8", "Storage Type: float"},
                       bytesOf(ramp(8)), "Data:", "\n"));
    SpectrumRecord r = read(source);
    r.expcount = 3;
    // The source has no storage mode line, so the one expected in the copy must be inserted from
    // this field.
    r.dataStorageMode = 2;
    ASSERT_TRUE(saveTransientAsDat(r, folder / "copy.dat", kSaveDatWithMarker, settings).ok());
    // The source lines end in a bare LF, yet each line of the copy ends in CR LF. The count is
    // written without the space that version 4 puts after the colon, and the read below shows that
    // the reader accepts this form too.
    EXPECT_EQ(headerOf(readBytes(folder / "copy.dat")), "ORVEX Data File v3.0\r\n"
                                                        "expcount:3\r\n"
                                                        "\r\n\r\n"
                                                        "Data Parameters:\r\n"
                                                        "Data Storage Mode: 2\r\n"
                                                        "Data Points: 8\r\n"
                                                        "Storage Type: float\r\n"
                                                        "Data:\r\n");
    const SpectrumRecord back = read(folder / "copy.dat");
    EXPECT_EQ(back.expcount, 3);
    EXPECT_EQ(back.dataStorageMode, 2);
    EXPECT_EQ(samplesOf(back), ramp(8));
}

// Sources whose copies must read back with the record's values: int16 samples (scaled at
// the read), a source without "Storage Type:" (whose reader takes int16), a truncated
// transient, and one signal of a two-signal file (whose copy must not declare a set).
TEST_F(DatWriter, CopiesReadBackWithTheRecordsSamples) {
    std::vector<std::int16_t> raw(16);
    // Runs from -700 at i = 0 through 0 at i = 7 to 800 at i = 15, so both signs occur and
    // everything fits an int16.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::int16_t>(100 * static_cast<int>(i) - 700);
    struct Case {
        const char* name;
        std::string file;
        int truncateTo; // 0: keep the point count
    };
    const Case cases[] = {
        {"int16",
         datFile("Trevalon Data File v4.00", {"Data Points: 16", "Storage Type: int", "Voltage Scale: 0.5"},
                 bytesOf(raw), "Data:", "\r\n"),
         0},
        {"untyped v4", datFile("Trevalon Data File v4.00", {"Data Points: 16"}, bytesOf(ramp(16)), "Data:"),
         0},
        {"untyped v3", datFile("ORVEX Data File v3", {"Data Points: 16"}, bytesOf(ramp(16))), 0},
        {"truncated",
         datFile("Trevalon Data File v4.00", {"Data Points: 16384", "Storage Type: float"},
                 bytesOf(ramp(16384))),
         8192},
        {"one signal of a set", fixture::dualFloat32SedFile(16), 0},
    };
    // All cases share the same two file names, so from the second case on the save also has to
    // replace an existing copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / "source.dat";
        writeBytes(source, c.file);
        SpectrumRecord r;
        Set_Default_Parameters(r);
        DataFileExtras extras;
        RecordingSink sink;
        // Calls the reader directly and not through read(): only the return code counts for these
        // sources, and lastExtras stays reserved for the copy.
        ASSERT_EQ(readOrvexData(source, r, settings, extras, sink), 0);
        if (c.truncateTo > 0) {
            // The point count and the array are shortened together so that they keep matching. The
            // source header still says 16384, so the copy has to take its 8192 from the record.
            r.pointCount = c.truncateTo;
            r.samples = sig::FloatArray::copyOf(r.samples.data(), static_cast<std::size_t>(c.truncateTo));
        }
        const std::string output = folder / "copy.dat";
        ASSERT_TRUE(saveTransientAsDat(r, output, kSaveDatWithMarker, settings).ok());
        const std::string bytes = readBytes(output);
        // The record holds floats whatever the source stored. Without this line the reader would
        // take the copy's samples for int16.
        EXPECT_NE(headerOf(bytes).find("Storage Type: float\r\n"), std::string::npos) << headerOf(bytes);
        EXPECT_EQ(bytes.find("Collection Mode:"), std::string::npos);
        const SpectrumRecord back = read(output);
        // Read back as one signal, not as the first of a set.
        EXPECT_EQ(lastExtras.phasingMode, 0);
        EXPECT_EQ(back.phased, 0);
        EXPECT_EQ(back.pointCount, r.pointCount);
        // Compared with the record and not with the ramp, because an untyped source has its float
        // bytes read as int16, which gives other values than the ramp.
        EXPECT_EQ(samplesOf(back), samplesOf(r));
        if (c.truncateTo > 0) {
            EXPECT_NE(bytes.find("Data Points: 8192\r\n"), std::string::npos);
        }
    }
}

TEST_F(DatWriter, TheInt16CopyHoldsTheScaledValues) {
    const std::vector<std::int16_t> raw = {2, -4, 6, 100};
    writeBytes(folder / "i.dat",
               datFile("Trevalon Data File v4.00",
                       {"Data Points: 4", "Storage Type: int", "Voltage Scale: 0.5"}, bytesOf(raw)));
    const SpectrumRecord r = read(folder / "i.dat");
    ASSERT_TRUE(saveTransientAsDat(r, folder / "copy.dat", kSaveDatWithMarker, settings).ok());
    EXPECT_EQ(samplesOf(read(folder / "copy.dat")), (std::vector<float>{1.0f, -2.0f, 3.0f, 50.0f}));
}

TEST_F(DatWriter, AContainerSourceGivesAnUncompressedCopy) {
    const std::string plain = folder / "z.dat";
    writeBytes(plain, datFile("Trevalon Data File v4.00", {"Data Points: 8", "Storage Type: float"},
                              bytesOf(ramp(8)), "Data:", "\r\n"));
    fs::create_directory(folder / "packed");
    // Packs the file into the other folder under its name with ".Z" added, so the plain file stays
    // in place for the comparison at the end.
    ASSERT_EQ(zip1(plain, folder / "packed"), 0);
    const std::string container = folder / "packed/z.dat.Z";
    // Must be set before the read. The same settings go to the save, which needs them to get at
    // the header inside the container.
    settings.zipEnabled = 1;
    settings.tempFolder = folder.path();
    const SpectrumRecord r = read(container);
    // The record keeps the container's path and not that of an unpacked file, so the save below
    // really starts from a container.
    ASSERT_EQ(r.path, container);

    const std::string output = folder / "copy.dat";
    ASSERT_TRUE(saveTransientAsDat(r, output, kSaveDatWithMarker, settings).ok());
    // Equality byte for byte is possible because the plain file already has the form the version 4
    // writer produces: its first line, CR LF endings, float samples and the marker. The rewrite
    // has nothing to change.
    EXPECT_EQ(readBytes(output), readBytes(plain));
}

// The refusals, each with its message and without a file left behind.
TEST_F(DatWriter, RefusalsWriteNothing) {
    const std::string source = folder / "src.dat";
    writeBytes(source, datFile("Trevalon Data File v4.00", {"Data Points: 4", "Storage Type: float"},
                               bytesOf(ramp(4))));
    fs::create_symlink(source, folder / "link.dat");
    writeBytes(folder / "v9.dat", datFile("ORVEX Data File v9", {"Data Points: 4"}, bytesOf(ramp(4))));
    writeBytes(folder / "nomarker.dat", "Trevalon Data File v4.00\r\nData Points: 4\r\n" + bytesOf(ramp(4)));
    writeBytes(folder / "nomagic.dat", datFile("Some Other File", {"Data Points: 4"}, bytesOf(ramp(4))));
    // A plain file used as a folder in the output path below, which makes opening the output fail
    // with "Not a directory".
    writeBytes(folder / "afile", "x");
    SpectrumRecord r = read(source);
    const std::string original = readBytes(source);

    // The source under another spelling, relative to the working folder.
    const fs::path cwd = fs::current_path();
    // Makes "./src.dat" name the source. The loop below uses only EXPECT checks, which do not
    // leave the test early, so the working folder is restored after it.
    fs::current_path(folder.path());

    struct Case {
        const char* name;
        std::string sourcePath;
        std::string output;
        std::int32_t domain;
        std::int32_t fileType;
        std::string title;
        std::string text;
    };
    const std::string noFolder = folder / "afile/copy.dat";
    // The record's samples come from src.dat in every case; only its path, domain and type vary. A
    // source without a known first line is refused with an empty title and text, so callers have
    // to test ok() and not the text.
    const Case cases[] = {
        {"same path", source, source, kDomainTransient, kFileTypeNative, kSameFileTitle, kSameFileText},
        {"relative spelling", source, "./src.dat", kDomainTransient, kFileTypeNative, kSameFileTitle,
         kSameFileText},
        {"symbolic link", source, folder / "link.dat", kDomainTransient, kFileTypeNative, kSameFileTitle,
         kSameFileText},
        {"frequency domain", source, folder / "o.dat", kDomainFrequency, kFileTypeNative, kWriteErrorTitle,
         kNotTimeDomainText},
        {"Bruker file", source, folder / "o.dat", kDomainTransient, kFileTypeBruker, kWriteErrorTitle,
         kNotOrvexTypeText},
        {"unknown version", folder / "v9.dat", folder / "o.dat", kDomainTransient, kFileTypeNative,
         kWriteErrorTitle, kUnknownVersionText},
        {"no data marker", folder / "nomarker.dat", folder / "o.dat", kDomainTransient, kFileTypeNative,
         kWriteErrorTitle, kNoDataMarkerText},
        {"no DAT magic", folder / "nomagic.dat", folder / "o.dat", kDomainTransient, kFileTypeNative, "", ""},
        {"folder cannot be written", source, noFolder, kDomainTransient, kFileTypeNative,
         kFileWriteErrorTitle, "Could not write the file " + noFolder + ": Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRecord rec = r;
        rec.path = c.sourcePath;
        rec.domain = c.domain;
        rec.fileType = c.fileType;
        // Counted before the save, so a partial output left in the folder would show. Overwriting
        // the source would not change the count, which is why its bytes are compared as well.
        const std::size_t entries = folder.entryCount();
        const FileWriteResult result = saveTransientAsDat(rec, c.output, kSaveDatWithMarker, settings);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.title, c.title);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(folder.entryCount(), entries);
        EXPECT_EQ(readBytes(source), original);
    }
    fs::current_path(cwd);
}

// The walking modes copy the header without its marker, then the walking block (after the
// caller's hook) and a marker of their own, then the samples: the copy reads back with its
// walking regions.
TEST_F(DatWriter, WalkingModesPutTheWalkingBlockIntoTheHeader) {
    const std::string source = folder / "w.dat";
    writeBytes(source, datFile("Trevalon Data File v4.00", {"Data Points: 4", "Storage Type: float"},
                               bytesOf(ramp(4)), "Data:", "\r\n"));
    SpectrumRecord r = read(source);
    r.walkTerms = 2;
    r.walkRegionCount = 2;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
    // The values are assigned by position, so the order of the fields in WalkingCalRegion matters:
    // the first is termA and the fourth freq2, as the checks at the end rely on. The two regions
    // meet at 200000 and at 500.1.
    r.walkRegions[0] = WalkingCalRegion{1.0e8, -2.0e9, 300000.0, 200000.0, 0, 0, 333.3, 500.1, 0, 1, 2, 1.5};
    r.walkRegions[1] = WalkingCalRegion{1.1e8, -2.1e9, 200000.0, 100000.0, 0, 0, 500.1, 1000.2, 1, 2, 2, 1.5};
    for (int mode : {2, 4, 6}) {
        SCOPED_TRACE(mode);
        // Starts at zero for each mode, so the check below demands exactly one call of the hook
        // per save.
        int hooked = 0;
        const std::string output = folder / "walk.dat";
        const FileWriteResult result =
            saveTransientAsDat(r, output, mode, settings, [&](const SpectrumRecord&) { ++hooked; });
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(hooked, 1);
        const std::string bytes = readBytes(output);
        // The copied lines keep their CR LF and stop before the marker; the walking block follows
        // directly with bare LF endings.
        const std::string head =
            "Trevalon Data File v4.00\r\nData Points: 4\r\nStorage Type: float\r\n\n\nPeakPick Parameters\n";
        EXPECT_EQ(bytes.substr(0, head.size()), head);
        // The marker with the line break before it takes 9 bytes and the four floats 16, so the
        // last 25 bytes are compared. This also proves that nothing follows the samples.
        EXPECT_EQ(bytes.substr(bytes.size() - 9 - 4 * sizeof(float)), "\r\nData:\r\n" + bytesOf(ramp(4)));
        const SpectrumRecord back = read(output);
        EXPECT_EQ(samplesOf(back), ramp(4));
        ASSERT_EQ(back.walkRegionCount, 2);
        // Checks the second region, which comes back correctly only if the reader gets past the
        // first one.
        EXPECT_EQ(back.walkRegions[1].termA, 1.1e8);
        EXPECT_EQ(back.walkRegions[1].freq2, 100000.0);
    }
}

TEST_F(DatWriter, CopyHeaderWritesTheHeaderAlone) {
    const std::string source = folder / "h.dat";
    writeBytes(source,
               datFile("ORVEX Data File v3", {"datacount: 99", "Storage Type: int"}, bytesOf(ramp(4))));
    // This record is never read from a file; it holds defaults and the storage mode. The point
    // count reaches the writer as an argument instead.
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.dataStorageMode = 1;
    ASSERT_TRUE(writeHeaderCopy(source, folder / "h2.dat", 0, r, 4, 1, settings).ok());
    // The count 99 becomes the 4 passed in, the type becomes float, and none of the source's
    // samples follow the marker. No storage mode line appears, although the mode is set: this
    // header has no "Data Parameters:" line.
    EXPECT_EQ(readBytes(folder / "h2.dat"),
              "ORVEX Data File v3\r\ndatacount:4\r\nStorage Type: float\r\nData:\r\n");
    // Without the marker flag the version 3 writer leaves the marker out.
    ASSERT_TRUE(writeHeaderCopy(source, folder / "h3.dat", 0, r, 4, 0, settings).ok());
    EXPECT_EQ(readBytes(folder / "h3.dat"), "ORVEX Data File v3\r\ndatacount:4\r\nStorage Type: float\r\n");
}

} // namespace
