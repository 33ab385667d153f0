#pragma once
#include "hotkeys/HotkeyModifiers.h"
#include "platform/Displays.h"
#include "platform/ScreenAreas.h"
#include "switcher/SwitcherKeys.h"
#include "switcher/WindowPeekActions.h"
#include "switcher/WindowPeekArrange.h"
#include "switcher/WindowPeekPreferences.h"
#include "switcher/WindowPeekServices.h"
#include "switcher/WindowPeekSession.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>

class KeyboardGrab;
class WindowPeekPanel;

// The desktop as it was when the switcher was asked to appear: who had the
// focus, the screens and where the pointer was.
struct WindowPeekDesktopMoment {
    std::optional<int32_t> frontmostPID;
    uint32_t activeWindow = 0;
    std::vector<ScreenArea> screens;  // global points, the main screen first
    std::optional<QPointF> pointer;   // global points
    CoordinateSpace space;            // global points to root pixels, to place the panel
};

// Reads that moment off the GUI thread.
class WindowPeekDesktopState {
public:
    virtual ~WindowPeekDesktopState() = default;
    // `done` runs on the GUI thread unless `context` is gone.
    virtual void read(QObject *context, std::function<void(WindowPeekDesktopMoment)> done) = 0;
    // Whether other programs' windows can be moved (a window manager that
    // takes such requests runs); answers from what it last learnt.
    virtual bool accessibilityTrusted() = 0;
};

// The spine of the window switcher: turns a request into a showing (a
// session built from the window list, in a panel on the screen under the
// pointer), holds the keyboard while a release-to-select showing is up (a
// showing that stays until dismissed is an ordinary focused window), loads
// window pictures and ends the showing by focusing the chosen window or
// handing the focus back.
// GUI thread only. Work that waits (the list, the pictures, the actions)
// runs off the GUI thread; each answer carries the generation of the showing
// that asked, and is dropped when that showing has ended.
class WindowPeekController : public QObject {
    Q_OBJECT
public:
    struct Services {
        WindowPeekWindowSource *windows = nullptr;
        WindowPeekPictureSource *pictures = nullptr;
        WindowPeekActionSink *actions = nullptr;
        WindowPeekDesktopState *desktop = nullptr;
        KeyboardGrab *keyboard = nullptr;  // none: keys reach the panel through the toolkit only
    };

    explicit WindowPeekController(Services services, QObject *parent = nullptr);
    ~WindowPeekController() override;

    // Providers and sinks the application installs.
    std::function<WindowPeekPreferences()> preferences = [] { return WindowPeekPreferences::defaults(); };
    std::function<double()> snapGap = [] { return 8.0; };
    std::function<void()> onDismiss;
    std::function<void(const QString &)> onArrangeApplied;

    // Published state; `changed` announces every change of it.
    bool isPresented() const { return m_isPresented; }
    const std::optional<WindowPeekSession> &session() const { return m_session; }
    uint64_t thumbnailEpoch() const { return m_thumbnailEpoch; }
    bool isSearchFieldFocused() const { return m_isSearchFieldFocused; }
    void setSearchFieldFocused(bool focused);
    const QHash<uint32_t, QImage> &thumbnailCache() const { return m_thumbnailCache; }
    QImage appIcon(const WindowPeekEntry &entry) const;
    WindowPeekPanel *panel() const;
    const std::optional<WindowPeekShortcut> &activeShortcut() const { return m_activeShortcut; }
    const WindowPeekReleaseTracker &releaseTracker() const { return m_releaseTracker; }
    bool didFocusTarget() const { return m_didFocusTarget; }
    // A showing is being prepared (its list not yet in).
    bool isPresenting() const { return m_presenting; }

    // The default slot: Alt+Tab, all windows, release to select.
    static WindowPeekShortcut defaultShortcut();

    void present(std::optional<WindowPeekShortcut> shortcut = std::nullopt,
                 std::optional<QString> targetBundleID = std::nullopt,
                 std::optional<int32_t> targetPID = std::nullopt);
    void presentOrAdvance();
    void dismiss(bool notify);
    void commitSelection();
    // Readies what the first showing would otherwise build at the press, at
    // once. Only the first call counts.
    void prepareFirstShowing();
    void purgeCaches();
    void bringToFront();
    void fitPanel();
    void closeStrayPanels();
    // The maximum panel size on the session's screen (800 × 500 without one).
    QSizeF maximumPanelSize() const;

