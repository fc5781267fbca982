/*
 * Takes paths apart and puts them together as plain text, without asking the file system. The
 * extension functions share extensionStart, which keeps them agreed on what an extension is, and
 * the comparisons share an ASCII-only case folding that does not depend on the locale. Results are
 * new strings, so they stay valid after the argument is gone.
 */
#include "platform/os/paths.h"

namespace os {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the file name's last '.', or npos.
std::size_t extensionStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot ahead of the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts
    // at 4, so there is no extension. In ".profile" the dot opens the name and counts.
    if (dot == std::string_view::npos || dot < nameStart)
        return std::string_view::npos;
    return dot;
}

} // namespace

std::string fileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // Cutting before the slash of "/x" would leave an empty text, which stands for "no separator"
    // here.
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string extensionOf(std::string_view path) {
    const std::size_t dot = extensionStart(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

bool hasExtension(std::string_view path, std::string_view ext) {
    if (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    const std::size_t dot = extensionStart(path);
    // A name without a dot does not match even an empty ext, whereas "name." does.
    if (dot == std::string_view::npos)
        return false;
    return equalsNoCase(path.substr(dot + 1), ext);
}

std::string replaceExtension(std::string_view path, std::string_view ext) {
    const std::size_t dot = extensionStart(path);
    // Only the last extension goes: "a.tar.gz" with ".txt" becomes "a.tar.txt".
    std::string result(dot == std::string_view::npos ? path : path.substr(0, dot));
    result += ext;
    return result;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    std::string result(folder);
    if (result.back() != '/')
        result += '/';
    // Drops one leading separator of name, so "/a/" and "/b" give "/a/b".
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    result += name;
    return result;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size test must come first, or the subtraction would wrap round for a suffix longer than
    // text.
    return text.size() >= suffix.size() && equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace os
