#include "switcher/SwitcherController.h"

#include "platform/KeyboardGrab.h"
#include "switcher/SwitcherPanel.h"
#include "switcher/SwitcherRow.h"
#include "switcher/SwitcherTile.h"
#include "switcher/WindowPeekCapture.h"

#include <QApplication>
#include <QTimer>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace {

const QString kPanelIdentifier = QStringLiteral("vellumark.windowPeek");
constexpr int kMaxConcurrentPictures = 4;

QRectF usableFrame(const ScreenArea &screen)
{
    return screen.visibleFrame.isEmpty() ? screen.frame : screen.visibleFrame;
}

}  // namespace

WindowPeekController::WindowPeekController(Services services, QObject *parent)
    : QObject(parent), m_services(services)
{
    if (KeyboardGrab *keyboard = m_services.keyboard) {
        connect(keyboard, &KeyboardGrab::keyEvent, this, [this](const GrabbedKeyEvent &event) {
            if (!m_monitorsInstalled || !m_keyboardGrabbed || !event.press) return;
            const WindowPeekKeyPress key = windowPeekKeyPress(event);
            m_lastKeyTime = key.serverTime;
            if (m_pending) m_pending->keys.push_back(key);
            else takeKey(key);
        });
        connect(keyboard, &KeyboardGrab::modifiersChanged, this, &WindowPeekController::onKeyboardModifiers);
        connect(keyboard, &KeyboardGrab::started, this, &WindowPeekController::onKeyboardSettled);
        connect(keyboard, &KeyboardGrab::refused, this, &WindowPeekController::onKeyboardSettled);
    }
}

WindowPeekController::~WindowPeekController()
{
    removeMonitors();
    if (m_panel) delete m_panel.data();
}

WindowPeekPanel *WindowPeekController::panel() const { return m_panel.data(); }

WindowPeekShortcut WindowPeekController::defaultShortcut()
{
    WindowPeekShortcut slot;
    slot.id = QStringLiteral("peek-0");
    slot.enabled = true;
    slot.keyEquivalent = QStringLiteral("tab");
    slot.modifiers = HotkeyModifiers::option();
    slot.scope = WindowPeekScope::allWindows;
    slot.activation = WindowPeekActivation::releaseToSelect;
    return slot;
}

void WindowPeekController::setSearchFieldFocused(bool focused)
{
    if (m_isSearchFieldFocused == focused) return;
    m_isSearchFieldFocused = focused;
    emit changed();
}

QImage WindowPeekController::appIcon(const WindowPeekEntry &entry) const
{
    return m_services.pictures ? m_services.pictures->appIcon(entry) : QImage();
}

void WindowPeekController::present(std::optional<WindowPeekShortcut> shortcut, std::optional<QString> targetBundleID,
                                   std::optional<int32_t> targetPID)
{
    const WindowPeekPreferences prefs = preferences ? preferences() : WindowPeekPreferences::defaults();
    const WindowPeekShortcut chosen =
        shortcut ? *shortcut : (!prefs.shortcuts.empty() ? prefs.shortcuts.front() : defaultShortcut());
    if (m_pending && prefs.enabled && m_pending->shortcut.id == chosen.id &&
        m_pending->targetBundleID == targetBundleID && m_pending->targetPID == targetPID) {
        // The shortcut again before its panel showed: one step on, as it
        // would be with the panel up.
        ++m_pending->advances;
        return;
    }

    m_pending.reset();
    dismiss(false);
    if (!prefs.enabled) return;

    m_activeShortcut = chosen;
    // Release-to-select only when the shortcut's keys are really down: a
    // menu or a command URL opens a showing that stays until dismissed.
    const HotkeyModifiers heldNow(m_services.keyboard ? static_cast<int>(m_services.keyboard->heldModifiers()) : 0);
    const bool armed = !chosen.modifiers.isEmpty() && heldNow.contains(chosen.modifiers);
    m_didFocusTarget = false;

    const uint64_t generation = ++m_presentGeneration;
    m_pending = PendingPresent{generation, prefs, chosen, armed, targetBundleID, targetPID, std::nullopt, std::nullopt};
    m_presenting = true;
    // A release-to-select showing asks for the keyboard now: keys pressed
    // while the list is read are kept for the panel instead of going to the
    // window that had the focus. A showing that stays until dismissed is an
    // ordinary focused window: the keyboard goes wherever the user clicks.
    installMonitors(armed && prefs.activation == WindowPeekActivation::releaseToSelect);

    if (m_services.windows)
        m_services.windows->listWindows(prefs.excludeOwnApp, prefs.ignoredBundleIDs, this,
                                        [this, generation](std::vector<WindowPeekEntry> entries) {
                                            if (!m_pending || m_pending->generation != generation) return;
                                            m_pending->entries = std::move(entries);
                                            finishPresent();
                                        });
    else
        m_pending->entries.emplace();
    if (m_services.desktop)
        m_services.desktop->read(this, [this, generation](WindowPeekDesktopMoment moment) {
            if (!m_pending || m_pending->generation != generation) return;
            m_pending->moment = std::move(moment);
            finishPresent();
        });
    else
        m_pending->moment.emplace();
    if (m_pending && m_pending->entries && m_pending->moment) finishPresent();
}