    // Keys and the view's controls (SwitcherKeys.cpp).
    // True when the switcher used the key; false lets it through to the
    // panel's focused control.
    bool handleKeyDown(const WindowPeekKeyPress &key);
    void handleFlagsChanged(HotkeyModifiers held);
    void setQuery(const QString &text);
    void deleteBackward();
    void moveSelection(WindowPeekNavDirection direction);
    void focusSearch();
    void selectEntry(int index, const WindowPeekEntry &entry);
    // A middle click on an entry: closes its window when the preferences say
    // so, and does nothing otherwise.
    void middleClickEntry(const WindowPeekEntry &entry);
    void performAction(WindowPeekEntryAction action, const WindowPeekEntry &entry);

    // Arrange mode (SwitcherArrangeMode.cpp).
    void enterArrangeMode();
    void exitArrangeMode();
    void toggleArrangeMode();
    void clearMarks();
    // False when nothing could be started (the reason goes to
    // onArrangeApplied); true once the windows are being moved, whose
    // outcome follows as a notice.
    bool applyArrange(WindowPeekArrangePreset preset);
    QRectF arrangeVisibleFrame(const std::vector<WindowPeekEntry> &targets) const;
    std::optional<ScreenArea> screenContaining(const WindowPeekEntry &entry) const;

signals:
    void changed();
    // The panel of a showing is on screen / every picture asked for is in.
    void panelShown();
    void picturesLoaded();
    // A picture was stored for this window (`thumbnailEpoch` rose).
    void thumbnailStored(uint32_t windowID);
    // The icons of the showing's windows are in.
    void iconsLoaded();

private:
    struct PendingPresent {
        uint64_t generation = 0;
        WindowPeekPreferences preferences;
        WindowPeekShortcut shortcut;
        bool armed = false;
        std::optional<QString> targetBundleID;
        std::optional<int32_t> targetPID;
        std::optional<std::vector<WindowPeekEntry>> entries;
        std::optional<WindowPeekDesktopMoment> moment;
        // Presses of the shortcut again, and keys the grab took, before the
        // panel showed: a quick Alt+Tab, Tab counts both Tabs.
        int advances = 0;
        std::vector<WindowPeekKeyPress> keys;
    };
    void finishPresent();
    bool makePanel();
    std::optional<ScreenArea> targetScreen() const;
    QRectF panelFrame(const ScreenArea &screen) const;
    // The pixels a picture is drawn into in this showing's tiles or rows.
    QSizeF drawnPictureSize() const;
    void installMonitors(bool grabKeyboard);
    void removeMonitors();
    void loadIconsAndPictures(uint64_t generation);
    void loadThumbnails(const std::vector<uint32_t> &windowIDs, uint64_t generation);
    void storeThumbnail(const QImage &picture, uint32_t windowID);
    void publish(const WindowPeekSession &session);
    void onKeyboardModifiers(uint32_t modifiers);
    void onKeyboardSettled();
    void takeKey(const WindowPeekKeyPress &key);

    Services m_services;
    bool m_isPresented = false;
    bool m_presenting = false;
    std::optional<WindowPeekSession> m_session;
    QPointer<WindowPeekPanel> m_panel;
    bool m_monitorsInstalled = false;
    // The keyboard grab was answered (held or refused): the panel shows only
    // then, so that no key pressed once it is visible goes anywhere else.
    bool m_keyboardSettled = true;
    // This showing holds the keyboard (release to select only).
    bool m_keyboardGrabbed = false;
    WindowPeekReleaseTracker m_releaseTracker{WindowPeekActivation::keepOpen, {}, {}};
    std::optional<WindowPeekShortcut> m_activeShortcut;
    QHash<uint32_t, QImage> m_thumbnailCache;
    // The showing's windows whose pictures were not kept from before.
    std::optional<std::vector<uint32_t>> m_picturesToRead;
    QSizeF m_drawnPictureSize = kWindowPeekPictureSize;
    uint64_t m_thumbnailEpoch = 0;
    bool m_preparedFirstShowing = false;
    // This showing had the picture source follow its windows' changes.
    bool m_followingPictures = false;
    bool m_isSearchFieldFocused = false;
    std::optional<PendingPresent> m_pending;
    uint64_t m_presentGeneration = 0;
    std::optional<WindowPeekDesktopMoment> m_moment;
    bool m_didFocusTarget = false;
    uint32_t m_lastKeyTime = 0;
};
