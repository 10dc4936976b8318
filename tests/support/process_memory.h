#pragma once
// What of a mapping the process itself holds in memory, as the kernel counts it in its peak
// (VmHWM): the Rss of /proc/self/smaps. mincore cannot tell it: it answers for the page cache, which
// keeps a file's pages whatever the process lets go.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// The bytes the process holds of the mappings that overlap [data, data + bytes) (a mapping cut in
// two by a fault past a file's end counts whole), or of the mappings of file when data is null.
inline std::size_t ProcessResidentBytes(const void* data, std::size_t bytes,
                                        const std::filesystem::path& file = {}) {
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t last = first + bytes;
    const std::string path = file.empty() ? std::string() : std::filesystem::canonical(file).string();
    std::ifstream smaps("/proc/self/smaps");
    std::size_t resident = 0;
    bool counted = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long begin = 0, end = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%llx%c%llx", &begin, &dash, &end) == 3 && dash == '-') {
            counted = data ? begin < last && end > first
                           : line.size() >= path.size() &&
                                 line.compare(line.size() - path.size(), path.size(), path) == 0;
            continue;
        }
        std::size_t kb = 0;
        if (counted && std::sscanf(line.c_str(), "Rss: %zu kB", &kb) == 1)
            resident += kb * 1024;
    }
    return resident;
}

// The same of every mapping of file.
inline std::size_t FileResidentBytes(const std::filesystem::path& file) {
    return ProcessResidentBytes(nullptr, 0, file);
}
