// The name the user logged in with.
#pragma once

#include <string>

namespace os {

// The account name of the real user, else $LOGNAME, else $USER; empty when
// none is known.
std::string loginName();

} // namespace os
