#pragma once
// Test launches start as after the user has read the newest release notes:
// a test that is not about the what's-new sheet never meets it, so the sheet
// can't take the keyboard or the pointer from what the test drives.
#include "platform/SettingsStore.h"
#include "updates/ReleaseNotes.h"

#include <QString>

namespace testlaunch {

// The newest built-in notes' version, which is the program's own version.
inline QString newestNotesVersion() { return updates::ReleaseNotesEntry::all().back().version; }

// Marks the newest notes read in this store.
inline void markWhatsNewSeen(SettingsStore &store)
{
    store.setString(QLatin1String(updates::kLastSeenVersionKey), newestNotesVersion());
    store.sync();
}

// Marks them read in the store the program reads, under $XDG_CONFIG_HOME as
// it is now.
inline void markWhatsNewSeen()
{
    SettingsStore store;
    markWhatsNewSeen(store);
}

}  // namespace testlaunch
