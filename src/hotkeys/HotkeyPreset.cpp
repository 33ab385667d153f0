#include "hotkeys/HotkeyPreset.h"

#include "hotkeys/HotkeyRegistry.h"

namespace hotkeypreset {
namespace {

HotkeyBinding row(HotkeyAction a, const char *key, int mods)
{
    return HotkeyBinding{hotkeyaction::rawValue(a), a, QString::fromLatin1(key), HotkeyModifiers(mods)};
}

QList<HotkeyBinding> captureRows()
{
    using A = HotkeyAction;
    return {row(A::captureArea, "1", 12),  row(A::captureWindow, "2", 12), row(A::captureFullscreen, "7", 12),
            row(A::recordToggle, "r", 13), row(A::openHistory, "h", 11),   row(A::allInOne, "a", 11)};
}

}  // namespace

const std::array<HotkeyPreset, 3> &allCases()
{
    static const std::array<HotkeyPreset, 3> all{HotkeyPreset::vellumarkDefault, HotkeyPreset::spectacle,
                                                 HotkeyPreset::windowsLike};
    return all;
}

QString rawValue(HotkeyPreset p)
{
    switch (p) {
    case HotkeyPreset::vellumarkDefault: return QStringLiteral("vellumarkDefault");
    case HotkeyPreset::spectacle: return QStringLiteral("spectacle");
    case HotkeyPreset::windowsLike: return QStringLiteral("windowsLike");
    }
    return {};
}

std::optional<HotkeyPreset> fromRawValue(const QString &raw)
{
    for (HotkeyPreset p : allCases())
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

QString title(HotkeyPreset p)
{
    switch (p) {
    case HotkeyPreset::vellumarkDefault: return QStringLiteral("Vellumark Default");
    case HotkeyPreset::spectacle: return QStringLiteral("Spectacle-compatible");
    case HotkeyPreset::windowsLike: return QStringLiteral("Windows-like arrows");
    }
    return {};
}

QString accessibilityIdentifier(HotkeyPreset p) { return QStringLiteral("hotkeyPreset-") + rawValue(p); }

QList<HotkeyBinding> bindings(HotkeyPreset p)
{
    using A = HotkeyAction;
    switch (p) {
    case HotkeyPreset::vellumarkDefault: return HotkeyRegistry::defaultBindings();
    case HotkeyPreset::spectacle:
        return HotkeyRegistry::completedWithDefaults(
            // Off the desktops' own keys as the defaults are: Ctrl+Alt+arrows
            // switch workspaces and Ctrl+Alt+F opens the file manager.
            captureRows() + QList<HotkeyBinding>{row(A::snapLeftHalf, "left", 11), row(A::snapRightHalf, "right", 11),
                                                 row(A::snapTopHalf, "up", 11), row(A::snapBottomHalf, "down", 11),
                                                 row(A::snapMaximize, "f", 11), row(A::snapCenter, "c", 3),
                                                 row(A::snapRestore, "z", 3), row(A::snapNextDisplay, "n", 11),
                                                 row(A::snapPreviousDisplay, "p", 11)});
    case HotkeyPreset::windowsLike:
        // Super with arrows, alone or with Ctrl or Shift, belongs to the
        // desktops (tiling, workspaces, monitors), as Alt+Super with left and
        // right does: the halves take Ctrl+Alt+Super and the displays
        // Alt+Shift+Super, which no desktop holds. Up maximises, so the top
        // half, whose default that is, moves up by Shift beside it.
        return HotkeyRegistry::completedWithDefaults(
            captureRows() + QList<HotkeyBinding>{row(A::snapLeftHalf, "left", 11), row(A::snapRightHalf, "right", 11),
                                                 row(A::snapMaximize, "up", 11), row(A::snapBottomHalf, "down", 11),
                                                 row(A::snapNextDisplay, "right", 14),
                                                 row(A::snapPreviousDisplay, "left", 14), row(A::snapTopHalf, "up", 15)});
    }
    return {};
}

}  // namespace hotkeypreset