void WindowPeekController::finishPresent()
{
    if (!m_pending || !m_pending->entries || !m_pending->moment || !m_keyboardSettled) return;
    PendingPresent pending = std::move(*m_pending);
    m_pending.reset();
    m_presenting = false;
    if (pending.generation != m_presentGeneration) return;

    const WindowPeekDesktopMoment &moment = *pending.moment;
    int activeScreen = 0;
    if (moment.pointer) {
        for (size_t i = 0; i < moment.screens.size(); ++i)
            if (moment.screens[i].frame.contains(*moment.pointer)) {
                activeScreen = static_cast<int>(i);
                break;
            }
    }
    std::vector<QRectF> screenFrames;
    for (const ScreenArea &s : moment.screens) screenFrames.push_back(s.frame);
    for (WindowPeekEntry &entry : *pending.entries)
        entry.screenIndex = WindowPeekCapture::screenIndex(screenFrames, entry.bounds);
    const WindowPeekActivation activation =
        pending.armed ? pending.preferences.activation : WindowPeekActivation::keepOpen;
    WindowPeekSession session = WindowPeekSession::start(std::move(*pending.entries), pending.preferences,
                                                         pending.shortcut, activation, moment.frontmostPID,
                                                         activeScreen);
    if (pending.targetPID) {
        session.frontmostPID = pending.targetPID;
        session.scope = WindowPeekScope::sameApp;
        session.refilter(true);
    } else if (pending.targetBundleID) {
        std::erase_if(session.entries,
                      [&](const WindowPeekEntry &e) { return e.bundleID != pending.targetBundleID; });
        session.refilter(true);
    } else if (moment.frontmostPID) {
        // Start on the window after the front application's: one press of
        // the shortcut goes back to where the user was before.
        const auto &list = session.filtered;
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const WindowPeekEntry &e) { return e.ownerPID == *moment.frontmostPID; });
        if (it != list.end() && list.size() > 1)
            session.selectedIndex = static_cast<int>((std::distance(list.begin(), it) + 1) % list.size());
    }
    if (session.filtered.empty()) {
        removeMonitors();
        return;
    }

    m_session = std::move(session);
    m_moment = moment;
    m_releaseTracker = WindowPeekReleaseTracker{m_session->activation, pending.shortcut.modifiers,
                                                pending.shortcut.modifiers};

    QSet<uint32_t> listed;
    for (const auto &entry : m_session->entries) listed.insert(entry.windowID);
    for (auto it = m_thumbnailCache.begin(); it != m_thumbnailCache.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_thumbnailCache.erase(it);
    // Every picture kept from before is in the panel as it maps; only the
    // rest are read once it is on screen.
    m_picturesToRead.reset();
    if (m_session->style == WindowPeekStyle::thumbnails && m_services.pictures) {
        std::vector<uint32_t> ids;
        ids.reserve(m_session->filtered.size());
        for (const auto &entry : m_session->filtered) ids.push_back(entry.windowID);
        m_drawnPictureSize = drawnPictureSize();
        WindowPeekKeptPictures kept = m_services.pictures->keptPictures(ids, m_drawnPictureSize);
        // Kept pictures were checked for blankness when they were read.
        for (auto &[id, picture] : kept.pictures) m_thumbnailCache.insert(id, picture);
        if (!kept.pictures.empty()) ++m_thumbnailEpoch;
        m_picturesToRead = std::move(kept.toRead);
    }

    closeStrayPanels();
    // Without a screen there is nowhere to show the panel: a showing that
    // stayed "presented" with nothing on screen would turn the next press
    // into a move of an invisible selection.
    if (!makePanel()) {
        dismiss(false);
        return;
    }
    m_isPresented = true;
    bringToFront();
    emit changed();
    emit panelShown();

    for (int i = 0; i < pending.advances && m_isPresented; ++i) presentOrAdvance();
    for (const WindowPeekKeyPress &key : pending.keys) {
        if (!m_isPresented) return;
        takeKey(key);
    }
    if (!m_isPresented) return;

    const HotkeyModifiers heldNow(m_services.keyboard ? static_cast<int>(m_services.keyboard->heldModifiers())
                                                      : m_releaseTracker.required.rawValue);
    if (m_releaseTracker.activation == WindowPeekActivation::releaseToSelect && !m_releaseTracker.required.isEmpty() &&
        !heldNow.contains(m_releaseTracker.required)) {
        // The keys went up while the list was being read.
        commitSelection();
        return;
    }
    // Icons and pictures fill in as they come, once the panel with its
    // titles is on screen: asked for earlier, their hundreds of requests to
    // the display server would hold up the window manager mapping it.
    const uint64_t generation = pending.generation;
    if (!m_panel) return;
    if (m_panel->wasExposed()) loadIconsAndPictures(generation);
    else
        connect(m_panel, &WindowPeekPanel::exposed, this, [this, generation] { loadIconsAndPictures(generation); },
                Qt::SingleShotConnection);
}

