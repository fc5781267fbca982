/*
 * Keeps resource texts in one process-wide list and turns a text into definitions when it is first
 * looked up. addResource and findResource reduce a name to the same key, so both reach the same
 * entry. The outcome of parsing, good or bad, stays in that entry until the name is registered
 * again.
 */
#include "platform/ui/resource_registry.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/status_codes.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace ui {

namespace {

struct Entry {
    std::string name; // as registered
    std::string key;  // lower-case file name
    std::string json;
    // Held by pointer so the definitions keep their address when the vector grows and moves its
    // entries; the pointers findResource returns depend on this.
    std::unique_ptr<ResourceDef> def; // read on first use
    // Set after a failed parse, so later lookups neither parse the text nor report the fault
    // again.
    bool bad = false;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

// The file-name part, lower case: folders (either separator) and case do not count.
std::string keyOf(std::string_view name) {
    const auto cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos)
        name.remove_prefix(cut + 1);
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

} // namespace

void addResource(std::string_view name, std::string_view json) {
    const std::string key = keyOf(name);
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.key == key; });
    if (it == list.end()) {
        list.push_back(Entry{std::string(name), key, std::string(json), nullptr, false});
    } else {
        it->name = std::string(name);
        it->json = std::string(json);
        // Frees the old definitions: a pointer findResource gave out earlier for this name must
        // not be used after this.
        it->def.reset();
        it->bad = false;
    }
}

const ResourceDef* findResource(std::string_view name, int* status) {
    const std::string key = keyOf(name);
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.key == key; });
    if (it == list.end()) {
        reportError("user interface: no resource \"" + std::string(name) + "\" is registered");
        if (status)
            *status = UIE_RESOURCE_NOT_FOUND;
        return nullptr;
    }
    if (!it->def && !it->bad) {
        auto def = std::make_unique<ResourceDef>();
        std::string error;
        // Parsing fills a local object, so definitions left half read by a failure never reach the
        // entry.
        if (parseResource(it->key, it->json, *def, error)) {
            it->def = std::move(def);
        } else {
            it->bad = true;
            reportError("user interface: " + error);
        }
    }
    if (!it->def) {
        if (status)
            *status = UIE_BAD_RESOURCE;
        return nullptr;
    }
    if (status)
        *status = UIE_OK;
    return it->def.get();
}

std::vector<std::string> resourceNames() {
    std::vector<std::string> out;
    for (const auto& e : entries())
        out.push_back(e.name);
    return out;
}

} // namespace ui
