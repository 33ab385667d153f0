/*
 * Opens the feature modules through their loader objects and checks both outcomes: a usable API
 * pointer, or a null one with a ModuleFailure that says what is absent. Failures are provoked by
 * setting VELLUMARK_MODULE_DIR to another directory before a module is asked for. The asynchronous
 * path, whenReady, is followed through an event loop to see on which thread and at what moment the
 * answer comes. The last test opens no module and checks only how library names and loader
 * messages become text for the user.
 */
#include "modules/camera/api/CameraModuleApi.h"
#include "modules/gif/api/GifModuleApi.h"
#include "modules/heif/api/HeifModuleApi.h"
#include "modules/media/api/MediaModuleApi.h"
#include "modules/ocr/api/OcrModuleApi.h"
#include "modules/segmentation/api/SegmentationModuleApi.h"
#include "modules/speech/api/SpeechModuleApi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Points the loader at `dir` for one test and back afterwards.
class ModuleDirectory {
public:
    // The variable belongs to the whole process, and the destructor unsets it without restoring an
    // earlier value, so two of these objects should not overlap.
    explicit ModuleDirectory(const QString &dir) { qputenv("VELLUMARK_MODULE_DIR", dir.toLocal8Bit()); }
    ~ModuleDirectory() { qunsetenv("VELLUMARK_MODULE_DIR"); }
};

TEST(ModuleLoader, TheBuiltModulesOpen)
{
    modules::ModuleFailure why;
    // The text after << is evaluated only when the check fails, so sentenceFor runs just when
    // there is a failure to describe.
    EXPECT_NE(mediaModule.api(&why), nullptr) << why.sentenceFor("Recording").toStdString();
    EXPECT_NE(cameraModule.api(&why), nullptr) << why.sentenceFor("The camera").toStdString();
    EXPECT_NE(gifModule.api(&why), nullptr) << why.sentenceFor("Save as GIF").toStdString();
    EXPECT_NE(heifModule.api(&why), nullptr) << why.sentenceFor("HEIC pictures").toStdString();
    EXPECT_NE(ocrModule.api(&why), nullptr) << why.sentenceFor("Text recognition").toStdString();
    EXPECT_NE(segmentationModule.api(&why), nullptr) << why.sentenceFor("Backgrounds").toStdString();
    EXPECT_NE(speechModule.api(&why), nullptr) << why.sentenceFor("Captions").toStdString();
}

TEST(ModuleLoader, AModuleWhoseLibrariesAreNotInstalledSaysWhichPackage)
{
    ModuleDirectory dir(QStringLiteral(VELLUMARK_TEST_MODULES_WITHOUT_LIBRARIES));
    modules::ModuleFailure why;
    EXPECT_EQ(mediaModule.api(&why), nullptr);
    EXPECT_EQ(why.kind, modules::ModuleFailure::Kind::LibraryMissing);
    EXPECT_EQ(why.library, "libavcodec.so.999");
    EXPECT_EQ(why.sentenceFor("Recording"),
              "Recording needs FFmpeg's libraries (libavcodec999…), which are not installed.");
    // The same `why` is used again: the second failure has to overwrite the first, or the sentence
    // would still name FFmpeg.
    EXPECT_EQ(ocrModule.api(&why), nullptr);
    EXPECT_EQ(why.sentenceFor("Text recognition"),
              "Text recognition needs Tesseract's libraries (libtesseract999…), which are not installed.");
}

TEST(ModuleLoader, AMissingModuleAsksForAReinstall)
{
    // Declared before `dir`, so it is destroyed after it: the variable is unset before the
    // directory it names is deleted.
    QTemporaryDir empty;
    ModuleDirectory dir(empty.path());
    modules::ModuleFailure why;
    EXPECT_EQ(mediaModule.api(&why), nullptr);
    EXPECT_EQ(why.kind, modules::ModuleFailure::Kind::ModuleMissing);
    EXPECT_EQ(why.sentenceFor("The clip editor"),
              "The clip editor needs Vellumark's module vellumark-media.so, which is missing: reinstall Vellumark.");
}

TEST(ModuleLoader, WhenReadyOpensOnAWorkerAndAnswersOnTheCallersThread)
{
    QTemporaryDir empty;
    ModuleDirectory dir(empty.path());
    QObject context;
    QThread *answeredOn = nullptr;
    modules::ModuleFailure failure;
    QEventLoop loop;
    // The callback writes to locals by reference, so the test must not return before the answer
    // has come.
    ocrModule.whenReady(&context, [&](const OcrModuleApi *api, const modules::ModuleFailure &why) {
        EXPECT_EQ(api, nullptr);
        answeredOn = QThread::currentThread();
        failure = why;
        loop.quit();
    });
    // A quit() before exec() has no effect, so entering the loop after an early answer would wait
    // forever.
    if (!answeredOn) loop.exec();
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(failure.kind, modules::ModuleFailure::Kind::ModuleMissing);
    // Known now: a second ask is still answered from the event loop, never
    // within the call, so a caller sees one order of events either way.
    bool answered = false;
    ocrModule.whenReady(&context, [&](const OcrModuleApi *, const modules::ModuleFailure &why) {
        answered = true;
        EXPECT_EQ(why.kind, modules::ModuleFailure::Kind::ModuleMissing);
        loop.quit();
    });
    EXPECT_FALSE(answered);
    loop.exec();
    EXPECT_TRUE(answered);
}

TEST(ModuleLoader, LoaderMessagesAndPackageNames)
{
    // The version is joined to the name directly, or with a hyphen when the name itself ends in a
    // digit: libx264 and 164 give libx264-164. A name without a version is returned unchanged.
    const struct {
        const char *soname, *package;
    } packages[] = {
        {"libavcodec.so.59", "libavcodec59"},         {"libx264.so.164", "libx264-164"},
        {"libtesseract.so.5", "libtesseract5"},       {"libpocketsphinx.so.3", "libpocketsphinx3"},
        {"libopencv_dnn.so.406", "libopencv_dnn406"}, {"libfoo.so", "libfoo.so"},
    };
    for (const auto &p : packages) EXPECT_EQ(modules::packageOfLibrary(p.soname), p.package) << p.soname;
    EXPECT_EQ(modules::missingLibraryIn("libswscale.so.6: cannot open shared object file: No such file or directory"),
              "libswscale.so.6");
    // An undefined symbol also comes as a path and a colon, but no library is absent, so the
    // result is empty.
    EXPECT_EQ(modules::missingLibraryIn("/x/vellumark-media.so: undefined symbol: av_frame_alloc"), "");
}

}  // namespace
