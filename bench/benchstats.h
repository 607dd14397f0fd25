#pragma once

// Every figure of the benchmarks is a median over runs, printed with the
// smallest and largest run beside it, so one lucky or unlucky run shows.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace benchstats {

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
    int runs = 0;
};

inline Summary summarize(std::vector<double> values) {
    Summary s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    s.runs = int(n);
    return s;
}

// "12.3 ms (median of 5, 11.0–13.1)"; `digits` after the point.
inline std::string text(const Summary& s, const char* unit, int digits = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.*f%s%s (median of %d, %.*f–%.*f)", digits, s.median,
                  *unit ? " " : "", unit, s.runs, digits, s.min, digits, s.max);
    return buf;
}

inline std::string text(const std::vector<double>& values, const char* unit, int digits = 0) {
    return text(summarize(values), unit, digits);
}

} // namespace benchstats