void WindowPeekController::loadIconsAndPictures(uint64_t generation)
{
    if (m_presentGeneration != generation || !m_session) return;
    if (m_services.pictures) {
        m_services.pictures->loadIcons(m_session->entries, this, [this, generation] {
            if (m_presentGeneration != generation) return;
            emit iconsLoaded();
            emit changed();
        });
    }
    if (m_session->style == WindowPeekStyle::thumbnails) {
        std::vector<uint32_t> ids;
        if (m_picturesToRead) ids = std::move(*m_picturesToRead);
        else
            for (const auto &entry : m_session->filtered) ids.push_back(entry.windowID);
        m_picturesToRead.reset();
        // Windows that change while the panel is up show it in their tiles.
        if (m_services.pictures) {
            m_followingPictures = true;
            m_services.pictures->followChanges(this, [this, generation](uint32_t windowID, const QImage &picture) {
                if (m_presentGeneration == generation) storeThumbnail(picture, windowID);
            });
        }
        if (ids.empty()) emit picturesLoaded();
        else loadThumbnails(ids, generation);
    }
}

void WindowPeekController::presentOrAdvance()
{
    if (m_isPresented && m_session) {
        const int n = static_cast<int>(m_session->filtered.size());
        const int i = n > 0 ? m_session->selectedIndex : 0;
        WindowPeekSession next = *m_session;
        next.selectedIndex = n > 0 ? ((((i % n) + n) % n) + 1) % n : 0;
        publish(next);
        emit changed();
        bringToFront();
        return;
    }
    present();
}

