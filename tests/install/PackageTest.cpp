// `cpack -G DEB` makes a Debian package of the installed tree whose
// dependencies come from the libraries the program links.

#include "install/InstalledTree.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using installtest::InstalledTree;
using installtest::runTool;

namespace {

TEST(DebianPackage, HoldsTheInstalledTreeAndDependsOnTheLinkedLibraries)
{
    QTemporaryDir out;
    const auto packed = runTool(CPACK_COMMAND_PATH,
                                {"-G", "DEB", "--config", VELLUMARK_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()},
                                QProcessEnvironment::systemEnvironment(), 150000);
    ASSERT_EQ(packed.exitCode, 0) << packed.out.toStdString() << packed.err.toStdString();
    const QString deb = out.filePath(QStringLiteral("vellumark_%1_amd64.deb").arg(VELLUMARK_PROJECT_VERSION));
    ASSERT_TRUE(QFileInfo::exists(deb)) << QDir(out.path()).entryList().join(' ').toStdString();

    const auto fields = runTool("dpkg-deb", {"-f", deb, "Package", "Version", "Architecture", "Depends"});
    ASSERT_EQ(fields.exitCode, 0) << fields.err.toStdString();
    EXPECT_TRUE(fields.out.contains("Package: vellumark\n"));
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Version: %1\n").arg(VELLUMARK_PROJECT_VERSION)));
    EXPECT_TRUE(fields.out.contains("Architecture: amd64\n"));
    // From dpkg-shlibdeps: Qt, FFmpeg, PulseAudio, Tesseract, xcb; and the
    // text-recognition data, which is read, not linked.
    for (const char *library : {"libqt6widgets6", "libqt6gui6", "libqt6network6", "libavcodec59", "libavformat59",
                                "libswscale6", "libpulse0", "libtesseract5", "libxcb1", "libxcb-randr0",
                                "libxkbcommon-x11-0", "libheif1", "libc6", "tesseract-ocr-eng"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("[ ,]%1( |,|$)").arg(library)).match(fields.out).hasMatch())
            << library << "\n" << fields.out.toStdString();

    // The files are the ones `cmake --install` puts under /usr.
    const auto contents = runTool("dpkg-deb", {"--contents", deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.err.toStdString();
    QStringList files;
    for (const QString &line : contents.out.split('\n', Qt::SkipEmptyParts)) {
        const QString path = line.section(QRegularExpression("\\s+"), 5).section(" -> ", 0, 0);
        if (!line.startsWith('d')) files << path.mid(2);  // "./usr/…"
        if (line.startsWith('-')) {
            EXPECT_TRUE(line.startsWith("-rw-r--r-- root/root") || line.startsWith("-rwxr-xr-x root/root"))
                << line.toStdString();
        }
    }
    files.sort();
    const InstalledTree &tree = InstalledTree::shared();
    ASSERT_TRUE(tree.ok()) << tree.log().toStdString();
    EXPECT_EQ(files, tree.files());

    // No maintainer scripts: the caches are refreshed by the file triggers
    // the desktop-file-utils and icon-theme packages hold on these folders.
    const auto info = runTool("dpkg-deb", {"--info", deb});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    for (const char *script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_FALSE(info.out.contains(script)) << script << "\n" << info.out.toStdString();
}

}  // namespace
