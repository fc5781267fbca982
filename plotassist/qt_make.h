// Making Qt widgets and objects that their parent owns.
#pragma once

#include <memory>
#include <utility>

namespace plotassist {

// Qt widgets belong to their parent (given here, or once placed in a layout or
// handed to a window); they are made with make_unique and handed over, so no
// object is owned twice.
template <class W, class... Args> W* make(Args&&... args) {
    return std::make_unique<W>(std::forward<Args>(args)...).release();
}

} // namespace plotassist