void WindowPeekController::dismiss(bool notify)
{
    m_pending.reset();
    m_presenting = false;
    ++m_presentGeneration;
    removeMonitors();
    if (m_panel) {
        WindowPeekPanel *panel = m_panel;
        m_panel = nullptr;
        panel->hide();
        panel->deleteLater();
    }
    closeStrayPanels();
    if (m_followingPictures && m_services.pictures) m_services.pictures->showingEnded();
    m_followingPictures = false;
    m_session.reset();
    m_activeShortcut.reset();
    m_isSearchFieldFocused = false;
    const bool wasPresented = m_isPresented;
    m_isPresented = false;
    if (wasPresented && !m_didFocusTarget && m_moment && m_moment->activeWindow != 0 && m_services.actions) {
        const int32_t ownPID = static_cast<int32_t>(QCoreApplication::applicationPid());
        if (m_moment->frontmostPID && *m_moment->frontmostPID != ownPID) {
            // Hand the focus back to the window that had it.
            WindowPeekEntry previous;
            previous.windowID = m_moment->activeWindow;
            previous.ownerPID = *m_moment->frontmostPID;
            previous.id = WindowPeekEntry::makeID(previous.ownerPID, previous.windowID);
            m_services.actions->perform(WindowPeekEntryAction::focus, previous, m_lastKeyTime, this, {});
        }
    }
    m_moment.reset();
    m_didFocusTarget = false;
    emit changed();
    if (wasPresented && notify && onDismiss) onDismiss();
}

void WindowPeekController::prepareFirstShowing()
{
    if (m_preparedFirstShowing) return;
    m_preparedFirstShowing = true;
    // The toolkit's first switcher panel (its widgets' styles, its native
    // window) costs tens of milliseconds. Made now, while the program starts
    // and before its window shows, a press made as soon as it is usable finds
    // it made; left for the event loop, it ran just when that press came and
    // the press waited for it and for the window's first paint.
    WindowPeekPanel warm(this, QSizeF(kWindowPeekFallbackPanelWidth, kWindowPeekFallbackPanelHeight), false);
    warm.setObjectName(QString());
    warm.ensurePolished();
    (void)warm.winId();
}

void WindowPeekController::commitSelection()
{
    if (m_session) {
        if (auto entry = m_session->selectedEntry(); entry && m_services.actions) {
            m_didFocusTarget = true;
            m_services.actions->perform(WindowPeekEntryAction::focus, *entry, m_lastKeyTime, this, {});
        }
    }
    dismiss(true);
}

void WindowPeekController::purgeCaches()
{
    if (m_isPresented) return;
    m_thumbnailCache.clear();
    m_thumbnailEpoch = 0;
    closeStrayPanels();
    emit changed();
}

void WindowPeekController::bringToFront()
{
    if (!m_panel) return;
    m_panel->raise();
    if (!m_panel->holdsKeyboard() && !m_panel->isActiveWindow()) m_panel->activateWindow();
}

std::optional<ScreenArea> WindowPeekController::targetScreen() const
{
    if (!m_session || !m_moment || m_moment->screens.empty()) return std::nullopt;
    const int index = m_session->activeScreenIndex;
    if (index >= 0 && index < static_cast<int>(m_moment->screens.size())) return m_moment->screens[size_t(index)];
    return m_moment->screens.front();
}

QSizeF WindowPeekController::maximumPanelSize() const
{
    const auto screen = targetScreen();
    if (!screen) return QSizeF(kWindowPeekFallbackPanelWidth, kWindowPeekFallbackPanelHeight);
    return windowPeekMaximumPanelSize(usableFrame(*screen).size());
}

QSizeF WindowPeekController::drawnPictureSize() const
{
    const WindowPeekLayout layout = m_session->layout(maximumPanelSize());
    const bool rows = layout.isList || m_session->style == WindowPeekStyle::titles;
    const QSizeF box = rows ? QSizeF(WindowPeekRow::kPreviewWidth, WindowPeekRow::kPreviewHeight)
                            : QSizeF(layout.tileSize.width(),
                                     windowpeekitem::previewHeight(m_session->style, layout.tileSize.height()));
    // A picture fills its box whatever the window's shape: twice the box
    // leaves room for windows up to twice as wide or as tall as it.
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    return (box * 2 * ratio).boundedTo(kWindowPeekPictureSize * ratio);
}

