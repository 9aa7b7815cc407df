#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace bm::test {

// The address space the process maps now, in bytes: a death test that limits it (RLIMIT_AS) leaves
// room above this for what it means to let through.
inline rlim_t mappedBytes()
{
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace bm::test
