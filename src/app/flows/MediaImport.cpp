#include "app/flows/MediaImport.h"

#include "shared/CompanionFiles.h"
#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImagePNGWriter.h"
#include "modules/media/api/MediaFiles.h"
#include "modules/media/api/MediaModuleApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include <limits>

namespace {

const QString kAllImages = QStringLiteral("image/*");
const QString kAllVideos = QStringLiteral("video/*");

// The desktop's type for a bare extension; none when it has no specific one.
std::optional<QMimeType> typeForExtension(const QString &extension)
{
    if (extension.isEmpty()) return std::nullopt;
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return type;
}

bool conformsTo(const QMimeType &type, QLatin1StringView family)
{
    if (type.name().startsWith(family)) return true;
    for (const QString &ancestor : type.allAncestors())
        if (ancestor.startsWith(family)) return true;
    return false;
}

}  // namespace

QStringList importableContentTypes()
{
    QStringList types{kAllImages, kAllVideos, QStringLiteral("video/mp4"), QStringLiteral("video/quicktime"),
                      QStringLiteral("video/x-msvideo")};
    for (const QString &extension : {QStringLiteral("m4v"), QStringLiteral("mkv")})
        if (const auto type = typeForExtension(extension); type && !types.contains(type->name())) types << type->name();
    return types;
}

QString importNameFilter()
{
    QStringList patterns;
    QSet<QString> seen;
    auto add = [&](const QString &pattern) {
        if (!seen.contains(pattern)) {
            seen.insert(pattern);
            patterns << pattern;
        }
    };
    // Our own lists first, so they lead the filter whatever the desktop knows.
    for (const QString &e : kImportImageExtensions + kImportVideoExtensions) add(QStringLiteral("*.") + e);
    const QList<QMimeType> all = QMimeDatabase().allMimeTypes();
    for (const QString &name : importableContentTypes()) {
        const bool family = name.endsWith(QStringLiteral("/*"));
        const QString prefix = name.chopped(1);
        for (const QMimeType &type : all) {
            if (family ? !type.name().startsWith(prefix) : !type.inherits(name)) continue;
            for (const QString &glob : type.globPatterns())
                if (glob.startsWith(QStringLiteral("*."))) add(glob);
        }
    }
    return QStringLiteral("Images and videos (%1)").arg(patterns.join(QLatin1Char(' ')));
}

std::optional<CaptureKind> classifyImportURL(const QString &path)
{
    const QString extension = companionfiles::extension(QFileInfo(path).fileName()).toLower();
    if (kImportImageExtensions.contains(extension)) return CaptureKind::screenshot;
    if (kImportVideoExtensions.contains(extension)) return CaptureKind::recording;
    const auto type = typeForExtension(extension);
    if (!type) return std::nullopt;
    if (conformsTo(*type, QLatin1StringView("image/"))) return CaptureKind::screenshot;
    // Movies and other audiovisual content, which takes in sound files.
    if (conformsTo(*type, QLatin1StringView("video/")) || conformsTo(*type, QLatin1StringView("audio/")))
        return CaptureKind::recording;
    return std::nullopt;
}

std::optional<QSize> importedImagePixelSize(const QString &path)
{
    // The editor's own reader: HEIC through libheif, EXIF orientation applied.
    return ImageLoading::pixelSize(path);
}

std::expected<double, ImportedVideoRefusal> readImportedVideo(const QString &path)
{
    modules::ModuleFailure why;
    const MediaModuleApi *media = mediaModule.api(&why);
    if (!media) return std::unexpected(ImportedVideoRefusal{std::nullopt, why.sentenceFor(QStringLiteral("Importing movies"))});
    const auto length = media->files().importableLength(path);
    if (!length) return std::unexpected(ImportedVideoRefusal{length.error(), mediaFileErrorText(length.error())});
    return *length;
}

double importedVideoDuration(const QString &path) { return readImportedVideo(path).value_or(1.0); }

QString importedFileName(const QString &sourcePath, const QDateTime &now)
{
    // A leading dot (".profile") or a trailing one ("notes.") is part of the name, not an extension.
    const QString name = QFileInfo(sourcePath).fileName();
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString extension = companionfiles::extension(name);
    if (extension.isEmpty()) extension = QStringLiteral("bin");
    return QStringLiteral("Imported-") + companionfiles::stem(name) + QLatin1Char('-') + stamp + QLatin1Char('.') +
           extension;
}

std::expected<QString, FileError> copyIntoImportFolder(const QString &sourcePath, const QString &folder,
                                                       const QDateTime &now)
{
    if (auto made = fileops::ensureDirectory(folder); !made) return std::unexpected(made.error());

    // Only a regular file's bytes: a device or a pipe under a picture's name
    // would never end, or fill the disk, and opening a pipe would wait for a
    // writer forever.
    auto handle = fileops::openRegularFile(sourcePath, {.maxBytes = std::numeric_limits<qint64>::max(), .followLink = true});
    if (!handle) return std::unexpected(handle.error());
    QFile source;
    if (!source.open(handle->fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return std::unexpected(FileError::failed);
    handle->release();

    const QString desired = QDir(folder).filePath(importedFileName(sourcePath, now));
    // The name is reserved exclusively and the bytes land under it only when
    // all of them were read: a failure leaves neither a partial copy nor the
    // reservation behind.
    return fileops::writeNewFile(desired, [&source](QIODevice &out) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = source.read(buffer.data(), buffer.size());
            if (n < 0) return false;
            if (n == 0) return true;
            if (out.write(buffer.constData(), n) != n) return false;
        }
    });
}