QRectF WindowPeekController::panelFrame(const ScreenArea &screen) const
{
    const QRectF visible = usableFrame(screen);
    const WindowPeekLayout layout = m_session->layout(windowPeekMaximumPanelSize(visible.size()));
    QSizeF size = layout.panelSize;
    if (m_session->mode == WindowPeekMode::arrange) size.rheight() += kWindowPeekArrangeExtraHeight;
    return QRectF(visible.center() - QPointF(size.width() * 0.5, size.height() * 0.5), size);
}

bool WindowPeekController::makePanel()
{
    const auto screen = targetScreen();
    if (!screen || !m_session) return false;
    // A showing that holds the keyboard needs no focus from the window
    // manager, and so nothing of it at all.
    const bool holdsKeyboard = m_keyboardGrabbed && m_services.keyboard && m_services.keyboard->isActive();
    auto *panel = new WindowPeekPanel(this, windowPeekMaximumPanelSize(usableFrame(*screen).size()), holdsKeyboard);
    m_panel = panel;
    panel->placeAt(m_moment->space.toPixels(panelFrame(*screen)));
    panel->showPanel();
    return true;
}

void WindowPeekController::fitPanel()
{
    const auto screen = targetScreen();
    if (!m_session || !m_panel || !screen) return;
    m_panel->placeAt(m_moment->space.toPixels(panelFrame(*screen)));
    emit changed();
}

void WindowPeekController::closeStrayPanels()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != kPanelIdentifier || w == m_panel.data()) continue;
        w->hide();
        w->deleteLater();
    }
}

void WindowPeekController::installMonitors(bool grabKeyboard)
{
    removeMonitors();
    m_monitorsInstalled = true;
    KeyboardGrab *keyboard = grabKeyboard ? m_services.keyboard : nullptr;
    m_keyboardSettled = !keyboard || !keyboard->isAvailable();
    m_keyboardGrabbed = keyboard != nullptr;
    if (keyboard) keyboard->begin();
}

void WindowPeekController::onKeyboardSettled()
{
    if (!m_monitorsInstalled || m_keyboardSettled) return;
    m_keyboardSettled = true;
    finishPresent();
}

void WindowPeekController::takeKey(const WindowPeekKeyPress &key)
{
    if (!handleKeyDown(key) && m_panel) m_panel->forwardKey(key);
}

void WindowPeekController::removeMonitors()
{
    if (!m_monitorsInstalled) return;
    m_monitorsInstalled = false;
    if (m_services.keyboard && m_keyboardGrabbed) m_services.keyboard->end();
    m_keyboardGrabbed = false;
}

void WindowPeekController::onKeyboardModifiers(uint32_t modifiers)
{
    if (!m_monitorsInstalled) return;
    handleFlagsChanged(HotkeyModifiers(static_cast<int>(modifiers)));
}

void WindowPeekController::loadThumbnails(const std::vector<uint32_t> &windowIDs, uint64_t generation)
{
    if (windowIDs.empty() || !m_services.pictures) return;
    m_services.pictures->captureThumbnails(
        windowIDs, kMaxConcurrentPictures, m_drawnPictureSize, this,
        [this, generation](uint32_t windowID, const QImage &picture) {
            if (m_presentGeneration == generation) storeThumbnail(picture, windowID);
        },
        [this, generation](const WindowPeekThumbnails &result) {
            if (m_presentGeneration != generation) return;
            if (result.captureRefused && onArrangeApplied)
                onArrangeApplied(QStringLiteral("Switcher previews need screen capture, which the display server "
                                                "refused."));
            emit picturesLoaded();
        });
}

void WindowPeekController::storeThumbnail(const QImage &picture, uint32_t windowID)
{
    if (WindowPeekCapture::isBlank(picture)) return;
    m_thumbnailCache.insert(windowID, picture);
    ++m_thumbnailEpoch;
    // Only the tile of this window shows something new: announcing a change
    // of everything would redraw every tile for every picture.
    emit thumbnailStored(windowID);
}

void WindowPeekController::publish(const WindowPeekSession &session) { m_session = session; }
