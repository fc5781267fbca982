#pragma once
// What the compiled-in panel resources bind, read from their definitions.
#include <string>
#include <vector>

#include "platform/ui/resource_def.h"
#include "platform/ui/resource_registry.h"

namespace panels_test {

// The callback name a control of a resource's panel (or of one of its tab pages) is bound
// to; "(none)" when the panel has no such control.
inline std::string callbackOf(const char* resource, int panelId, int control, const char* page = nullptr) {
    const ui::PanelDef* panel = ui::findResource(resource)->panel(panelId);
    const std::vector<ui::ControlDef>* controls = &panel->controls;
    if (page)
        for (const auto& cd : panel->controls)
            for (const auto& pd : cd.pages)
                if (pd.proto.constant == page)
                    controls = &pd.controls;
    for (const auto& cd : *controls)
        if (cd.proto.id == control)
            return cd.proto.callbackName;
    return "(none)";
}

} // namespace panels_test
