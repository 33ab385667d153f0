#include "modules/host/ModuleLoader.h"

#include "modules/host/ModuleFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>

namespace modules {
namespace {

// The one symbol a module exports, named after the module: its interface.
using EntryFunction = const void *(*)();

// The loads of one module, by the path it was opened from (a test points
// the loader elsewhere between its cases). Kept for the life of the process:
// the interfaces handed out point into the module, which is therefore never
// closed.
struct Slot {
    QMutex mutex;  // held while this module is opened
    QHash<QString, std::shared_ptr<const ModuleLoad>> loads;
};

Slot &slotOf(const char *name)
{
    static QMutex lock;  // held only to find or add a slot
    static std::map<std::string, std::unique_ptr<Slot>> byName;
    QMutexLocker locked(&lock);
    auto &slot = byName[name];
    if (!slot) slot = std::make_unique<Slot>();
    return *slot;
}

QString directoryOfThisCode()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void *>(&directoryOfThisCode), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString modulePath(const ModuleSpec &spec)
{
    return QDir(moduleDirectory()).filePath(moduleFileName(QLatin1StringView(spec.name)));
}

// Whether the file is this module of this build, from its headers alone.
bool fits(const QString &path, const ModuleSpec &spec, ModuleFailure &failure)
{
    const auto identity = readModuleIdentity(path);
    if (!identity) {
        failure.detail = QStringLiteral("%1: %2").arg(path, identity.error().detail);
        switch (identity.error().kind) {
        case ModuleFileProblem::Kind::CutShort: failure.kind = ModuleFailure::Kind::Damaged; break;
        case ModuleFileProblem::Kind::NotAModule: failure.kind = ModuleFailure::Kind::NotAModule; break;
        case ModuleFileProblem::Kind::Unreadable: failure.kind = ModuleFailure::Kind::Broken; break;
        }
        return false;
    }
    if (identity->name != QLatin1StringView(spec.name)) {
        failure.kind = ModuleFailure::Kind::WrongModule;
        failure.foundModule = moduleFileName(identity->name);
        failure.detail = QStringLiteral("%1 holds the module %2").arg(path, identity->name);
        return false;
    }
    if (identity->interface != QLatin1StringView(spec.interface)) {
        failure.kind = ModuleFailure::Kind::OtherBuild;
        failure.detail = QStringLiteral("%1 was built with the interface %2, not %3")
                             .arg(path, identity->interface, QLatin1StringView(spec.interface));
        return false;
    }
    return true;
}

ModuleLoad open(const QString &path, const ModuleSpec &spec)
{
    ModuleLoad load;
    load.failure.moduleFile = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        load.failure.kind = ModuleFailure::Kind::ModuleMissing;
        load.failure.detail = path;
        return load;
    }
    // Nothing of a file that isn't this module of this build is mapped: its
    // constructors would run at once, and a cut file would crash the process.
    if (!fits(path, spec, load.failure)) return load;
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
    const QByteArray entryName = QByteArrayLiteral("vellumark_module_") + spec.name;
    auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, entryName.constData()));
    load.api = entry ? entry() : nullptr;
    if (!load.api) {
        load.failure.kind = ModuleFailure::Kind::Broken;
        load.failure.detail = QStringLiteral("%1 has no %2").arg(path, QString::fromLatin1(entryName));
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

QString moduleFileName(const QString &name) { return QStringLiteral("vellumark-%1.so").arg(name); }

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
    Slot &slot = slotOf(spec.name);
    // Held while opening: a second caller waits for the first's result rather
    // than opening the module twice.
    QMutexLocker lock(&slot.mutex);
    const QString path = modulePath(spec);
    auto &load = slot.loads[path];
    if (!load) load = std::make_shared<const ModuleLoad>(open(path, spec));
    return *load;
}

const ModuleLoad *peekModule(const ModuleSpec &spec)
{
    Slot &slot = slotOf(spec.name);
    if (!slot.mutex.tryLock()) return nullptr;  // a load is under way
    auto it = slot.loads.constFind(modulePath(spec));
    const ModuleLoad *found = it == slot.loads.cend() ? nullptr : it->get();
    slot.mutex.unlock();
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
    case Kind::Damaged:
        return QStringLiteral("%1 needs Vellumark's module %2, which is damaged (cut short): reinstall Vellumark.")
            .arg(feature, moduleFile);
    case Kind::NotAModule:
        return QStringLiteral("%1 needs Vellumark's module %2, but that file is not a Vellumark module for this "
                              "computer: reinstall Vellumark.")
            .arg(feature, moduleFile);
    case Kind::WrongModule:
        return QStringLiteral("%1 needs Vellumark's module %2, but that file holds the module %3: reinstall Vellumark.")
            .arg(feature, moduleFile, foundModule);
    case Kind::OtherBuild:
        return QStringLiteral("%1 needs Vellumark's module %2, but that file belongs to another version of Vellumark: "
                              "reinstall Vellumark.")
            .arg(feature, moduleFile);
    case Kind::Broken:
        return QStringLiteral("%1 is unavailable: %2").arg(feature, detail);
    }
    return {};
}

}  // namespace modules
