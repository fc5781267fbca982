// The panel generator: reads the panel resources (*.uir.json), checks their
// numbering, and writes one constants header per resource and one source file
// that compiles the resources into the program.
//
//   qv_panelgen <header folder> <source file> <resource.uir.json>...
//
// A resource that does not read, or whose stated ids differ from the
// numbering, stops the build with a message naming the fault.
#include "platform/ui/resource_def.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, so line ends are not translated and a later comparison
// sees the true content. When the file cannot be opened, text is left untouched.
bool readFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

// Writes only when the text changed, so that unchanged headers rebuild nothing.
bool writeIfChanged(const fs::path& path, const std::string& text) {
    std::string old;
    // A target that does not exist yet fails to read and so falls through to the write.
    if (readFile(path, old) && old == text)
        return true;
    // The temporary file lies in the target's own folder, so the rename below stays on one file
    // system and the target changes in one step, from the old text to the whole new one.
    const fs::path temp = path.string() + ".tmp";
    {
        // The block closes the stream before the rename. The flush is tested because a failed
        // write, such as on a full disk, may show only when the buffer goes out.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

// Each resource is embedded as a raw string literal, which ends at the first ")" followed by this
// word and a quote. C++ allows at most 16 characters here.
const char* const kDelimiter = "qvuir";

} // namespace

// Goes through every resource even after a fault, so one run reports the faults of all of them.
// Headers are written along the way, but the source file only when all resources passed. Returns 2
// for a wrong command line, 1 for a fault and 0 on success.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qv_panelgen <header folder> <source file> <resource.uir.json>...\n");
        return 2;
    }
    const fs::path headerDir = argv[1];
    const fs::path sourceFile = argv[2];
    std::error_code ec;
    fs::create_directories(headerDir, ec);

    struct Entry {
        std::string name;
        std::string json;
    };
    std::vector<Entry> entries;
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        const fs::path path = argv[i];
        const std::string file = path.filename().string();
        const std::string suffix = ".uir.json";
        // The size is tested first, so the subtraction cannot wrap and a file named only
        // ".uir.json" is refused. For "petro.uir.json", 14 characters, the comparison starts at 5
        // and the stem is "petro".
        if (file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
            std::fprintf(stderr, "%s: a panel resource file is named <name>.uir.json\n",
                         path.string().c_str());
            ok = false;
            continue;
        }
        const std::string stem = file.substr(0, file.size() - suffix.size());
        const std::string name = stem + ".uir";
        std::string json;
        if (!readFile(path, json)) {
            std::fprintf(stderr, "%s: cannot read the file\n", path.string().c_str());
            ok = false;
            continue;
        }
        ui::ResourceDef def;
        std::string error;
        if (!ui::parseResource(name, json, def, error)) {
            std::fprintf(stderr, "%s: error: %s\n", path.string().c_str(), error.c_str());
            ok = false;
            continue;
        }
        // Such a text would close the literal early and leave the rest of the JSON to be compiled
        // as code.
        if (json.find(std::string(")") + kDelimiter + "\"") != std::string::npos) {
            std::fprintf(stderr, "%s: the text holds the embedding delimiter\n", path.string().c_str());
            ok = false;
            continue;
        }

        std::string header;
        header += "// Constants of the panel resource \"" + name + "\" (panels/" + file + ").\n";
        header += "// Written by the panel generator from that file; change the file, not this header.\n";
        header += "#pragma once\n\n";
        // As inline constexpr, the ids can be used in static_assert, and several source files can
        // include the header.
        for (const auto& [constant, value] : def.constants)
            header += "inline constexpr int " + constant + " = " + std::to_string(value) + ";\n";
        if (!writeIfChanged(headerDir / (stem + ".h"), header)) {
            std::fprintf(stderr, "%s: cannot write the header\n",
                         (headerDir / (stem + ".h")).string().c_str());
            ok = false;
        }
        // The JSON is moved because nothing below reads it again.
        entries.push_back({name, std::move(json)});
    }
    if (!ok)
        return 1;

    std::string source;
    source += "// The panel resources compiled into the program.\n";
    source += "// Written by the panel generator from panels/*.uir.json; change those files, not this one.\n";
    source += "#include \"panels/panel_resources.h\"\n\n";
    source += "namespace panels::detail {\n\n";
    source += "const EmbeddedResource kEmbeddedResources[] = {\n";
    // The table keeps the order of the command line, so reordering the arguments changes the
    // generated text and rewrites the file.
    for (const auto& e : entries) {
        source += "    {\"" + e.name + "\", R\"" + kDelimiter + "(" + e.json + ")" + kDelimiter + "\", " +
                  std::to_string(e.json.size()) + "},\n";
    }
    source += "};\n\n";
    source += "const std::size_t kEmbeddedResourceCount = " + std::to_string(entries.size()) + ";\n\n";
    source += "} // namespace panels::detail\n";
    if (!writeIfChanged(sourceFile, source)) {
        std::fprintf(stderr, "%s: cannot write the source file\n", sourceFile.string().c_str());
        return 1;
    }
    return 0;
}
