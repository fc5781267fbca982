// Builders of the other instruments' data for the tests: Odyssey files (big-endian, with
// their parameter table) and Bruker experiment folders.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/tests/data_file_fixture.h"

namespace fixture {

inline void putBig32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}
inline std::string big32(std::uint32_t value) {
    std::string bytes(4, '\0');
    putBig32(bytes, 0, value);
    return bytes;
}
inline std::string big64(std::uint64_t value) {
    return big32(static_cast<std::uint32_t>(value >> 32)) + big32(static_cast<std::uint32_t>(value));
}
inline std::string bigFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return big32(bits);
}
inline std::string bigDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return big64(bits);
}

// One parameter of an Odyssey file.
struct OdysseyParam {
    std::string name;
    int type = 4;      // 4 int32, 6 float32, 7 float64, 71 data block
    std::string value; // 8 bytes as stored (big-endian), or for type 71 the block's bytes
};
inline OdysseyParam odysseyInt(std::string name, std::int32_t v) {
    return {std::move(name), 4, big32(static_cast<std::uint32_t>(v)) + std::string(4, '\0')};
}
inline OdysseyParam odysseyFloat(std::string name, float v) {
    return {std::move(name), 6, bigFloat(v) + std::string(4, '\0')};
}
inline OdysseyParam odysseyDouble(std::string name, double v) {
    return {std::move(name), 7, bigDouble(v)};
}
inline OdysseyParam odysseyCalibration(const std::vector<double>& five) {
    std::string block;
    for (double v : five)
        block += bigDouble(v);
    return {"Calib_Coefficient_Table", 71, block};
}

// The sections of an Odyssey file; build() lays them out and fills the header.
struct OdysseyFile {
    // The signature line begins at offset 52, in the header's last twelve bytes, and runs
    // on into section 1, which then holds the rest of the script.
    std::string signature = "Odyssey instrument control script";
    std::string script = "end\n";
    std::string section2 = "xx";
    std::string data; // the transient bytes (big-endian float32)
    std::vector<OdysseyParam> params;
    std::uint32_t nameLength = 32;

    static std::string samples(const std::vector<float>& values) {
        std::string bytes;
        for (float v : values)
            bytes += bigFloat(v);
        return bytes;
    }

    std::string build() const {
        std::string entries, names, blocks;
        for (const OdysseyParam& p : params) {
            std::string entry(16, '\0');
            entry[1] = static_cast<char>(p.type);
            putBig32(entry, 4, static_cast<std::uint32_t>(names.size()));
            if (p.type == 71) {
                putBig32(entry, 8, static_cast<std::uint32_t>(blocks.size()));
                blocks += p.value;
            } else {
                entry.replace(8, 8, p.value);
            }
            entries += entry;
            std::string name = p.name;
            name.resize(nameLength, '\0');
            names += name;
        }
        const std::string section1 = signature.substr(12) + "\n" + script;
        std::string header(64, '\0');
        putBig32(header, 8, static_cast<std::uint32_t>(section1.size()));
        putBig32(header, 12, static_cast<std::uint32_t>(section2.size()));
        putBig32(header, 16, static_cast<std::uint32_t>(data.size()));
        putBig32(header, 20, static_cast<std::uint32_t>(entries.size()));
        putBig32(header, 24, static_cast<std::uint32_t>(names.size()));
        putBig32(header, 32, static_cast<std::uint32_t>(params.size()));
        putBig32(header, 44, nameLength);
        header.replace(52, 12, signature.substr(0, 12));
        return header + section1 + section2 + data + entries + names + blocks;
    }
};

// A Bruker experiment folder: acqus text and fid bytes.
inline void writeBrukerFolder(const std::filesystem::path& folder, const std::string& acqus,
                              const std::string& fid) {
    std::filesystem::create_directories(folder);
    writeBytes((folder / "acqus").string(), acqus);
    writeBytes((folder / "fid").string(), fid);
}

inline std::string little32(std::int32_t v) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
}

} // namespace fixture
