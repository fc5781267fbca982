// The program's panel resources, compiled in from panels/*.uir.json.
//
// Each resource has a generated header of constants (roroziri.h, plotting.h,
// ...: panel, control, menu-bar and menu-item ids) in the build's generated
// folder, included as #include "panels/roroziri.h".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace panels {

// Registers every compiled-in resource with the user-interface run-time, so
// that ui::loadPanel and ui::loadMenuBar find them by name. Call once at
// start-up (again is harmless).
void registerPanelResources();

// The names of the compiled-in resources ("plotting.uir", ...).
std::vector<std::string> panelResourceNames();

namespace detail {
struct EmbeddedResource {
    const char* name;
    const char* json;
    std::size_t size;
};
extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;
} // namespace detail

} // namespace panels
