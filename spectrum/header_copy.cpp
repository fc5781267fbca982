#include "spectrum/header_copy.h"

#include <algorithm>

#include "platform/os/paths.h"

namespace {

constexpr std::size_t kCopyChunk = 1 << 16;

} // namespace

bool readLineKeepingEnd(std::FILE* file, std::string& line, std::size_t limit) {
    line.clear();
    int c;
    while (line.size() < limit && (c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}

std::string_view withoutEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::string_view endOf(std::string_view line) {
    return line.substr(withoutEnd(line).size());
}

bool copyBytes(std::FILE* in, os::AtomicFileWriter& out, std::int64_t count) {
    std::string buffer(kCopyChunk, '\0');
    std::int64_t left = count;
    while (count < 0 || left > 0) {
        const std::size_t want =
            count < 0 ? buffer.size() : static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
        const std::size_t got = std::fread(buffer.data(), 1, want, in);
        if (got > 0 && !out.write(buffer.data(), got))
            return false;
        if (got < want)
            return count < 0 && std::feof(in) != 0;
        left -= static_cast<std::int64_t>(got);
    }
    return true;
}

std::string nameLessContainerSuffix(const std::string& path) {
    const std::string name = os::fileNamePart(path);
    return name.size() > 2 ? name.substr(0, name.size() - 2) : name;
}

std::string folderOf(const std::string& path) {
    const std::string folder = os::folderPart(path);
    return folder.empty() ? std::string(".") : folder;
}
