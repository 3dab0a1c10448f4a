// The resident memory of this process as Linux reports it in /proc/self/status.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// A "Vm..." line of /proc/self/status in MiB (0 when the line is missing).
inline double status_mib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;  // kB
    }
    return 0;
}

inline double rss_mib() {
    return status_mib("VmRSS");
}

// The largest resident size since the start or since the last `reset_peak_rss`.
inline double peak_rss_mib() {
    return status_mib("VmHWM");
}

inline void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace bench
