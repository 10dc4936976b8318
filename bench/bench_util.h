#pragma once
// What the two benchmark programs share: timing, medians and the process's memory figures.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using BenchClock = std::chrono::steady_clock;

template <class F>
double TimeMs(F&& f) {
    const auto a = BenchClock::now();
    f();
    return std::chrono::duration<double, std::milli>(BenchClock::now() - a).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A field of /proc/self/status in kB (VmHWM: the peak resident memory), or -1.
inline long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}
