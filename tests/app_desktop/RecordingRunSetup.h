// What the real-process recording tests share: where recordings land, and a
// clean start (no captures, no history) with the recording settings a test
// needs, stored before the program starts.
#pragma once

#include "app_desktop/RealProcessDriver.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace realprocess {

inline QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }

inline QStringList recordings()
{
    return QDir(picturesFolder()).entryList({QStringLiteral("Vellumark-*.mp4")}, QDir::Files, QDir::Name);
}

inline void pressRecordShortcut()
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                  QStringLiteral("ctrl+shift+super+r")});
}

// The recording settings start from the defaults with a one-second
// countdown; `adjust` changes what the test is about.
template <typename Adjust>
void storeRecordingConfig(Adjust adjust)
{
    SettingsStore settings;
    RecordingConfig config;
    config.countdownSeconds = 1;
    adjust(config);
    config.save(settings);
}

template <typename Adjust>
void freshRecordings(Adjust adjust)
{
    QDir(picturesFolder()).removeRecursively();
    QFile::remove(historyFile());
    storeRecordingConfig(adjust);
}

inline void freshRecordings()
{
    freshRecordings([](RecordingConfig &) {});
}

}  // namespace realprocess
