/*
 * Keeps the user's save folders as one JSON record in the settings store and works out which
 * folder a capture goes to. Reading is strict about types but not about the paths themselves;
 * those are judged by usable() each time folderURL() resolves one, so a stored path can be passed
 * over now and count again later. A record that doesn't parse loads as the default preferences.
 * The first-run question has its own flag in the same store.
 */
#include "capture/SaveLocationPreferences.h"

#include "shared/JsonText.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kUseSame = QStringLiteral("useSameFolderForImagesAndRecordings");
const QString kShared = QStringLiteral("sharedFolderPath");
const QString kScreenshots = QStringLiteral("screenshotsFolderPath");
const QString kRecordings = QStringLiteral("recordingsFolderPath");

// Missing and null both give an absent path; any other type fails the record.
bool readPath(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    // An absent path leaves `out` untouched, so the caller must pass in an empty optional, as
    // fromJson() does with a fresh record.
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

std::optional<QString> usable(const std::optional<QString> &path)
{
    if (!path || path->isEmpty()) return std::nullopt;
    // A relative path would land wherever the app happened to start, and a
    // file can't hold captures: neither is adopted, the default stands in.
    if (!QDir::isAbsolutePath(*path)) return std::nullopt;
    // A path that doesn't exist yet still passes; only something present that isn't a folder is
    // refused.
    if (const QFileInfo info(*path); info.exists() && !info.isDir()) return std::nullopt;
    return path;
}

QString asFolder(const QString &path)
{
    // A directory location: absolute, without a trailing slash.
    return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

QByteArray SaveLocationPreferences::toJson() const
{
    // QJsonObject sorts its keys, so the text is put together by hand to keep the field order.
    QByteArray out = "{" + jsontext::quoted(kUseSame) + ':' + (useSameFolderForImagesAndRecordings ? "true" : "false");
    const auto add = [&out](const QString &key, const std::optional<QString> &value) {
        if (value) out += ',' + jsontext::quoted(key) + ':' + jsontext::quoted(*value);
    };
    add(kShared, sharedFolderPath);
    add(kScreenshots, screenshotsFolderPath);
    add(kRecordings, recordingsFolderPath);
    out += '}';
    return out;
}

std::optional<SaveLocationPreferences> SaveLocationPreferences::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue same = object.value(kUseSame);
    if (!same.isBool()) return std::nullopt;
    SaveLocationPreferences p;
    p.useSameFolderForImagesAndRecordings = same.toBool();
    if (!readPath(object, kShared, p.sharedFolderPath) || !readPath(object, kScreenshots, p.screenshotsFolderPath)
        || !readPath(object, kRecordings, p.recordingsFolderPath))
        return std::nullopt;
    return p;
}

SaveLocationPreferences SaveLocationPreferences::load(const SettingsStore &store)
{
    // A missing record and an unreadable one end the same way: one shared folder with no path set,
    // which folderURL() resolves to the default folder.
    if (const auto data = store.data(kSaveLocationsKey))
        if (auto p = fromJson(*data)) return *p;
    return {};
}

void SaveLocationPreferences::save(const SaveLocationPreferences &preferences, SettingsStore &store)
{
    store.setData(kSaveLocationsKey, preferences.toJson());
}

QString SaveLocationPreferences::folderURL(CaptureKind kind, const QString &defaultFolder) const
{
    std::optional<QString> chosen;
    if (useSameFolderForImagesAndRecordings) {
        chosen = usable(sharedFolderPath);
    } else {
        chosen = usable(kind == CaptureKind::screenshot ? screenshotsFolderPath : recordingsFolderPath);
        // With separate folders, an unset or unusable path falls back to the shared folder before
        // the default one.
        if (!chosen) chosen = usable(sharedFolderPath);
    }
    return chosen ? asFolder(*chosen) : defaultFolder;
}

void SaveLocationPreferences::useSeparateFolders(const QString &defaultFolder)
{
    useSameFolderForImagesAndRecordings = false;
    // The shared path is copied as stored, without the usable() check, and paths already set are
    // kept, so calling this again changes nothing.
    const QString base = sharedFolderPath ? *sharedFolderPath : defaultFolder;
    if (!screenshotsFolderPath) screenshotsFolderPath = base;
    if (!recordingsFolderPath) recordingsFolderPath = base;
}

// Not a pure query: when a path is already stored but the flag isn't set, it writes the flag, so
// later calls return at the first test.
bool SaveLocationPreferences::needsSetup(const SaveLocationPreferences &preferences, SettingsStore &store)
{
    if (store.boolValue(kDidConfirmSaveLocationKey)) return false;
    if (!preferences.sharedFolderPath && !preferences.screenshotsFolderPath && !preferences.recordingsFolderPath)
        return true;
    store.setBool(kDidConfirmSaveLocationKey, true);
    return false;
}

QString abbreviatedFolderPath(const QString &folderPath, const QString &homePath)
{
    // A folder location's path carries no trailing slash.
    QString folder = folderPath;
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    QString home = homePath;
    if (home.endsWith(QLatin1Char('/'))) home.chop(1);
    // A home of "/" is empty by now, and every absolute path would match it, so the full path is
    // shown.
    if (home.isEmpty()) return folder;
    if (folder == home) return QStringLiteral("~");
    // The added slash keeps the match to whole folder names: with home "/home/u",
    // "/home/u/Pictures" becomes "~/Pictures" while "/home/user2" stays as it is.
    if (folder.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}
