/*
 * Keeps the built-in release notes and picks the entry, if any, to show at launch. The pick
 * compares the running version with the one stored under kLastSeenVersionKey, then looks the
 * running version up in the fixed list. Nothing here writes that key:
 * UpdateCoordinator::acknowledgeWhatsNew does, so the same notes stay pending at each launch until
 * they are acknowledged.
 */
#include "updates/ReleaseNotes.h"

#include "platform/SettingsStore.h"

namespace updates {

const std::vector<ReleaseNotesEntry> &ReleaseNotesEntry::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. New versions go at the end to keep the oldest-first order.
    static const std::vector<ReleaseNotesEntry> entries{
        {QStringLiteral("1.0.0"),
         QStringLiteral("Vellumark 1.0"),
         {QStringLiteral("Capture an area, a single window, or a whole screen — then annotate, redact, crop, or read "
                         "text out of it."),
          QStringLiteral("Record the screen to MP4 or GIF, with microphone and system audio, and trim it in the "
                         "built-in clip editor."),
          QStringLiteral("Arrange windows with thirds, sixths, size cycling, saved layouts, and a window Switcher "
                         "with live previews."),
          QStringLiteral("Print a capture on any printer through the desktop's print dialog.")}},
        {QStringLiteral("1.0.1"),
         QStringLiteral("Sharper, safer, faster"),
         {QStringLiteral("Fullscreen screenshots and display recordings are captured at each display's full "
                         "resolution."),
          QStringLiteral("Shortcuts no longer type into the app in front. Open History and All-in-One Capture moved "
                         "to Ctrl+Alt+Super+H and Ctrl+Alt+Super+A."),
          QStringLiteral("A recording that the system interrupts is saved, not lost. Press Esc to cancel the "
                         "countdown."),
          QStringLiteral("Blur and pixelate fully hide what's underneath. Save a Copy keeps your original."),
          QStringLiteral("Captures are kept until you delete them, and deleted ones go to the Trash. The Switcher "
                         "opens instantly.")}},
        {QStringLiteral("1.1.0"),
         QStringLiteral("Pin, copy, and fixes from real use"),
         {QStringLiteral("Pin a screenshot above every window, from the capture overlay or the editor. Scroll to "
                         "resize; double-click to close."),
          QStringLiteral("Copy (Ctrl+C) from the editor puts the image, annotations included, on the clipboard."),
          QStringLiteral("Capture Previous Area grabs the same spot again without re-selecting."),
          QStringLiteral("Undo and Redo with Ctrl+Z and Ctrl+Shift+Z, a clearer crop with handles and presets, and "
                         "every tool now visible in the editor."),
          QStringLiteral("The Switcher switches when you let go of Alt. Quit works with a sheet open. Clearer "
                         "permission help.")}},
    };
    return entries;
}

std::optional<ReleaseNotesEntry> ReleaseNotesEntry::entry(const QString &version)
{
    // Versions are compared as plain text, with no parsing: "1.0" does not find "1.0.0". The
    // caller gets a copy of the entry, independent of the list.
    for (const ReleaseNotesEntry &e : all())
        if (e.version == version) return e;
    return std::nullopt;
}

std::optional<ReleaseNotesEntry> pendingWhatsNewEntry(const QString &runningVersion, const SettingsStore &defaults)
{
    // Only equality counts: a downgrade shows the older version's notes, a
    // jump over several versions only the running one's.
    const auto seen = defaults.string(QLatin1String(kLastSeenVersionKey));
    // With no stored version the notes are still shown, so a first launch of 1.1.0 gets the 1.1.0
    // entry. A running version without an entry gives nullopt through the lookup below.
    if (seen && *seen == runningVersion) return std::nullopt;
    return ReleaseNotesEntry::entry(runningVersion);
}

}  // namespace updates
