#pragma once
#include <QString>
#include <cstdint>

// The outcome of one clean-up pass.
struct HousekeepingReport {
    int64_t expiredEntries = 0;  // entries whose retention ran out
    int64_t missingEntries = 0;  // entries whose file is gone
    int64_t deletedFiles = 0;    // files removed permanently
    int64_t deletedBytes = 0;    // their sizes
    int64_t trashedFiles = 0;    // files moved to the Trash
    int64_t keptFiles = 0;       // expired captures the Trash refused; kept with their entries

    bool operator==(const HousekeepingReport &) const = default;

    // One line for the user, e.g. "Cleaned 3 files (4 KB). Moved 1 expired
    // file to the Trash."
    QString summary() const;
};
