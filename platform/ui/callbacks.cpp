/*
 * Maps callback names to function pointers in three separate tables, for controls, panels and
 * menus, so the same name may stand in each of them. It also holds the function that receives
 * error texts. Registration must come before lookup, as an unknown name simply yields nullptr.
 * There is no lock.
 */
#include "platform/ui/callbacks.h"

#include <cstdio>
#include <map>

namespace ui {

namespace {

struct Registry {
    std::map<std::string, CtrlCallbackFn, std::less<>> controls;
    std::map<std::string, PanelCallbackFn, std::less<>> panels;
    std::map<std::string, MenuCallbackFn, std::less<>> menus;
    std::function<void(const std::string&)> reporter;
};

Registry& registry() {
    // Built on first use, so registering does not depend on the order in which static objects are
    // set up.
    static Registry instance;
    return instance;
}

// The maps compare with std::less<>, so find takes the string_view as it is; a string is made only
// for a new name.
template <class Map, class Fn> void put(Map& map, std::string_view name, Fn fn) {
    auto it = map.find(name);
    if (it != map.end())
        it->second = fn;
    else
        map.emplace(std::string(name), fn);
}

template <class Map> auto get(const Map& map, std::string_view name) -> typename Map::mapped_type {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

void registerControlCallback(std::string_view name, CtrlCallbackFn fn) {
    put(registry().controls, name, fn);
}
void registerPanelCallback(std::string_view name, PanelCallbackFn fn) {
    put(registry().panels, name, fn);
}
void registerMenuCallback(std::string_view name, MenuCallbackFn fn) {
    put(registry().menus, name, fn);
}

CtrlCallbackFn findControlCallback(std::string_view name) {
    return get(registry().controls, name);
}
PanelCallbackFn findPanelCallback(std::string_view name) {
    return get(registry().panels, name);
}
MenuCallbackFn findMenuCallback(std::string_view name) {
    return get(registry().menus, name);
}

void clearCallbackRegistry() {
    // The error reporter stays installed; only the three name tables are emptied.
    registry().controls.clear();
    registry().panels.clear();
    registry().menus.clear();
}

void setErrorReporter(std::function<void(const std::string&)> reporter) {
    registry().reporter = std::move(reporter);
}

void reportError(const std::string& text) {
    if (registry().reporter) {
        registry().reporter(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace ui
