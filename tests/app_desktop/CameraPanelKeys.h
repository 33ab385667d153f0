// Sets up the camera on the real program's Capture page as a user does: a
// click on "Capture" in the sidebar, a click on the "Webcam PiP" switch, then
// Tab to the "When to place" and "Background" pickers and a choice made in
// each with the arrow keys. Where the switch is and how many Tabs each
// picker takes is read from the same main window built in this process, laid
// out at the real window's size with the same settings and displays, its
// focus moved by the same Tab key events.
#pragma once

#include "app/coordinator/AppSection.h"
#include "app/coordinator/AppState.h"
#include "app/shell/MainWindow.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/Platform.h"
#include "recording/RecordingConfig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>

namespace realprocess {

// The program's stored recording settings, as it wrote them last.
inline RecordingConfig storedRecordingConfig()
{
    SettingsStore settings;
    return RecordingConfig::load(settings);
}

// The main window of this process in the state the program's would be in
// after a click on the sidebar's Capture row, with `config` stored.
class CapturePageModel {
public:
    CapturePageModel(QSize clientSize, const RecordingConfig &config) : m_center(std::make_unique<FakeKeyGrabber>())
    {
        AppStateDependencies d = coordinatorDependencies(m_dir);
        config.save(*d.defaults);
        d.hotkeyCenter = &m_center;
        d.windowPeek = std::make_shared<FakeSwitcher>();
        d.snapPalette = std::make_shared<FakeSnapPalette>();
        d.watchMemoryPressure = false;
        // The page says how many displays there are, on a line of its own.
        d.displays = platform::displays();
        m_state = std::make_unique<AppState>(std::move(d));
        m_window = std::make_unique<MainWindow>(*m_state, true);
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->resize(clientSize);
        m_window->show();
        settle();
        if (auto *row = m_window->findChild<QAbstractButton *>(sidebarIdentifier(AppSection::capture))) {
            row->setFocus(Qt::MouseFocusReason);
            row->click();
        }
        settle();
    }

    // Where a widget's centre is, relative to the window (a check box's
    // box: it answers there and on its label only).
    std::optional<QPoint> offsetOf(const QString &name) const
    {
        auto *widget = m_window->findChild<QWidget *>(name);
        if (!widget || !widget->isVisible()) return std::nullopt;
        if (qobject_cast<QCheckBox *>(widget)) return widget->mapTo(m_window.get(), QPoint(8, widget->height() / 2));
        return widget->mapTo(m_window.get(), widget->rect().center());
    }

    // How many Tab presses move the focus from the widget `from` (focused
    // first, as a click or earlier Tabs leave it) to `to`; nothing when Tab
    // never reaches it.
    std::optional<int> tabsBetween(const QString &from, const QString &to)
    {
        auto *start = m_window->findChild<QWidget *>(from);
        if (!start) return std::nullopt;
        start->setFocus(Qt::TabFocusReason);
        for (int presses = 0; presses < 80; ++presses) {
            QWidget *focus = m_window->focusWidget();
            if (!focus) return std::nullopt;
            if (focus->objectName() == to) return presses;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(focus, &press);
            settle();
        }
        return std::nullopt;
    }

private:
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    QTemporaryDir m_dir;
    SystemHotkeyCenter m_center;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_window;
};

inline void pressTimes(Input &input, xkb_keysym_t key, int times)
{
    for (int i = 0; i < times; ++i) input.chord({key});
}

// From a program started with no recording settings: the camera switched on,
// placed after recording when `placedAfter` ("When to place" one entry
// down), and the background picker moved `steps` entries down from "Camera
// as-is" ("Blur background" is one, "Only me (transparent)" three); then the
// settings as the program stored them. Each failure says what the test saw.
inline std::optional<RecordingConfig> switchCameraOnWithBackground(RecordingVellumark &app, Input &input, int steps,
                                                                   bool placedAfter = false)
{
    const QString mainTitle = QStringLiteral("Vellumark");
    Screen screen;
    const auto main = settledWindow(
        screen, [&] { return screen.window(app.pid(), mainTitle, WindowType::normal); }, Settled::active);
    if (!main) {
        ADD_FAILURE() << "the main window never became active: " << screen.describe(app.pid(), mainTitle);
        return std::nullopt;
    }
    const QSize size = main->clientPixelFrame.size();
    const QString toggle = QStringLiteral("recordingWebcamToggle"), placement = QStringLiteral("recordingWebcamPlacement"),
                  background = QStringLiteral("recordingWebcamBackground");
    RecordingConfig config;
    CapturePageModel off(size, config);
    const auto row = off.offsetOf(sidebarIdentifier(AppSection::capture));
    const auto toSwitch = off.offsetOf(toggle);
    config.webcamEnabled = true;
    CapturePageModel on(size, config);
    const auto toPlacement = on.tabsBetween(toggle, placement);
    config.webcamPlacement = QStringLiteral("afterRecording");
    CapturePageModel after(size, config);
    const auto toPicker = placedAfter ? after.tabsBetween(placement, background) : on.tabsBetween(toggle, background);
    if (!row || !toSwitch || !toPlacement || !toPicker) {
        ADD_FAILURE() << "the Capture page's layout has no camera switch, or no way by Tab from it to the camera's pickers";
        return std::nullopt;
    }
    input.click(main->clientPixelFrame.topLeft() + *row);
    input.click(main->clientPixelFrame.topLeft() + *toSwitch);
    if (!waitFor([] { return storedRecordingConfig().webcamEnabled; })) {
        ADD_FAILURE() << "a click on the Webcam PiP switch never turned the camera on";
        return std::nullopt;
    }
    if (placedAfter) {
        pressTimes(input, XKB_KEY_Tab, *toPlacement);
        input.chord({XKB_KEY_Down});
        if (!waitFor([] { return storedRecordingConfig().webcamPlacement == QStringLiteral("afterRecording"); })) {
            ADD_FAILURE() << "the placement picker never chose to place the camera after recording";
            return std::nullopt;
        }
    }
    pressTimes(input, XKB_KEY_Tab, *toPicker);
    pressTimes(input, XKB_KEY_Down, steps);
    const QString wanted = QStringList{QStringLiteral("none"), QStringLiteral("blur"), QStringLiteral("solid"),
                                       QStringLiteral("personOnly")}
                               .value(steps);
    if (steps > 0 && !waitFor([&] { return storedRecordingConfig().webcamBackground == wanted; })) {
        ADD_FAILURE() << "the background picker never chose " << wanted.toStdString() << "; stored: "
                      << storedRecordingConfig().webcamBackground.toStdString();
        return std::nullopt;
    }
    return storedRecordingConfig();
}

}  // namespace realprocess
