#pragma once
#include <QString>
#include <array>
#include <optional>

// The main window's sections.
enum class AppSection { history, capture, windows, settings };

inline constexpr std::array<AppSection, 4> kAllAppSections = {AppSection::history, AppSection::capture,
                                                              AppSection::windows, AppSection::settings};
// The sidebar's first group; settings stands alone in a second one.
inline constexpr std::array<AppSection, 3> kSidebarSections = {AppSection::history, AppSection::capture,
                                                               AppSection::windows};

QString rawValue(AppSection section);
std::optional<AppSection> appSectionFromRaw(const QString &raw);
QString title(AppSection section);
QString symbolName(AppSection section);
// "nav-" followed by the raw value.
QString sidebarIdentifier(AppSection section);
