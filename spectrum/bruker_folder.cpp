/*
 * Reads a Bruker experiment folder into a spectrum record and writes a record out as such a folder
 * tree. Reading goes through the parameter text line by line until its end marker, and only then
 * opens the binary samples, because their count and byte order come from that text. The second
 * reader skips the text and relies on the count already in the record. Writing makes the folders
 * from the top down, builds the contents in memory and stores each file atomically. The text and
 * bytes written must stay in step with what the reader accepts: title line, byte order flag and
 * calibration method.
 */
#include "spectrum/bruker_folder.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/folders.h"
#include "platform/os/paths.h"

#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"

namespace {

// Either title is accepted anywhere in the first line of acqus. The XMASS one is repeated in
// parameterFileHeader, so a change to one alone would make the reader refuse folders written here.
constexpr const char* kXmassTitle = "##TITLE= XMASS Parameter file";
constexpr const char* kUxnmrTitle = "##TITLE= UXNMR Parameter file";

// The byte order of `fid` as "##$BYTORDA=" gives it: 0 little-endian, else big-endian.
bool readFid(const std::string& folder, SpectrumRecord& record, bool bigEndian, ReportSink& sink) {
    hdr::FileHandle fid = hdr::openForReading(os::joinPath(folder, "fid"));
    if (!fid) {
        sink.message(kBrukerOpenErrorTitle, kBrukerNoFidText);
        return false;
    }
    // The count must be positive, since a negative one would turn into a huge unsigned number;
    // both callers refuse such counts first.
    const auto count = static_cast<std::size_t>(record.pointCount);
    // Checked before the array is allocated, so that a huge count over a small file costs no
    // memory.
    if (!hdr::holds(fid.get(), static_cast<std::int64_t>(count), 4)) {
        sink.message(kBrukerOpenErrorTitle, kBrukerShortFidText);
        return false;
    }
    // The integers are read into the sample array and converted there, word by word.
    sig::FloatArray samples = sig::FloatArray::uninitialized(count);
    if (std::fread(samples.data(), 4, count, fid.get()) != count) {
        sink.message(kBrukerOpenErrorTitle, kBrukerShortFidText);
        return false;
    }
    float* data = samples.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        // Copied out with memcpy because the float array holds integer bits at this point. On a
        // little-endian host the big-endian bytes 00 00 01 00 load as 65536, and the swap makes
        // them 256.
        std::memcpy(&word, data + i, 4);
        if (bigEndian)
            word = __builtin_bswap32(word);
        // The integer is taken as it stands, without dividing by kXmassSampleScale: 524288 in the
        // file becomes the sample 524288.0. Beyond 2^24 a float can no longer hold every integer,
        // so large values are rounded.
        data[i] = static_cast<float>(static_cast<std::int32_t>(word));
    }
    // The record gets its samples only after the whole block was read; a failure above leaves the
    // former ones in place.
    record.samples = std::move(samples);
    return true;
}

void fail(ReportSink& sink, const char* title, const char* text) {
    sink.message(title, text);
}

// "%f" of a value, in the "C" locale.
std::string fixed(double value) {
    return os::formatC("%f", value);
}

// The five header lines every parameter file of the folder starts with.
std::string parameterFileHeader() {
    return "##TITLE= XMASS Parameter file\n"
           "##JCAMPDX= 5.0\n"
           "##DATATYPE= XMASS Parameter Values\n"
           "##ORIGIN= ORVEX, VORLA & TXQ\n"
           "##OWNER= jix\n";
}

