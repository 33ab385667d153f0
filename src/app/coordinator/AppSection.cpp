#include "app/coordinator/AppSection.h"

QString rawValue(AppSection section)
{
    switch (section) {
    case AppSection::history: return QStringLiteral("history");
    case AppSection::capture: return QStringLiteral("capture");
    case AppSection::windows: return QStringLiteral("windows");
    case AppSection::settings: return QStringLiteral("settings");
    }
    return {};
}

std::optional<AppSection> appSectionFromRaw(const QString &raw)
{
    for (AppSection s : kAllAppSections)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

QString title(AppSection section)
{
    switch (section) {
    case AppSection::history: return QStringLiteral("History");
    case AppSection::capture: return QStringLiteral("Capture");
    case AppSection::windows: return QStringLiteral("Windows");
    case AppSection::settings: return QStringLiteral("Settings");
    }
    return {};
}

QString symbolName(AppSection section)
{
    switch (section) {
    case AppSection::history: return QStringLiteral("clock");
    case AppSection::capture: return QStringLiteral("camera.viewfinder");
    case AppSection::windows: return QStringLiteral("rectangle.split.3x1");
    case AppSection::settings: return QStringLiteral("gearshape");
    }
    return {};
}

QString sidebarIdentifier(AppSection section) { return QStringLiteral("nav-") + rawValue(section); }
