#pragma once
#include <QString>
#include <array>

// The tabs of the Windows section.
enum class WindowsPage { arrange, layouts };

inline constexpr std::array<WindowsPage, 2> kAllWindowsPages = {WindowsPage::arrange, WindowsPage::layouts};

inline QString rawValue(WindowsPage page)
{
    return page == WindowsPage::arrange ? QStringLiteral("arrange") : QStringLiteral("layouts");
}

inline QString tabLabel(WindowsPage page)
{
    return page == WindowsPage::arrange ? QStringLiteral("Arrange") : QStringLiteral("Layouts");
}

inline QString subtitle(WindowsPage page)
{
    return page == WindowsPage::arrange
               ? QStringLiteral("Move and resize the window you were just using.")
               : QStringLiteral("Remember where your windows are, and put them back — automatically when a monitor "
                                "changes, or on demand.");
}
