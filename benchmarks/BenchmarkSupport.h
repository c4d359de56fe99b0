// Helpers that benchmarks of whole transfers share: resident-memory figures
// from /proc and a main() that interleaves the repetitions of the benchmarks
// it runs, so that a comparison's two sides see the same machine state.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace QuillBenchmarks {

// A "<field>: <n> kB" line of /proc/self/status (VmRSS:, VmHWM:), in kB.
inline long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// Starts the peak resident memory (VmHWM) again from what the process holds now.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline int runInterleaved(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave.data());
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace QuillBenchmarks
