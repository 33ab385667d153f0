// Module files that are not what they should be: cut short, another module
// in the place of this one, a shared object of someone else's, this module
// from another build. Each is refused with its reason, from the file's
// headers alone, before anything of it is mapped or run.
#include "modules/camera/api/CameraModuleApi.h"
#include "modules/gif/api/GifModuleApi.h"
#include "modules/heif/api/HeifModuleApi.h"
#include "modules/host/ModuleFile.h"
#include "modules/media/api/MediaModuleApi.h"
#include "modules/ocr/api/OcrModuleApi.h"
#include "modules/segmentation/api/SegmentationModuleApi.h"
#include "modules/speech/api/SpeechModuleApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ModuleDirectory {
public:
    explicit ModuleDirectory(const QString &dir) { qputenv("VELLUMARK_MODULE_DIR", dir.toLocal8Bit()); }
    ~ModuleDirectory() { qunsetenv("VELLUMARK_MODULE_DIR"); }
};

// The built modules, where the loader finds them when nothing points it elsewhere.
QString builtModule(const char *name) { return QDir(modules::moduleDirectory()).filePath(modules::moduleFileName(name)); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The media module's file with its identity's interface hash replaced:
// the same module, built with another interface.
QByteArray otherBuild(QByteArray module)
{
    const QByteArray identity = QByteArray("media:") + mediaModule.spec().interface;
    const qsizetype at = module.indexOf(identity);
    if (at < 0) return {};
    module.replace(at + 6, identity.size() - 6, QByteArray(identity.size() - 6, '0'));
    return module;
}

struct Case {
    const char *what;
    std::function<QByteArray()> file;  // what lies where vellumark-media.so belongs
    modules::ModuleFailure::Kind kind;
    const char *sentence;
};

TEST(ModuleFile, AModuleFileThatIsNotThisModuleOfThisBuildIsRefusedWithItsReason)
{
    const QByteArray media = bytesOf(builtModule("media"));
    const QByteArray ocr = bytesOf(builtModule("ocr"));
    ASSERT_GT(media.size(), 4096);
    ASSERT_GT(ocr.size(), 4096);
    using Kind = modules::ModuleFailure::Kind;
    const char *damaged = "Recording needs Vellumark's module vellumark-media.so, which is damaged (cut short): "
                          "reinstall Vellumark.";
    const char *notOurs = "Recording needs Vellumark's module vellumark-media.so, but that file is not a Vellumark "
                          "module for this computer: reinstall Vellumark.";
    const Case cases[] = {
        {"cut in half", [&] { return media.left(media.size() / 2); }, Kind::Damaged, damaged},
        // The section headers come last: the smallest cut takes them.
        {"one byte short", [&] { return media.left(media.size() - 1); }, Kind::Damaged, damaged},
        {"shorter than its program headers", [&] { return media.left(100); }, Kind::Damaged, damaged},
        {"shorter than the ELF header", [&] { return media.left(40); }, Kind::Damaged, damaged},
        {"the OCR module in its place", [&] { return ocr; }, Kind::WrongModule,
         "Recording needs Vellumark's module vellumark-media.so, but that file holds the module vellumark-ocr.so: "
         "reinstall Vellumark."},
        {"another program's library", [] { return bytesOf(QStringLiteral(VMTEST_FOREIGN_LIBRARY)); }, Kind::NotAModule,
         notOurs},
        {"a text file", [] { return QByteArray("not a library\n"); }, Kind::NotAModule, notOurs},
        {"this module from another build", [&] { return otherBuild(media); }, Kind::OtherBuild,
         "Recording needs Vellumark's module vellumark-media.so, but that file belongs to another version of "
         "Vellumark: reinstall Vellumark."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QByteArray bytes = c.file();
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(write(dir.filePath(QStringLiteral("vellumark-media.so")), bytes));
        ModuleDirectory at(dir.path());
        modules::ModuleFailure why;
        EXPECT_EQ(mediaModule.api(&why), nullptr);
        EXPECT_EQ(why.kind, c.kind) << why.detail.toStdString();
        EXPECT_EQ(why.sentenceFor(QStringLiteral("Recording")), QString::fromUtf8(c.sentence));
    }
}

// A shared object whose constructor would leave a mark, put where a module
// belongs: refused without being mapped, so its constructor never runs.
TEST(ModuleFile, NothingOfAForeignFileRuns)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("constructor-ran"));
    qputenv("VMTEST_CONSTRUCTOR_MARKER", QFile::encodeName(marker));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VMTEST_MODULE_WITH_CONSTRUCTOR), dir.filePath(QStringLiteral("vellumark-ocr.so"))));
    ModuleDirectory at(dir.path());
    modules::ModuleFailure why;
    EXPECT_EQ(ocrModule.api(&why), nullptr);
    EXPECT_EQ(why.kind, modules::ModuleFailure::Kind::NotAModule) << why.detail.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the foreign file's constructor ran";
    qunsetenv("VMTEST_CONSTRUCTOR_MARKER");
}

// The identities the build wrote into its modules, read back from the files.
TEST(ModuleFile, EachBuiltModuleNamesItselfAndItsInterface)
{
    const struct {
        const char *name;
        const char *interface;
    } built[] = {{"media", mediaModule.spec().interface},
                 {"camera", cameraModule.spec().interface},
                 {"gif", gifModule.spec().interface},
                 {"heif", heifModule.spec().interface},
                 {"ocr", ocrModule.spec().interface},
                 {"segmentation", segmentationModule.spec().interface},
                 {"speech", speechModule.spec().interface}};
    for (const auto &b : built) {
        const auto identity = modules::readModuleIdentity(builtModule(b.name));
        ASSERT_TRUE(identity) << b.name << ": " << identity.error().detail.toStdString();
        EXPECT_EQ(identity->name, QLatin1StringView(b.name));
        EXPECT_EQ(identity->interface, QLatin1StringView(b.interface));
    }
}

}  // namespace
