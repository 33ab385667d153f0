// `cpack -G DEB` makes a Debian package of the installed tree whose
// dependencies come from the libraries the program links.

#include "install/InstalledTree.h"
#include "install/Leftovers.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using installtest::InstalledTree;
using installtest::runTool;

namespace {

// The package the ctest entry install_package_make made for these tests
// (their fixture); empty when there is none, as when this program is run
// without ctest.
QString builtPackage()
{
    return QFileInfo::exists(QStringLiteral(VELLUMARK_TEST_PACKAGE)) ? QStringLiteral(VELLUMARK_TEST_PACKAGE) : QString();
}

constexpr auto kNoPackage = "no package at " VELLUMARK_TEST_PACKAGE ": ctest makes it first (ctest -R install_package)";

TEST(DebianPackage, HoldsTheInstalledTreeAndDependsOnTheLinkedLibraries)
{
    const QString deb = builtPackage();
    ASSERT_FALSE(deb.isEmpty()) << kNoPackage;

    const auto fields = runTool("dpkg-deb", {"-f", deb, "Package", "Version", "Architecture", "Depends"});
    ASSERT_EQ(fields.exitCode, 0) << fields.err.toStdString();
    EXPECT_TRUE(fields.out.contains("Package: vellumark\n"));
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Version: %1\n").arg(VELLUMARK_PROJECT_VERSION)));
    EXPECT_TRUE(fields.out.contains("Architecture: amd64\n"));
    // From dpkg-shlibdeps: Qt, FFmpeg, PulseAudio, Tesseract, xcb; and the
    // text-recognition data and the speech model, which are read, not linked.
    for (const char *library : {"libqt6widgets6", "libqt6gui6", "libqt6network6", "libavcodec59", "libavformat59",
                                "libswscale6", "libpulse0", "libtesseract5", "libxcb1", "libxcb-randr0",
                                "libxkbcommon-x11-0", "libheif1", "libc6", "tesseract-ocr-eng", "pocketsphinx-en-us"})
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

TEST(DebianPackage, LintianFindsNoErrors)
{
    const QString deb = builtPackage();
    ASSERT_FALSE(deb.isEmpty()) << kNoPackage;
    const auto lint = runTool("lintian", {"--tag-display-limit", "0", deb});
    ASSERT_NE(lint.exitCode, -1) << lint.err.toStdString();
    for (const QString &line : lint.out.split('\n')) {
        EXPECT_FALSE(line.startsWith("E:")) << line.toStdString();
        // Nothing at all about the licence or the copyright file.
        EXPECT_FALSE(line.contains("copyright") || line.contains("license") || line.contains("licence"))
            << line.toStdString();
    }
}

// apt installs the package in a throw-away copy of this system and removes
// it: the desktop caches are refreshed both times and nothing stays behind.
// The copy is made as root of a user namespace, whoever runs the test.
TEST(DebianPackage, InstallsAndRemovesCleanlyInAThrowAwayRoot)
{
    const QString deb = builtPackage();
    ASSERT_FALSE(deb.isEmpty()) << kNoPackage;
    QTemporaryDir work;
    const auto run = runTool("unshare", {"--map-root-user", "--mount", "sh", VELLUMARK_SOURCE_DIR "/tests/install/throwaway-root.sh", deb, work.path()});
    ASSERT_NE(run.exitCode, 99) << "no throw-away root here: " << run.err.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    auto count = [&](const char *pattern) { return lines.filter(QRegularExpression(pattern)).size(); };
    const std::string said = run.out.toStdString();
    EXPECT_EQ(count("^install-exit 0$"), 1) << said;
    // The caches are refreshed by the triggers of the packages that own them.
    EXPECT_EQ(count("^install-Processing triggers for desktop-file-utils "), 1) << said;
    EXPECT_EQ(count("^install-Processing triggers for hicolor-icon-theme "), 1) << said;
    EXPECT_EQ(count("^cache-x-scheme-handler/vellumark=com\\.corvanta\\.vellumark\\.desktop;$"), 1) << said;
    EXPECT_TRUE(lines.contains(QStringLiteral("version vellumark %1").arg(VELLUMARK_PROJECT_VERSION))) << said;
    EXPECT_EQ(count("^remove-exit 0$"), 1) << said;
    EXPECT_EQ(count("^cache-after-remove 0$"), 1) << said;
    EXPECT_EQ(count("^status dpkg-query: no packages found matching vellumark$"), 1) << said;
    QStringList changed;
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("changed "))) changed << line.mid(8);
    // The caches, at least, changed: the listing saw the upper layers.
    EXPECT_TRUE(changed.contains(QStringLiteral("./usr/share/applications/mimeinfo.cache"))) << said;
    EXPECT_EQ(installtest::leftovers(changed), QStringList()) << "files left behind";
    EXPECT_TRUE(lines.contains("done")) << said;
}

// The comparison lets the indexes other packages regenerate pass, and still
// finds a file of ours, or any other, left behind.
TEST(DebianPackage, LeftoversAreWhatTheTriggersDoNotExplain)
{
    const QStringList allowed = {
        "./etc/mailcap",
        "./usr/share/applications/mimeinfo.cache",
        "./usr/share/icons/hicolor/icon-theme.cache",
        "./usr/share/mime/mime.cache",
        "./usr/share/mime/globs2",
        "./usr/share/mime/application/pdf.xml",
        "./var/lib/dpkg/status",
        "./var/lib/dpkg/info/format",
        "./var/log/apt/history.log",
        "./var/cache/debconf/config.dat",
    };
    EXPECT_EQ(installtest::leftovers(allowed), QStringList());
    const QStringList planted = {
        "./usr/bin/vellumark",
        "./usr/libexec/vellumark/vellumark-app.so",
        "./usr/share/applications/com.corvanta.vellumark.desktop",
        "./usr/share/icons/hicolor/48x48/apps/vellumark.png",
        "./usr/share/mime/packages/vellumark.xml",
        "./usr/share/mime/application/x-vellumark-project.xml",
        "./etc/xdg/autostart/com.corvanta.vellumark.desktop",
        "./etc/mailcap.order",
        "./usr/share/applications/defaults.list",
    };
    for (const QString &leftover : planted)
        EXPECT_EQ(installtest::leftovers(allowed + QStringList{leftover}), QStringList{leftover}) << leftover.toStdString();
}

}  // namespace
