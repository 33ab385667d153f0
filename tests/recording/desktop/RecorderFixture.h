#pragma once
// What the recorder's desktop tests share: the left monitor, plain settings,
// a fixture with a temporary folder and a recorder that is stopped at the end.
#include "capture/CaptureErrors.h"
#include "platform/x11/X11Displays.h"
#include "recording/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

inline bool isError(const AnyCaptureError &e, RecordingError expected)
{
    const auto *r = std::get_if<RecordingError>(&e);
    return r && *r == expected;
}

inline DisplayInfo leftDisplay()
{
    for (const auto &d : X11Displays().displays())
        if (d.name == QLatin1String("VM-LEFT")) return d;
    return X11Displays().displays().front();
}

inline RecordingConfig config30(bool systemAudio = false, bool microphone = false)
{
    RecordingConfig c;
    c.fps = 30;
    c.systemAudioEnabled = systemAudio;
    c.microphoneEnabled = microphone;
    c.showCursor = true;
    return c;
}

struct RecorderFixture : ::testing::Test {
    QTemporaryDir dir;
    ScreenRecorder recorder;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    void TearDown() override
    {
        if (qEnvironmentVariableIsSet("VM_KEEP"))
            for (const auto &f : QDir(dir.path()).entryList(QDir::Files)) QFile::copy(dir.filePath(f), QStringLiteral("/tmp/vm_keep_") + f);
        if (recorder.isRecording()) (void)recorder.stop();
    }
};

// Sleeps and says how long really passed: a loaded machine oversleeps, and
// the recording's length must match the time that passed, not the request.
inline double nap(std::chrono::milliseconds d)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(d);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
