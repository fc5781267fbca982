// The panel resources' reader (the resources are built in; this guards the
// generator and the loader that share it).
#include "platform/ui/resource_def.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::ResourceDef def;
    std::string error;
    ui::parseResource("fuzz.uir", std::string_view(reinterpret_cast<const char*>(data), size), def, error);
    return 0;
}
