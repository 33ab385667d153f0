/*
 * Names the tabs and gives each one an id string, a label and a subtitle, through one switch for
 * each kind of text.
 */
#pragma once
#include <QString>
#include <array>

// The tabs of the Windows section.
enum class WindowsPage { arrange, layouts, switcher };

// Kept in step by hand: a new tab has to be added here, with the array size raised, and to the
// three switches below.
inline constexpr std::array<WindowsPage, 3> kAllWindowsPages = {WindowsPage::arrange, WindowsPage::layouts,
                                                                WindowsPage::switcher};

inline QString rawValue(WindowsPage page)
{
    // With no default case, a compiler can warn when a tab is left out.
    switch (page) {
    case WindowsPage::arrange: return QStringLiteral("arrange");
    case WindowsPage::layouts: return QStringLiteral("layouts");
    case WindowsPage::switcher: return QStringLiteral("switcher");
    }
    // Reached only by a value outside the enum; the string is then null.
    return {};
}

inline QString tabLabel(WindowsPage page)
{
    switch (page) {
    case WindowsPage::arrange: return QStringLiteral("Arrange");
    case WindowsPage::layouts: return QStringLiteral("Layouts");
    case WindowsPage::switcher: return QStringLiteral("Switcher");
    }
    return {};
}

inline QString subtitle(WindowsPage page)
{
    switch (page) {
    case WindowsPage::arrange: return QStringLiteral("Move and resize the window you were just using.");
    case WindowsPage::layouts:
        return QStringLiteral("Remember where your windows are, and put them back — automatically when a monitor "
                              "changes, or on demand.");
    case WindowsPage::switcher: return QStringLiteral("Jump between open windows with previews.");
    }
    return {};
}
