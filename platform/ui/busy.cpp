/*
 * Counts nested guards in the shared model state and notifies only when the count leaves zero or
 * returns to it.
 */
#include "platform/ui/busy.h"

#include "platform/ui/model_state.h"

namespace ui {

using detail::notify;
using detail::state;

BusyGuard::BusyGuard() {
    if (state().busy++ == 0)
        notify(Change::Busy, 1);
}

BusyGuard::~BusyGuard() {
    auto& s = state();
    if (s.busy > 0 && --s.busy == 0)
        notify(Change::Busy, 0);
}

bool isBusy() {
    return state().busy > 0;
}

} // namespace ui
