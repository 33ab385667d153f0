#pragma once
#include "platform/WindowList.h"

#include <QDialog>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;

// One on-screen window of any application that can be captured or recorded.
// `bounds` is in global points (origin bottom-left of the primary display).
struct RecordableWindow {
    uint32_t id = 0;
    QString name;       // "owner — title", or the owner alone for an untitled window
    QString ownerName;  // "App" when the window list gives none
    QRectF bounds;

    bool operator==(const RecordableWindow &) const = default;

    static QString nameFor(const QString &ownerName, const QString &title);
};

// The candidates among the window manager's windows, front to back: shown on
// the current desktop, at least 80 × 80 points, on the normal layer (no
// docks, desktops, menus or notifications), and never one of this program's
// own windows (a capture of its panel or its chooser is nobody's aim).
std::vector<RecordableWindow> recordableWindows(const std::vector<WindowInfo> &windows);

// The window the chooser offers first: the one that had focus before the
// chooser opened. That is the active window when it is among the candidates;
// while one of this program's own windows is active, the front-most
// candidate, since the window manager raised the window it focused last.
// None for no candidates.
std::optional<uint32_t> preselectedWindow(const std::vector<RecordableWindow> &windows, uint32_t activeWindow);

// Lists the windows on a worker thread (it blocks on the X server) and hands
// the result to `done` on the thread of `context`; dropped when `context` is
// gone by then.
void listRecordableWindows(QObject *context, std::function<void(std::vector<RecordableWindow>)> done,
                           std::function<std::vector<WindowInfo>()> lister = {});

// The chooser: a modal alert with the title, the message and a pop-up of the
// windows' names, `preselected` chosen at first (else the first window).
// Names come from other programs and may be of any length: each item shows
// its name elided to at most kItemTextWidth pixels.
class WindowChooserDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kItemTextWidth = 520;

    WindowChooserDialog(const QString &title, const QString &message, const QString &confirmTitle,
                        const std::vector<RecordableWindow> &windows, QWidget *parent = nullptr,
                        std::optional<uint32_t> preselected = std::nullopt);
    // The window of the selected item after the confirm button, else none.
    std::optional<RecordableWindow> chosenWindow() const;
    QComboBox *popUp() const { return m_popUp; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    std::vector<RecordableWindow> m_windows;
    QComboBox *m_popUp = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Runs the chooser modally. On confirm the chosen window goes to `onChosen`:
// on a later turn of the event loop when `deliverLater` (the still-capture
// flow), at once otherwise (the recording flow). Cancel does nothing.
void presentWindowChooser(const QString &title, const QString &message, const QString &confirmTitle,
                          const std::vector<RecordableWindow> &windows,
                          std::function<void(const RecordableWindow &)> onChosen, bool deliverLater,
                          std::optional<uint32_t> preselected = std::nullopt);
