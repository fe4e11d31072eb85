#pragma once

#include <algorithm>
#include <vector>

// The figure the benchmarks report of several runs or samples: the middle value (the
// upper one of an even count), 0 when there is none.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
