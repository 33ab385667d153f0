#include "app/MediaImport.h"

#include "history/CompanionFiles.h"
#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImagePNGWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

#include <cmath>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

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

struct FormatCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};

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

double importedVideoDuration(const QString &path)
{
    // Only local files: a playlist disguised as a video must not reach out
    // to the network.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return 1.0;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    double seconds = 0;
    if (avformat_find_stream_info(format.get(), nullptr) >= 0) {
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            seconds = double(format->duration) / AV_TIME_BASE;
        for (unsigned i = 0; seconds <= 0 && i < format->nb_streams; ++i) {
            const AVStream *s = format->streams[i];
            if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
                seconds = std::max(seconds, double(s->duration) * av_q2d(s->time_base));
        }
    }
    return std::isfinite(seconds) && seconds > 0 ? seconds : 1.0;
}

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

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        const QFileInfo info(sourcePath);
        return std::unexpected(!info.exists()      ? FileError::notFound
                               : !info.isReadable() ? FileError::permissionDenied
                                                    : FileError::failed);
    }
    // Only a regular file's bytes: a device or a pipe under a picture's name
    // would never end, or fill the disk.
    struct stat st {};
    if (::fstat(source.handle(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(FileError::failed);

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
