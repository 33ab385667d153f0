/*
 * Stands between the user's window commands and the services that carry them out: snapping, the
 * snap palette, the switcher and display layouts. Commands that need the accessibility permission
 * ask for it first, and texts the services announce become the published notice. Every service is
 * optional, and a missing one turns its command into a no-op.
 */
#include "app/flows/WindowManagementFlows.h"

#include "app/coordinator/AccessibilityOnboarding.h"
#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/BackgroundMonitoring.h"
#include "app/coordinator/DisplayLayoutCoordinating.h"
#include "app/coordinator/PublishedState.h"
#include "app/coordinator/SnapPalettePresenting.h"
#include "app/coordinator/WindowSwitching.h"
#include "windows/WindowSnapService.h"

#include <QPointer>

WindowManagementFlows::WindowManagementFlows(PublishedState &state, const AppStateDependencies &deps,
                                             AccessibilityOnboarding &accessibility, QObject *parent)
    : QObject(parent), m_state(state), m_deps(deps), m_accessibility(accessibility)
{
}

// The services keep these callbacks, so each holds a guarded pointer and goes quiet once this
// object is destroyed.
void WindowManagementFlows::connectAnnouncements()
{
    QPointer<WindowManagementFlows> self(this);
    if (m_deps.windowPeek) {
        m_deps.windowPeek->onArrangeApplied = [self](const QString &text) {
            if (self) self->m_state.setLastCaptureNotice(text);
        };
        m_deps.windowPeek->onShortcut = [self](const QString &id) {
            if (self) self->openWindowPeek(id);
        };
    }
    if (m_deps.displayLayouts)
        m_deps.displayLayouts->onAnnounce = [self](const QString &text) {
            if (self) self->m_state.setLastCaptureNotice(text);
        };
}

void WindowManagementFlows::start()
{
    if (m_deps.dragEdgeSnap) m_deps.dragEdgeSnap->start();
    if (m_deps.displayLayouts) m_deps.displayLayouts->start();
    if (m_deps.windowPeek) {
        m_deps.windowPeek->stopDockPeek();
        m_deps.windowPeek->startExtraShortcuts();
    }
}

void WindowManagementFlows::snap(WindowSnapAction action)
{
    if (m_accessibility.ensureTrusted(AccessibilityFeature::windowSnapping)) performSnap(action);
}

// Does not check the permission; snap() does that before coming here.
void WindowManagementFlows::performSnap(WindowSnapAction action)
{
    if (m_deps.windowSnap) m_deps.windowSnap->perform(action);
}

void WindowManagementFlows::toggleSnapPalette()
{
    auto &palette = m_deps.snapPalette;
    if (!palette) return;
    // Asked only when the palette is about to appear, so an open one can be closed without the
    // permission.
    if (!palette->isShown() && !m_accessibility.ensureTrusted(AccessibilityFeature::windowSnapping)) return;
    if (palette->isShown()) {
        palette->hide();
        return;
    }
    QPointer<WindowManagementFlows> self(this);
    // The choice goes through snap(), which checks the permission again at that moment.
    palette->show([self](WindowSnapAction action) {
        if (self) self->snap(action);
    });
}

void WindowManagementFlows::openWindowPeek(const std::optional<QString> &shortcutID)
{
    auto &peek = m_deps.windowPeek;
    if (!peek) return;
    // Tested before the permission, so a switcher that is turned off never leads to a permission
    // request.
    if (!peek->isEnabled()) {
        m_state.setLastCaptureNotice(QStringLiteral("Switcher is turned off in Windows settings."));
        return;
    }
    // A repeated shortcut moves on in the open switcher; the shortcut id matters only for the
    // first presentation.
    if (peek->isPresented()) {
        peek->presentOrAdvance();
        return;
    }
    if (!m_accessibility.ensureTrusted(AccessibilityFeature::switcher)) return;
    peek->present(shortcutID);
}

void WindowManagementFlows::dismissWindowPeekIfShown()
{
    auto &peek = m_deps.windowPeek;
    // A session can exist before anything is on screen, so both states are checked.
    if (peek && (peek->isPresented() || peek->hasSession())) peek->dismiss(false);
}

void WindowManagementFlows::trimMemory()
{
    // Thumbnails stay while the switcher is presented, since it is still showing them.
    if (!m_deps.windowPeek || m_deps.windowPeek->isPresented()) return;
    m_deps.windowPeek->releaseThumbnails();
}
