// `cmake --install` into a throw-away DESTDIR: every file where the desktop
// looks for it, accepted by the desktop's own validators.

#include "install/InstalledTree.h"

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

using installtest::InstalledTree;
using installtest::runTool;

namespace {

constexpr auto kEntry = "share/applications/com.corvanta.vellumark.desktop";
constexpr auto kMetainfo = "share/metainfo/com.corvanta.vellumark.metainfo.xml";

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value of a key in the [Desktop Entry] group.
QString entryValue(const QString &text, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

TEST(Install, EveryFileIsWhereTheDesktopLooksForIt)
{
    const InstalledTree &tree = InstalledTree::shared();
    ASSERT_TRUE(tree.ok()) << tree.log().toStdString();

    QStringList expected = {"usr/bin/vellumark", QStringLiteral("usr/" VELLUMARK_APP_MODULE),
                            QStringLiteral("usr/") + kEntry, QStringLiteral("usr/") + kMetainfo,
                            "usr/share/doc/vellumark/copyright", "usr/share/doc/vellumark/changelog.gz",
                            "usr/share/vellumark/third-party-notices.txt",
                            "usr/share/icons/hicolor/scalable/apps/vellumark.svg"};
    // The modules the app opens on first use sit beside it.
    const QString moduleDir = QFileInfo(QStringLiteral("usr/" VELLUMARK_APP_MODULE)).path();
    for (const char *module : {"vellumark-camera.so", "vellumark-gif.so", "vellumark-heif.so", "vellumark-media.so",
                               "vellumark-ocr.so", "vellumark-segmentation.so", "vellumark-speech.so"})
        expected << moduleDir + QLatin1Char('/') + QLatin1StringView(module);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/vellumark.png").arg(size);
    // The person segmentation models setup fetched, with their licence
    // notice, where the installed segmentation module looks for them.
    for (const char *model : {"NOTICE", "selfie_segmentation.tflite", "selfie_segmentation_landscape.tflite"})
        expected << QStringLiteral("usr/share/vellumark/models/") + QLatin1StringView(model);
    expected.sort();
    EXPECT_EQ(tree.files(), expected);

    const QFileInfo program(tree.usr("bin/vellumark"));
    EXPECT_TRUE(program.isExecutable());
    // The installed program is the real one: it answers like the build's,
    // from the application module it loads from under the prefix.
    const auto version = runTool(program.filePath(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("vellumark %1\n").arg(VELLUMARK_PROJECT_VERSION));

    // Each icon holds the size its folder names, and the scalable one is an SVG.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(tree.usr(QStringLiteral("share/icons/hicolor/%1x%1/apps/vellumark.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    EXPECT_TRUE(readText(tree.usr("share/icons/hicolor/scalable/apps/vellumark.svg")).contains("<svg"));
}

TEST(Install, TheDesktopEntryDeclaresTheURLSchemeAndPassesTheValidator)
{
    const InstalledTree &tree = InstalledTree::shared();
    ASSERT_TRUE(tree.ok()) << tree.log().toStdString();
    const QString path = tree.usr(kEntry);
    const auto validated = runTool("desktop-file-validate", {path});
    EXPECT_EQ(validated.exitCode, 0) << validated.out.toStdString() << validated.err.toStdString();
    EXPECT_EQ(validated.out + validated.err, QString()) << "no warnings or hints either";

    const QString text = readText(path);
    const struct {
        const char *key;
        const char *value;
    } keys[] = {
        {"Type", "Application"},
        {"Exec", "vellumark %u"},
        {"TryExec", "vellumark"},
        {"Icon", "vellumark"},
        {"MimeType", "x-scheme-handler/vellumark;"},
        {"Terminal", "false"},
        {"StartupWMClass", "Vellumark"},  // the class in the WM_CLASS of the program's windows
    };
    for (const auto &k : keys) EXPECT_EQ(entryValue(text, k.key), k.value) << k.key;
}

TEST(Install, TheAppStreamDataDescribesThisReleaseAndPassesTheValidator)
{
    const InstalledTree &tree = InstalledTree::shared();
    ASSERT_TRUE(tree.ok()) << tree.log().toStdString();
    const QString path = tree.usr(kMetainfo);
    const auto validated = runTool("appstreamcli", {"validate", "--no-net", "--pedantic", path});
    EXPECT_EQ(validated.exitCode, 0) << validated.out.toStdString() << validated.err.toStdString();

    const QString text = readText(path);
    EXPECT_TRUE(text.contains("<id>com.corvanta.vellumark</id>"));
    EXPECT_TRUE(text.contains(R"(<launchable type="desktop-id">com.corvanta.vellumark.desktop</launchable>)"));
    EXPECT_TRUE(text.contains(QStringLiteral(R"(<release version="%1" date=")").arg(VELLUMARK_PROJECT_VERSION)));
    EXPECT_TRUE(text.contains(R"(<content_rating type="oars-1.1"/>)"));
    EXPECT_TRUE(text.contains("<project_license>GPL-3.0-or-later</project_license>"));
    EXPECT_TRUE(text.contains("<summary>") && text.contains("<description>"));
    // Every screenshot is a picture kept in docs/.
    const QRegularExpression image(QStringLiteral("<image>[^<]*/screenshots/([^<]+)</image>"));
    int screenshots = 0;
    for (auto it = image.globalMatch(text); it.hasNext(); ++screenshots) {
        const QString name = it.next().captured(1);
        EXPECT_FALSE(QImage(QStringLiteral(VELLUMARK_SOURCE_DIR "/docs/") + name).isNull()) << name.toStdString();
    }
    EXPECT_GE(screenshots, 3);
}

// A machine-readable copyright file (DEP-5): paragraphs of "Field: value"
// lines, a value going on over lines that start with a space.
using Paragraph = QMap<QString, QString>;
QList<Paragraph> dep5Paragraphs(const QString &text, QStringList &problems)
{
    QList<Paragraph> paragraphs;
    Paragraph current;
    QString field;
    const QRegularExpression fieldLine(QStringLiteral("^([A-Za-z][A-Za-z0-9-]*):[ \\t]*(.*)$"));
    for (const QString &line : text.split('\n')) {
        if (line.trimmed().isEmpty()) {
            if (!current.isEmpty()) paragraphs << current;
            current.clear();
            field.clear();
        } else if (line.startsWith(' ') || line.startsWith('\t')) {
            if (field.isEmpty()) problems << "a continuation line with no field: " + line;
            else current[field] += '\n' + line.trimmed();
        } else if (const auto m = fieldLine.match(line); m.hasMatch()) {
            field = m.captured(1);
            if (current.contains(field)) problems << "a field given twice: " + field;
            current[field] = m.captured(2);
        } else {
            problems << "not a field: " + line;
        }
    }
    if (!current.isEmpty()) paragraphs << current;
    return paragraphs;
}

// The package's licence is the program's: the copyright file parses as
// DEP-5 and names it with its full grant, the AppStream data says the same
// in SPDX words, and the licence's text ships at the top of the sources.
TEST(Install, TheCopyrightFileIsMachineReadableAndNamesTheLicence)
{
    const InstalledTree &tree = InstalledTree::shared();
    ASSERT_TRUE(tree.ok()) << tree.log().toStdString();
    QStringList problems;
    const QList<Paragraph> paragraphs = dep5Paragraphs(readText(tree.usr("share/doc/vellumark/copyright")), problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    ASSERT_GE(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0].value("Format"), "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_EQ(paragraphs[0].value("Upstream-Name"), "Vellumark");
    QStringList usedLicences;
    QMap<QString, QString> licenceTexts;  // stand-alone License paragraphs
    for (const Paragraph &p : paragraphs.mid(1)) {
        const QString licence = p.value("License").section('\n', 0, 0).trimmed();
        EXPECT_FALSE(licence.isEmpty()) << "a paragraph without a licence";
        if (p.contains("Files")) {
            EXPECT_FALSE(p.value("Copyright").trimmed().isEmpty()) << p.value("Files").toStdString();
            usedLicences << licence;
        } else {
            licenceTexts.insert(licence, p.value("License").section('\n', 1));
        }
    }
    ASSERT_FALSE(paragraphs[1].value("Files").isEmpty());
    EXPECT_EQ(paragraphs[1].value("Files"), "*");
    EXPECT_EQ(paragraphs[1].value("License"), "GPL-3+");
    for (const QString &licence : usedLicences)
        EXPECT_FALSE(licenceTexts.value(licence).trimmed().isEmpty()) << "no text for " << licence.toStdString();
    const QString grant = licenceTexts.value("GPL-3+");
    EXPECT_TRUE(grant.contains("either version 3 of the License, or\n(at your option) any later version."));
    EXPECT_TRUE(grant.contains("/usr/share/common-licenses/GPL-3"));
    EXPECT_TRUE(QFileInfo::exists("/usr/share/common-licenses/GPL-3"));
    EXPECT_FALSE(readText(tree.usr("share/doc/vellumark/copyright")).contains("proprietary", Qt::CaseInsensitive));

    // The licence's own text, as the system keeps it.
    EXPECT_EQ(readText(QStringLiteral(VELLUMARK_SOURCE_DIR "/COPYING")), readText("/usr/share/common-licenses/GPL-3"));
}

// The notices About shows are installed as a file of their own.
TEST(Install, TheThirdPartyNoticesAreInstalled)
{
    const InstalledTree &tree = InstalledTree::shared();
    ASSERT_TRUE(tree.ok()) << tree.log().toStdString();
    const QString installed = readText(tree.usr("share/vellumark/third-party-notices.txt"));
    EXPECT_EQ(installed, readText(QStringLiteral(VELLUMARK_SOURCE_DIR "/resources/legal/THIRD-PARTY-NOTICES.txt")));
    EXPECT_TRUE(installed.contains("GPL-3.0-or-later"));
    for (const char *component : {"Component: Qt 6", "Component: FFmpeg", "Component: x264", "Component: libsodium",
                                  "Component: MediaPipe selfie segmentation models"})
        EXPECT_TRUE(installed.contains(component)) << component;
}

}  // namespace
