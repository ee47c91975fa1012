#pragma once
// What the engine benchmark's sections share: timing, memory, order
// statistics and seed mixing.

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A line of /proc/self/status in MB (Linux; 0 elsewhere).
inline double status_mb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
    return 0;
}

// Restarts the peak resident memory (VmHWM) from what is resident now
// (Linux; nothing elsewhere).
inline void forget_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Prints `title` with the thread count, then runs `self` once per case,
// `option` N for N in 0..count-1, each in its own process so that its peak
// memory is its own.
inline void run_cases_apart(const char *self, const char *title, const char *option, int count)
{
    const int threads = cv::getNumThreads();
    std::printf("\n== %s, %d thread%s ==\n", title, threads, threads > 1 ? "s" : "");
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        const std::string cmd = std::string("\"") + self + "\" " + option + " " + std::to_string(i) + " --threads "
                                + std::to_string(threads);
        if (std::system(cmd.c_str()) != 0)
            std::printf("  case %d failed\n", i);
        std::fflush(stdout);
    }
}

struct Stats
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double rms() const
    {
        double s = 0;
        for (double v : values)
            s += v * v;
        return values.empty() ? 0 : std::sqrt(s / values.size());
    }
    double quantile(double q) const
    {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Nearby seeds give correlated first draws from cv::RNG; mix them first.
inline std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

} // namespace bench
