#pragma once
// What the benchmarks that weigh ours against a peer program share: the peer
// run as a child with its own CPU time, this process's CPU time, the load,
// and a figure's spread over the pairs of one run.
#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchpeer {

inline double cpuSeconds(const rusage &r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of every thread of this process so far.
inline double selfCpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

struct Run {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;  // the child and every child it waited for
};

// Runs `args` to its end; its standard output goes to `stdoutPath` (or
// nowhere), its errors nowhere.
inline Run runChild(const QStringList &args, const QString &stdoutPath = {})
{
    std::vector<QByteArray> owned;
    for (const QString &a : args) owned.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out = stdoutPath.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(stdoutPath);
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644), e = open("/dev/null", O_WRONLY);
        dup2(o, 1);
        dup2(e, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    run.cpuMs = cpuSeconds(usage) * 1000;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The one-minute load average.
inline double load1()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : 0;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> v)
{
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// "name min/median/max" with two decimals, one line.
inline void printSpread(const char *name, const std::vector<double> &values)
{
    const Spread s = spread(values);
    std::printf("  %-34s %.2f / %.2f / %.2f  (min / median / max of %zu)\n", name, s.min, s.median, s.max, values.size());
}

// Runs both sides of a pair, the one going first changing from pair to pair,
// so neither always meets the machine as the other left it.
inline void runPair(bool &oursFirst, const std::function<void()> &ours, const std::function<void()> &peer)
{
    if (oursFirst) {
        ours();
        peer();
    } else {
        peer();
        ours();
    }
    oursFirst = !oursFirst;
}

// Ratios ours / peer, pair by pair.
inline std::vector<double> ratios(const std::vector<double> &ours, const std::vector<double> &peer)
{
    std::vector<double> out;
    for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
        if (peer[i] > 0) out.push_back(ours[i] / peer[i]);
    return out;
}

}  // namespace benchpeer
