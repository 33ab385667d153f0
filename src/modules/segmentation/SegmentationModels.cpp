/*
 * Works out the model folder afresh on each call, from the environment and from where this code
 * was loaded; whether the folder exists isn't checked.
 */
#include "modules/segmentation/SegmentationModels.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace segmentationmodels {
namespace {

QString directoryOfThisCode()
{
    Dl_info info{};
    // Looked up by an address inside this code, so a shared module gets its own folder, not the
    // executable's.
    if (::dladdr(reinterpret_cast<const void *>(&directoryOfThisCode), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace

QString directory()
{
    const QString configured = qEnvironmentVariable("VELLUMARK_MODEL_DIR");
    if (!configured.isEmpty()) return configured;
    const QString here = directoryOfThisCode();
    const QString buildTree = QDir::cleanPath(QStringLiteral(VELLUMARK_BUILD_TREE));
    // The added slash keeps /src/build2 from passing for /src/build.
    if (here == buildTree || here.startsWith(buildTree + QLatin1Char('/'))) return QStringLiteral(VELLUMARK_SOURCE_MODEL_DIR);
    return QDir::cleanPath(QDir(here).filePath(QStringLiteral(VELLUMARK_INSTALLED_MODEL_DIR)));
}

}  // namespace segmentationmodels