// Builds the text for both acqu and acqus, which differ only in the VD line: "0" with withVdZero,
// "0.000000" without.
std::string acquisitionFile(const SpectrumRecord& record, bool withVdZero) {
    const float a = static_cast<float>(record.calA);
    const float b = static_cast<float>(record.calB);
    const float ml2 = -b / a;
    // FR_low is the frequency f at which a / (ml2 + f) equals 3000, and MW_low is the same formula
    // at f = bandwidth. With a = 1e8, b = -2e9 and a bandwidth of 1e6, ml2 is 20, FR_low about
    // 33313.3 and MW_low about 99.998.
    const float frLow = a / 3000.0f + b / a;
    const float mwLow = a / (ml2 + static_cast<float>(record.bandwidth));
    std::string text = parameterFileHeader();
    // Of the instrument's constant parameter lines only the two that readers depend on are
    // written: the byte order of `fid` and the linear calibration method.
    text += "##$BYTORDA= 1 \n";
    // The reader refuses any method other than 0, so this line must stay 0 for the folder to be
    // readable again.
    text += "##$Calmet= 0 \n";
    text += "##$FR_low= " + fixed(frLow) + " \n";
    text += "##$ML1= " + fixed(a) + " \n";
    text += "##$ML2= " + fixed(ml2) + " \n";
    text += "##$MW_low= " + fixed(mwLow) + " \n";
    text += "##$NS= 0 \n";
    text += "##$SW_h= " + fixed(record.bandwidth) + " \n";
    text += "##$TD= " + std::to_string(record.pointCount) + " \n";
    text += withVdZero ? std::string("##$VD= 0 \n") : "##$VD= " + fixed(0.0f) + " \n";
    text += "##END=\n\n\n";
    return text;
}

std::string processingFile(const SpectrumRecord& record) {
    std::string text = parameterFileHeader();
    text += "##$BYTORDP= 1 \n";
    text += "##$REVERSE= yes \n";
    text += "##$SI= " + std::to_string(record.pointCount) + " \n";
    text += "##END=\n";
    return text;
}

// Each sample × 2^19 as a big-endian int32; values beyond the int32 range are held at its
// ends (a plain conversion of such a value has no defined result).
std::string fidBytes(const SpectrumRecord& record) {
    // Held to the samples that exist, with a negative pointCount taken as 0, so the loop never
    // reads past the array.
    const std::size_t count =
        std::min(record.samples.size(), static_cast<std::size_t>(std::max(record.pointCount, 0)));
    std::string bytes(count * 4, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        // Scaled in double, so the range checks see the exact product. 1.0 becomes 524288, stored
        // as 00 08 00 00; 4096.0 would be 2^31 and is held at 2147483647.
        double scaled = static_cast<double>(record.samples[i]) * kXmassSampleScale;
        std::int32_t value = 0;
        // NaN fails both range comparisons and would otherwise reach the cast.
        if (std::isnan(scaled))
            value = 0;
        else if (scaled >= 2147483647.0)
            value = std::numeric_limits<std::int32_t>::max();
        else if (scaled <= -2147483648.0)
            value = std::numeric_limits<std::int32_t>::min();
        else
            value = static_cast<std::int32_t>(scaled);
        const auto word = static_cast<std::uint32_t>(value);
        bytes[4 * i] = static_cast<char>(word >> 24);
        bytes[4 * i + 1] = static_cast<char>(word >> 16);
        bytes[4 * i + 2] = static_cast<char>(word >> 8);
        bytes[4 * i + 3] = static_cast<char>(word);
    }
    return bytes;
}

// A folder that already exists counts as success, so a repeated export goes into the same tree.
bool makeFolder(const std::string& folder) {
    return os::isFolder(folder) || os::makeFolders(folder) == 0;
}

} // namespace

