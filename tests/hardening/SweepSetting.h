// The sweeps' sizes, which a deeper hunt by hand raises from the environment.
#pragma once

#include <cstdint>
#include <cstdlib>

// The whole number (1 to 1000000) in the environment variable `name`; `fallback` without one.
inline int32_t SweepSetting(const char* name, int32_t fallback)
{
    const char* text = getenv(name);
    const long value = text != nullptr ? strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 1000000 ? static_cast<int32_t>(value) : fallback;
}
