/*
 * Looks the real user id up in the account database and falls back on LOGNAME, then USER, passing
 * over empty values; the result is copied out before the lookup buffer goes away.
 */
#include "platform/os/login.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace os {

std::string loginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0] != '\0')
        return found->pw_name;
    for (const char* name : {"LOGNAME", "USER"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0')
            return value;
    }
    return {};
}

} // namespace os