int readBrukerData(const std::string& folder, SpectrumRecord& record, ReportSink& sink) {
    hdr::FileHandle acqus = hdr::openForReading(os::joinPath(folder, "acqus"));
    if (!acqus) {
        fail(sink, kBrukerOpenErrorTitle, kBrukerNoAcqusText);
        return -1;
    }
    std::string line;
    if (Get_Next_Line(acqus.get(), line) <= 0 ||
        (!hdr::contains(line, kXmassTitle) && !hdr::contains(line, kUxnmrTitle))) {
        fail(sink, kBrukerOpenErrorTitle, kBrukerNotValidText);
        return -1;
    }
    // Reset only after the title was accepted: a folder refused above leaves the record untouched,
    // while later failures leave it partly filled.
    Set_Default_Parameters(record);

    // Without a "##$BYTORDA=" line the samples are read as little-endian.
    bool bigEndian = false;
    // The count comes from "##$TD=" alone, not from the reset's default.
    std::int32_t pointCount = 0;
    for (;;) {
        // Finds the key anywhere in the line, regardless of case, and gives the text behind it.
        // The result is a view into the line, so it must be used before the next line is read.
        // When a key occurs twice, the later line wins.
        auto take = [&line](std::string_view key) -> std::optional<std::string_view> {
            const std::size_t at = hdr::findNoCase(line, key);
            if (at == std::string::npos)
                return std::nullopt;
            return hdr::behind(line, at, key);
        };
        if (auto value = take("##$TD=")) {
            pointCount = hdr::parseInt(*value);
            record.pointCount = pointCount;
        }
        if (auto value = take("##$BYTORDA="))
            bigEndian = hdr::parseInt(*value) != 0;
        if (auto value = take("##$SW_h="))
            record.bandwidth = hdr::parseReal(*value);
        if (auto value = take("##$Calmet=")) {
            if (hdr::parseInt(*value) != 0) {
                fail(sink, kBrukerCalmetTitle, kBrukerCalmetText);
                return -1;
            }
            record.calType = kCalTwoTerm;
        }
        if (auto value = take("##$ML1="))
            record.calA = hdr::parseReal(*value);
        if (auto value = take("##$ML2="))
            record.calB = hdr::parseReal(*value);
        // Tested before the next read, so a text that stops without this marker is an error even
        // if all values were seen.
        if (hdr::contains(line, "##END="))
            break;
        if (Get_Next_Line(acqus.get(), line) <= 0) {
            fail(sink, kFileInputErrorTitle, kNoDataMarkerText);
            return -1;
        }
    }
    acqus.reset();
    // A negative count is no count either: nothing can be read for it.
    if (pointCount <= 0) {
        fail(sink, kFileInputErrorTitle, kNoDataCountText);
        return -1;
    }
    return readFid(folder, record, bigEndian, sink) ? 0 : -1;
}

int Get_Bruker2_Data(const std::string& folder, int /*unused*/, SpectrumRecord& record) {
    SilentSink sink;
    // readFid does not check the sign of the count, so that has to happen here.
    if (record.pointCount <= 0)
        return -1;
    return readFid(folder, record, false, sink) ? 0 : -1;
}

int storeDataXmass(const std::string& dataFilePath, const SpectrumRecord& record, ReportSink& sink) {
    // "exp.dat" leads to exp, exp/1, exp/1/pdata and exp/1/pdata/1.
    const std::string name = os::replaceExtension(dataFilePath, "");
    const std::string experiment = os::joinPath(name, "1");
    const std::string pdata = os::joinPath(experiment, "pdata");
    const std::string processing = os::joinPath(pdata, "1");
    // A failure here is only reported; the result depends on whether the levels below can be made.
    if (!makeFolder(name))
        sink.message("Dir creation error", "Creation of filename dir failed");
    // Parents stand before their children, so the message names the first level that failed.
    const std::array<std::pair<std::string, const char*>, 3> levels{{
        {experiment, "Creation of filename\\1\\ dir failed"},
        {pdata, "Creation of filename\\1\\pdata\\ dir failed"},
        {processing, "Creation of filename\\1\\pdata\\1\\ dir failed"},
    }};
    for (const auto& [folder, text] : levels) {
        if (!makeFolder(folder)) {
            sink.message("Dir creation error", text);
            return -1;
        }
    }

    const std::array<std::tuple<std::string, std::string, const char*>, 4> files{{
        {os::joinPath(experiment, "acqu"), acquisitionFile(record, false), "ACQU File Storage Error"},
        {os::joinPath(experiment, "acqus"), acquisitionFile(record, true), "ACQUS File Storage Error"},
        {os::joinPath(experiment, "fid"), fidBytes(record), "FID File Storage Error"},
        {os::joinPath(experiment, "SPTYPE"), "icr\n", "SPTYPE File Storage Error"},
    }};
    // The first file that fails ends the export; files stored before it stay on disk.
    for (const auto& [path, content, title] : files) {
        if (os::writeFileAtomically(path, content) != 0) {
            sink.message(title, "Could Not Open File");
            return -1;
        }
    }
    const std::string proc = processingFile(record);
    // A failure of proc or procs is reported but the result stays 0. readBrukerData needs only
    // acqus and fid.
    if (os::writeFileAtomically(os::joinPath(processing, "proc"), proc) != 0)
        sink.message("proc File Storage Error", "Could Not Open File");
    if (os::writeFileAtomically(os::joinPath(processing, "procs"), proc) != 0)
        sink.message("procs File Storage Error", "Could Not Open File");
    return 0;
}
