// The user-interface run-time in one include: panels, controls, menus, graphs,
// popups, events and the event loop. See model.h for what the model holds and
// the thread it belongs to.
#pragma once

#include "platform/ui/backends.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/observer.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/status_codes.h"
#include "platform/ui/user_input.h"
