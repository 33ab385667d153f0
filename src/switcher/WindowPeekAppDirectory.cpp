#include "switcher/WindowPeekAppDirectory.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <set>

namespace {

// An icon file larger than this is not an icon.
constexpr qint64 kMaxIconFileBytes = 4 * 1024 * 1024;

QImage readIconFile(const QString &path, int size)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIconFileBytes) return {};
    QImageReader reader(path);
    const QSize natural = reader.size();
    if (natural.isValid() && (natural.width() > 1024 || natural.height() > 1024))
        reader.setScaledSize(natural.scaled(size, size, Qt::KeepAspectRatio));
    else if (!natural.isValid())
        reader.setScaledSize(QSize(size, size));  // a vector icon
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

WindowPeekAppDirectory::WindowPeekAppDirectory(const std::vector<DesktopApplication> &apps)
{
    for (const DesktopApplication &a : apps) {
        QString id = a.id;
        if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
        if (m_byBundle.contains(id)) continue;
        m_byBundle.insert(id, m_apps.size());
        m_apps.push_back({id, a.name, a.icon});
        m_wmClasses.push_back(a.startupWMClass);
    }
}

const WindowPeekAppDirectory &WindowPeekAppDirectory::installed()
{
    static const WindowPeekAppDirectory directory = [] {
        std::vector<DesktopApplication> apps;
        std::set<QString> seen;
        for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString root = dir + QStringLiteral("/applications");
            QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QString id = QDir(root).relativeFilePath(path);
                id.replace(u'/', u'-');
                if (!seen.insert(id).second) continue;  // an earlier folder's entry shadows it
                if (auto app = desktopapps::readDesktopFile(path, id)) apps.push_back(*app);
            }
        }
        return WindowPeekAppDirectory(apps);
    }();
    return directory;
}

std::optional<WindowPeekApp> WindowPeekAppDirectory::forWindowClass(const QString &windowClass) const
{
    if (windowClass.isEmpty()) return std::nullopt;
    for (size_t i = 0; i < m_apps.size(); ++i)
        if (m_wmClasses[i].compare(windowClass, Qt::CaseInsensitive) == 0) return m_apps[i];
    for (const WindowPeekApp &app : m_apps)
        if (app.bundleID.compare(windowClass, Qt::CaseInsensitive) == 0 ||
            app.bundleID.section(QLatin1Char('.'), -1).compare(windowClass, Qt::CaseInsensitive) == 0)
            return app;
    return std::nullopt;
}

std::optional<WindowPeekApp> WindowPeekAppDirectory::forBundleID(const QString &bundleID) const
{
    const auto it = m_byBundle.constFind(bundleID);
    if (it == m_byBundle.constEnd()) return std::nullopt;
    return m_apps[*it];
}

QImage loadDesktopIcon(const QString &icon, int size)
{
    if (icon.isEmpty()) return {};
    if (QFileInfo(icon).isAbsolute()) return readIconFile(icon, size);
    if (icon.contains(QLatin1Char('/'))) return {};
    static const char *const kSizes[] = {"64x64", "48x48", "96x96", "128x128", "256x256", "32x32", "scalable"};
    static const char *const kExtensions[] = {".png", ".svg", ".xpm"};
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const char *sizeDir : kSizes)
        for (const QString &dir : dataDirs)
            for (const char *ext : kExtensions) {
                const QString path = dir + QStringLiteral("/icons/hicolor/") + QLatin1String(sizeDir) +
                                     QStringLiteral("/apps/") + icon + QLatin1String(ext);
                if (QFileInfo::exists(path)) {
                    QImage image = readIconFile(path, size);
                    if (!image.isNull()) return image;
                }
            }
    for (const QString &dir : dataDirs)
        for (const char *ext : kExtensions) {
            const QString path = dir + QStringLiteral("/pixmaps/") + icon + QLatin1String(ext);
            if (QFileInfo::exists(path)) {
                QImage image = readIconFile(path, size);
                if (!image.isNull()) return image;
            }
        }
    return {};
}
