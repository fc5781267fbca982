/*
 * Walks the table of embedded resources, either registering each entry's JSON, bounded by its
 * stored size instead of a terminator, or copying out the names in table order.
 */
#include "panels/panel_resources.h"

#include "platform/ui/resource_registry.h"

#include <string_view>

namespace panels {

void registerPanelResources() {
    for (std::size_t i = 0; i < detail::kEmbeddedResourceCount; ++i) {
        const auto& r = detail::kEmbeddedResources[i];
        ui::addResource(r.name, std::string_view(r.json, r.size));
    }
}

std::vector<std::string> panelResourceNames() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < detail::kEmbeddedResourceCount; ++i)
        out.emplace_back(detail::kEmbeddedResources[i].name);
    return out;
}

} // namespace panels
