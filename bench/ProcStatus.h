// Figures of a process's /proc/<pid>/status, for the memory benchmarks.
#pragma once

#include <fstream>
#include <string>

namespace benchproc {

// A field of the status file ("VmRSS", "RssAnon", …) in MB, or -1 when the
// process is gone; `pid` "self" reads this process.
inline double statusMB(const std::string &pid, const char *field)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return -1;
}

inline double statusMB(long long pid, const char *field) { return statusMB(std::to_string(pid), field); }

}  // namespace benchproc
