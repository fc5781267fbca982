// The registry of panel resources known to the program.
//
// The program's resources are compiled in (panels/panel_resources.h registers
// them); tests may add resources of their own. A resource is looked up by its
// file name, without regard to letter case and to any folder in front of it
// ("BATCH.UIR" and "C:\prog\batch.uir" both find "batch.uir"). Its text is
// read on first use and kept.
#pragma once

#include "platform/ui/resource_def.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Registers a resource's JSON text under name (copied); replaces an earlier
// text of the same name.
void addResource(std::string_view name, std::string_view json);

// The resource's definitions, or nullptr with status UIE_RESOURCE_NOT_FOUND or
// UIE_BAD_RESOURCE (the fault is reported through reportError).
const ResourceDef* findResource(std::string_view name, int* status = nullptr);

// Names of the registered resources, in registration order.
std::vector<std::string> resourceNames();

} // namespace ui
