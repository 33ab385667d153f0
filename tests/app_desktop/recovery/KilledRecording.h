// A recording of the real program cut off by SIGKILL, and what of it the
// file holds as the kill left it: shared by the recovery test and the
// benchmark that reports how much a kill keeps.
#pragma once

#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "platform/AudioCapture.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

namespace realprocess {

inline QString dataFolder() { return QFileInfo(historyFile()).path(); }

// Seconds of each stream as ffprobe reads them from the packets: codec type
// -> the last packet's time and one packet more. A packet's own length is
// not always in the file (a fragmented movie leaves it out, and a finished
// one guesses the last from a gap that dropped pictures left): the step
// between most packets is.
inline QMap<QString, double> streamSeconds(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "packet=codec_type,pts_time", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    QMap<QString, std::vector<double>> times;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(',');
        if (f.size() >= 2) times[f[0]].push_back(f[1].toDouble());
    }
    QMap<QString, double> end;
    for (auto it = times.begin(); it != times.end(); ++it) {
        std::vector<double> &t = it.value();
        std::sort(t.begin(), t.end());
        std::vector<double> steps;
        for (size_t i = 1; i < t.size(); ++i) steps.push_back(t[i] - t[i - 1]);
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        end[it.key()] = t.back() + (steps.empty() ? 0.0 : steps[steps.size() / 2]);
    }
    return end;
}

struct KilledRecording {
    QString path;
    double recorded = 0;  // seconds from the recording's beginning to the kill
};

// From no captures and no history, with `config` stored: records the left
// monitor until `seconds` after the program says the recording began, the
// machine kept busy meanwhile when `busy`, then kills the program.
inline ::testing::AssertionResult recordThenKill(const RecordingConfig &config, std::chrono::seconds seconds, bool busy,
                                                 KilledRecording &killed)
{
    QDir(picturesFolder()).removeRecursively();
    QDir(dataFolder()).removeRecursively();
    {
        SettingsStore settings;
        config.save(settings);
    }
    RecordingVellumark app;
    if (!app.start()) return ::testing::AssertionFailure() << "the program did not start";
    Input input;
    if (!input.ok()) return ::testing::AssertionFailure() << "no input to the display server";
    if (auto begun = beginLeftMonitorRecording(app, input); !begun) return begun;
    if (recordings().size() != 1)
        return ::testing::AssertionFailure() << recordings().size() << " recordings in the captures folder";
    killed.path = picturesFolder() + "/" + recordings().front();
    std::optional<BusyMachine> load;
    if (busy) load.emplace();
    // Counted from the moment the program says the recording began.
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(app.began().front())) +
                                  seconds);  // lets time pass
    killed.recorded = (monotonicNowNs() - app.began().front()) / 1e9;
    if (::kill(pid_t(app.pid()), SIGKILL) != 0) return ::testing::AssertionFailure() << "the kill failed";
    if (app.waitForExit() != -1) return ::testing::AssertionFailure() << "the program was not killed";
    return ::testing::AssertionSuccess();
}

}  // namespace realprocess
