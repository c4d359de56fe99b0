// Resident memory for the soak tests, and whether it can be compared: under
// the asan build freed memory sits in quarantine, so figures are only
// printed there and LeakSanitizer, at the end of the process, is the check.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace QuillTesting {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool MemoryIsComparable = false;
#else
inline constexpr bool MemoryIsComparable = true;
#endif

// Resident memory of this process, after handing freed memory back.
inline double residentMegabytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace QuillTesting
