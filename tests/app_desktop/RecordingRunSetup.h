// What the real-process recording tests share: where recordings land, a
// clean start (no captures, no history) with the recording settings a test
// needs, stored before the program starts, the program run with its
// recording notices read, and a recording of the left monitor made as a user
// makes one.
#pragma once

#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RealProcessDriver.h"
#include "platform/AudioCapture.h"
#include "platform/SettingsStore.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// The path of a history entry's file.
inline QString historyFilePath(int index)
{
    return picturesFolder() + QLatin1Char('/') + historyItems()[index].toObject().value("fileName").toString();
}

// How long a movie's video plays: until its last picture has stood for a
// frame (as the program reads it); negative when it can't tell.
inline double videoSeconds(const QString &path) { return Mp4Writer::videoSeconds(path).value_or(-1); }

// One run of the program, its recording notices read from what it writes
// (and passed on to the test's output): when each recording began (the end
// of its countdown) and when the user stopped it, on the monotonic clock,
// and why a recording could not start. Killed at the end if still running.
class RecordingVellumark {
public:
    bool start(const QStringList &extraArguments = {})
    {
        SettingsStore settings;
        settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.corvanta.vellumark.recording.info=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readNotices(); });
        m_process.start(binary(), QStringList{QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")} +
                                      extraArguments);
        if (!m_process.waitForStarted()) return false;
        return waitFor([&] { return (m_main = m_screen.window(pid(), QStringLiteral("Vellumark"))).has_value(); });
    }
    qint64 pid() const { return m_process.processId(); }
    const std::optional<WindowInfo> &mainWindow() const { return m_main; }
    std::optional<WindowInfo> waitForWindow(const QString &title, int timeoutMs = 30000)
    {
        return m_screen.waitForWindow(pid(), title, timeoutMs);
    }
    bool mainWindowShown() { return m_screen.window(pid(), QStringLiteral("Vellumark")).has_value(); }

    const std::vector<int64_t> &began() const { return m_began; }
    const std::vector<int64_t> &stopped() const { return m_stopped; }
    const QStringList &startFailures() const { return m_startFailures; }
    // Whether a line the program wrote to its log holds `text`.
    bool logged(const QString &text) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString &line) { return line.contains(text); });
    }
    bool waitForBegin(size_t count) { return waitFor([&] { return m_began.size() >= count; }); }

    int waitForExit(int timeoutMs = 10000)
    {
        if (!m_process.waitForFinished(timeoutMs)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    ~RecordingVellumark()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    void readNotices()
    {
        m_pending += m_process.readAllStandardError();
        static const QRegularExpression notice(QStringLiteral("recording (began|stopped) at (\\d+) ms"));
        static const QRegularExpression failure(QStringLiteral("the recording could not start: (.*)$"));
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            std::fprintf(stderr, "%s\n", qUtf8Printable(line));
            m_lines << line;
            if (const auto m = notice.match(line); m.hasMatch())
                (m.captured(1) == QLatin1String("began") ? m_began : m_stopped).push_back(m.captured(2).toLongLong() * 1'000'000);
            else if (const auto f = failure.match(line); f.hasMatch())
                m_startFailures << f.captured(1);
        }
    }

    QProcess m_process;
    Screen m_screen;
    std::optional<WindowInfo> m_main;
    QByteArray m_pending;
    std::vector<int64_t> m_began, m_stopped;
    QStringList m_startFailures;
    QStringList m_lines;
};

// Waits until the program holds the recording shortcut's key grab: a grab
// of ours is refused. Ours, when the server grants it, is given up in the
// same breath (both requests travel together and the server takes them one
// after the other), so that the program's own grab, made at start, never
// meets it and is never refused because of the test.
inline bool waitForRecordShortcutHeld()
{
    XConnection conn;
    X11Keymap keymap(conn.get());
    const auto code = keymap.keyCodeForKeysym(XKB_KEY_r);
    if (!conn.ok() || !code) return false;
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    return waitFor([&] {
        const xcb_void_cookie_t grab =
            xcb_grab_key_checked(conn, 1, conn.root(), modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_ungrab_key(conn, *code, conn.root(), modifiers);
        XReply<xcb_generic_error_t> error(xcb_request_check(conn, grab));
        return error && error->error_code == XCB_ACCESS;
    });
}

// Starts a recording of the left monitor as a user does once the program
// listens for its shortcut: the shortcut once, then Record in the display
// picker once it is on screen. Says what the program did not do.
inline ::testing::AssertionResult startLeftMonitorRecording(RecordingVellumark &app, Input &input)
{
    if (!waitForRecordShortcutHeld()) return ::testing::AssertionFailure() << "the recording shortcut was never registered";
    const auto confirm = displayPickerButton(QStringLiteral("displayPickerConfirm"));
    if (!confirm) return ::testing::AssertionFailure() << "no Record button in the display picker's layout";
    pressRecordShortcut();
    if (!waitForDisplayPicker(app.pid())) return ::testing::AssertionFailure() << "the display picker never showed";
    input.click(*confirm);
    return ::testing::AssertionSuccess();
}

// The same, until the program says the recording began (its countdown is over).
inline ::testing::AssertionResult beginLeftMonitorRecording(RecordingVellumark &app, Input &input)
{
    const size_t count = app.began().size() + 1;
    if (auto started = startLeftMonitorRecording(app, input); !started) return started;
    if (!app.waitForBegin(count)) return ::testing::AssertionFailure() << "no recording began after the countdown";
    return ::testing::AssertionSuccess();
}

// Starts a recording of every monitor as a user does: the shortcut, Select
// all in the display picker, then Enter. Says what the program did not do.
inline ::testing::AssertionResult startAllMonitorsRecording(RecordingVellumark &app, Input &input)
{
    if (!waitForRecordShortcutHeld()) return ::testing::AssertionFailure() << "the recording shortcut was never registered";
    pressRecordShortcut();
    if (!waitForDisplayPicker(app.pid())) return ::testing::AssertionFailure() << "the display picker never showed";
    const auto all = displayPickerButton(QStringLiteral("displayPickerSelectAll"), false);
    if (!all) return ::testing::AssertionFailure() << "no Select all button in the display picker's layout";
    input.click(*all);
    input.chord({XKB_KEY_Return});
    return ::testing::AssertionSuccess();
}

// Stops the running recording with the shortcut and waits for the history
// to list `entries` recordings.
inline ::testing::AssertionResult stopRecordingInto(size_t entries)
{
    pressRecordShortcut();
    if (!waitFor([&] { return size_t(historyItems().size()) >= entries; }))
        return ::testing::AssertionFailure() << "the history lists " << historyItems().size() << " of " << entries
                                             << " recordings after the stop";
    return ::testing::AssertionSuccess();
}

// A movie that covers a recording from the end of its countdown to the
// moment the user stopped it: not shorter by more than half a frame (its
// pictures land on the frame grid), and not longer than the moment it takes
// the stop to reach the recorder.
inline ::testing::AssertionResult coversRecording(double movieSeconds, int64_t beganNs, int64_t stoppedNs, int fps = 30)
{
    const double span = (stoppedNs - beganNs) / 1e9;
    if (movieSeconds >= span - 0.5 / fps - 0.005 && movieSeconds <= span + 0.5) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a movie of " << movieSeconds << " s for a recording that began and was stopped "
                                         << span << " s apart";
}

}  // namespace realprocess
