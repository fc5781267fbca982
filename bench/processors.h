#pragma once
// The processors a benchmark runs on: the ones this process was given (its affinity, as
// taskset sets it), never others. Each benchmark says in its header which ones they were, and
// a child it starts on N processors runs on the first N of them.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The processors this process may run on, in increasing order.
inline std::vector<int> givenProcessors() {
    std::vector<int> ids;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                ids.push_back(c);
    return ids;
}

// Processor ids as taskset lists them: "0-3,8,10-11".
inline std::string processorList(const std::vector<int>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        char part[32];
        if (j > i)
            std::snprintf(part, sizeof part, "%s%d-%d", text.empty() ? "" : ",", ids[i], ids[j]);
        else
            std::snprintf(part, sizeof part, "%s%d", text.empty() ? "" : ",", ids[i]);
        text.append(part);
        i = j + 1;
    }
    return text.empty() ? std::string("none") : text;
}

// The first count of the given processors (all of them when there are fewer).
inline std::vector<int> firstProcessors(int count) {
    std::vector<int> ids = givenProcessors();
    if (count > 0 && static_cast<std::size_t>(count) < ids.size())
        ids.resize(static_cast<std::size_t>(count));
    return ids;
}

// Keeps the calling thread (and what it starts from now on) to the first count of the given
// processors; false when that cannot be set.
inline bool keepToFirstProcessors(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : firstProcessors(count))
        CPU_SET(c, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// "0-7 (8 processors)": the given processors, for a header line.
inline std::string givenProcessorsText() {
    const std::vector<int> ids = givenProcessors();
    char count[48];
    std::snprintf(count, sizeof count, " (%zu processor%s)", ids.size(), ids.size() == 1 ? "" : "s");
    std::string text = processorList(ids);
    text.append(count);
    return text;
}

// The processor counts of a table by processors: 1, 2, 4 and 8 below the processors given, then
// all of them.
inline std::vector<int> scalingCounts() {
    const int all = std::max<int>(1, static_cast<int>(givenProcessors().size()));
    std::vector<int> counts;
    for (const int n : {1, 2, 4, 8})
        if (n < all)
            counts.push_back(n);
    counts.push_back(all);
    return counts;
}

} // namespace bench
