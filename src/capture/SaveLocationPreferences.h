#pragma once
#include "capture/CaptureKind.h"

#include <QByteArray>
#include <QString>
#include <optional>

class SettingsStore;

inline const QString kSaveLocationsKey = QStringLiteral("vellumark.saveLocations");
inline const QString kDidConfirmSaveLocationKey = QStringLiteral("vellumark.didConfirmSaveLocation");

// The stored choice of save folders: one shared folder, or one for
// screenshots and one for recordings. Paths are plain absolute paths.
struct SaveLocationPreferences {
    bool useSameFolderForImagesAndRecordings = true;
    std::optional<QString> sharedFolderPath;
    std::optional<QString> screenshotsFolderPath;
    std::optional<QString> recordingsFolderPath;

    bool operator==(const SaveLocationPreferences &) const = default;

    // Compact JSON, keys in field order, absent paths left out.
    QByteArray toJson() const;
    // None unless the record reads as a whole: the Boolean is required and
    // every present key must have its type.
    static std::optional<SaveLocationPreferences> fromJson(const QByteArray &json);

    static SaveLocationPreferences load(const SettingsStore &store);
    static void save(const SaveLocationPreferences &preferences, SettingsStore &store);

    // The folder to write a capture of `kind` into; creates nothing.
    QString folderURL(CaptureKind kind, const QString &defaultFolder) const;
    // Switches to separate folders, filling each unset one with the shared
    // (or default) folder so nothing moves until the user picks another.
    void useSeparateFolders(const QString &defaultFolder);
    // Whether the first-run folder question is still due. A record that
    // already names a folder counts as answered, and is marked so.
    static bool needsSetup(const SaveLocationPreferences &preferences, SettingsStore &store);
};

// The folder as shown to the user: "~" for the home folder, "~/…" inside it,
// the full path elsewhere.
QString abbreviatedFolderPath(const QString &folder, const QString &homePath);
