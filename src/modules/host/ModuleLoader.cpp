#include "modules/host/ModuleLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <dlfcn.h>
#include <memory>

namespace modules {
namespace {

// The one symbol a module exports: its interface for the version asked, or
// nullptr when it was built against another.
using EntryFunction = const void *(*)(int apiVersion);
constexpr const char *kEntrySymbol = "vellumark_module_api";

struct Registry {
    QMutex mutex;
    // Loads are kept for the life of the process: the interfaces handed out
    // point into the module, which is therefore never closed.
    QHash<QString, std::shared_ptr<const ModuleLoad>> loads;  // by the module's path
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QString directoryOfThisCode()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void *>(&directoryOfThisCode), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString modulePath(const ModuleSpec &spec)
{
    return QDir(moduleDirectory()).filePath(QStringLiteral("vellumark-%1.so").arg(QLatin1StringView(spec.name)));
}

ModuleLoad open(const QString &path, int apiVersion)
{
    ModuleLoad load;
    load.failure.moduleFile = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        load.failure.kind = ModuleFailure::Kind::ModuleMissing;
        load.failure.detail = path;
        return load;
    }
    // Every symbol now: a library missing or too old shows here, as a reason,
    // instead of as a crash in the middle of someone's work. Local: the
    // module's libraries are its own business.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const QString message = QString::fromLocal8Bit(::dlerror());
        load.failure.detail = message;
        load.failure.library = missingLibraryIn(message);
        load.failure.kind = load.failure.library.isEmpty() ? ModuleFailure::Kind::Broken
                                                           : ModuleFailure::Kind::LibraryMissing;
        return load;
    }
    auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, kEntrySymbol));
    load.api = entry ? entry(apiVersion) : nullptr;
    if (!load.api) {
        load.failure.kind = ModuleFailure::Kind::Broken;
        load.failure.detail = entry ? QStringLiteral("%1 belongs to another version of Vellumark").arg(path)
                                    : QStringLiteral("%1 is not a Vellumark module").arg(path);
        ::dlclose(handle);
    }
    return load;
}

QString libraryFamily(const QString &soname)
{
    static const struct {
        const char *pattern;
        const char *family;
    } families[] = {
        {"^lib(av[a-z]+|sw[a-z]+|postproc)\\.", "FFmpeg's libraries"},
        {"^lib(pocketsphinx|sphinxbase)\\.", "the speech recogniser's libraries"},
        {"^lib(tesseract|lept)\\.", "Tesseract's libraries"},
        {"^libopencv_", "OpenCV's libraries"},
    };
    for (const auto &f : families) {
        if (QRegularExpression(QLatin1StringView(f.pattern)).match(soname).hasMatch())
            return QLatin1StringView(f.family);
    }
    return {};
}

}  // namespace

QString moduleDirectory()
{
    const QString configured = qEnvironmentVariable("VELLUMARK_MODULE_DIR");
    if (!configured.isEmpty()) return configured;
    const QString here = directoryOfThisCode();
    // A program of the build tree (a test, a benchmark) is not beside the
    // modules; an installed one never looks into a build tree.
    const QString buildTree = QDir::cleanPath(QStringLiteral(VELLUMARK_BUILD_TREE));
    if (here == buildTree || here.startsWith(buildTree + QLatin1Char('/')))
        return QStringLiteral(VELLUMARK_MODULE_BUILD_DIR);
    return here;
}

const ModuleLoad &loadModule(const ModuleSpec &spec)
{
    Registry &r = registry();
    // Held while opening: a second caller waits for the first's result rather
    // than opening the module twice.
    QMutexLocker lock(&r.mutex);
    const QString path = modulePath(spec);
    auto &slot = r.loads[path];
    if (!slot) slot = std::make_shared<const ModuleLoad>(open(path, spec.apiVersion));
    return *slot;
}

const ModuleLoad *peekModule(const ModuleSpec &spec)
{
    Registry &r = registry();
    if (!r.mutex.tryLock()) return nullptr;  // a load is under way
    auto it = r.loads.constFind(modulePath(spec));
    const ModuleLoad *found = it == r.loads.cend() ? nullptr : it->get();
    r.mutex.unlock();
    return found;
}

QString packageOfLibrary(const QString &soname)
{
    static const QRegularExpression versioned(QStringLiteral("^(lib.+)\\.so\\.([0-9][0-9.]*)$"));
    const auto m = versioned.match(soname);
    if (!m.hasMatch()) return soname;
    const QString name = m.captured(1);
    const QString major = m.captured(2).section(QLatin1Char('.'), 0, 0);
    // Debian's rule for library packages: the version follows the name, with
    // a dash when the name itself ends in a digit.
    return name.back().isDigit() ? name + QLatin1Char('-') + major : name + major;
}

QString missingLibraryIn(const QString &loaderMessage)
{
    static const QRegularExpression missing(QStringLiteral("^([^:\\s]+): cannot open shared object file"));
    const auto m = missing.match(loaderMessage);
    if (!m.hasMatch()) return {};
    const QString library = m.captured(1);
    // The module itself missing is reported as such by the caller, not here.
    return library.contains(QLatin1Char('/')) ? QFileInfo(library).fileName() : library;
}

QString ModuleFailure::sentenceFor(const QString &feature) const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::ModuleMissing:
        return QStringLiteral("%1 needs Vellumark's module %2, which is missing: reinstall Vellumark.").arg(feature, moduleFile);
    case Kind::LibraryMissing: {
        const QString family = libraryFamily(library);
        const QString package = packageOfLibrary(library);
        if (family.isEmpty())
            return QStringLiteral("%1 needs the library %2 (package %3), which is not installed.").arg(feature, library, package);
        return QStringLiteral("%1 needs %2 (%3…), which are not installed.").arg(feature, family, package);
    }
    case Kind::Broken:
        return QStringLiteral("%1 is unavailable: %2").arg(feature, detail);
    }
    return {};
}

}  // namespace modules
