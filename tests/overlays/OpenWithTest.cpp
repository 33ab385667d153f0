// Applications for a file from .desktop files and mimeapps.list, the
// open-with menu, and launching with an argument list (never a shell).
#include "OverlayTestSupport.h"
#include "capture/OpenWithMenu.h"
#include "common/QtPrinters.h"
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how applications are found for a file, how the menu offers them, how Exec lines become
// argument lists and how a program is started. SetUp points the XDG variables into a temporary
// folder before a test looks anything up, app and write fill that folder with .desktop files and
// mimeapps.list files, and TearDown puts the saved values back. Applications installed on the
// machine can still turn up through /usr/share, so the lookup test filters its results by the
// temporary folder's path.
struct OpenWith : ::testing::Test {
    QTemporaryDir dir;
    std::vector<std::pair<QByteArray, QByteArray>> saved;

    // Saves the old value before overwriting it. TearDown walks the list backwards, so a name set
    // twice ends with its earliest value.
    void setEnv(const char *name, const QString &value)
    {
        saved.emplace_back(name, qgetenv(name));
        qputenv(name, value.toUtf8());
    }
    void SetUp() override
    {
        setEnv("XDG_DATA_HOME", dir.filePath("home-data"));
        // The system folder stays last, for the MIME database; only this test's applications are compared.
        setEnv("XDG_DATA_DIRS", dir.filePath("system-data") + ":/usr/share");
        setEnv("XDG_CONFIG_HOME", dir.filePath("home-config"));
        setEnv("XDG_CONFIG_DIRS", dir.filePath("system-config"));
        setEnv("XDG_CURRENT_DESKTOP", "Test");
        for (const char *d : {"home-data/applications", "system-data/applications", "home-config", "system-config"})
            QDir().mkpath(dir.filePath(d));
    }
    void TearDown() override
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) qputenv(it->first.constData(), it->second);
    }
    // Creates the parent folders first, so a test can name a nested path such as bin/record-args
    // directly. The file is closed when f goes out of scope, so its content is written out before
    // the caller gets the path.
    QString write(const QString &relative, const QString &text)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return path;
    }
    // An empty mime leaves the MimeType key out altogether. Whatever is in extra lands at the end
    // of the [Desktop Entry] group, so it must be whole key lines with their own line ends.
    QString app(const char *where, const char *id, const QString &name, const QString &exec, const QString &mime,
                const QString &extra = {})
    {
        return write(QString::fromLatin1(where) + "/applications/" + id,
                     "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                         (mime.isEmpty() ? QString() : "\nMimeType=" + mime) + "\n" + extra);
    }
};

TEST_F(OpenWith, ApplicationsForAFileInTheUsersOrder)
{
    const QString viewerA = app("home-data", "viewer-a.desktop", "Picture Viewer", "viewer-a %f", "image/png;");
    const QString viewerB = app("system-data", "viewer-b.desktop", "Picture Viewer", "viewer-b %U", "image/jpeg;image/png;");
    const QString editor = app("system-data", "editor.desktop", "Editor", "editor %F", "image/png;");
    // Declares no MIME type, so the [Added Associations] entry below is its one way into the list.
    const QString added = app("home-data", "added.desktop", "Added App", "added %f", "");
    app("system-data", "hidden.desktop", "Hidden", "hidden %f", "image/png;", "Hidden=true\n");
    app("system-data", "removed.desktop", "Removed", "removed %f", "image/png;");
    app("system-data", "other.desktop", "Text Only", "other %f", "text/plain;");
    // The user's own copy shadows the system's one of the same id.
    app("system-data", "viewer-a.desktop", "Shadowed", "shadowed %f", "image/png;");
    // The file name's prefix is XDG_CURRENT_DESKTOP in lower case, "Test" giving
    // test-mimeapps.list. Its default, the editor, must come first although it sits in the system
    // folder, and missing.desktop, which has no file, must be skipped.
    write("home-config/test-mimeapps.list", "[Default Applications]\nimage/png=editor.desktop;missing.desktop;\n");
    write("home-config/mimeapps.list",
          "[Added Associations]\nimage/png=added.desktop;\n[Removed Associations]\nimage/png=removed.desktop;\n");

    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir.filePath("shot.png");
    ASSERT_TRUE(image.save(file));
    const auto apps = desktopapps::applicationsForFile(file);
    std::vector<QString> paths;
    for (const auto &a : apps)
        if (a.path.startsWith(dir.path())) paths.push_back(a.path);
    // Default first, then the added association, then the remaining claimants with the user's
    // folder before the system's. The hidden, removed and text-only applications are absent, and
    // so is the shadowed copy of viewer-a.
    EXPECT_EQ(paths, (std::vector<QString>{editor, added, viewerA, viewerB}));

    // The menu: Open, then Open With with each application once, told apart by path.
    auto content = OpenWithMenuContent::forFile(file);
    std::vector<QString> opened;
    int defaults = 0;
    content.openDefault = [&] { ++defaults; };
    content.openWith = [&](const QString &a) { opened.push_back(a); };
    // Drops the machine's own applications before the menu is built, because the checks below
    // address submenu entries by index.
    std::erase_if(content.applications, [&](const QString &p) { return !p.startsWith(dir.path()); });
    QMenu menu;
    content.addTo(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Open"));
    QMenu *sub = menu.actions()[1]->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), QStringLiteral("Open With"));
    QStringList titles;
    for (QAction *a : sub->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Editor", "Added App", "Picture Viewer", "Picture Viewer"}));
    // Entries 3 and 2 share the title "Picture Viewer". Triggering them in reverse gives viewerB
    // and then viewerA, which shows that each action carries its own path rather than one looked
    // up by title.
    sub->actions()[3]->trigger();
    sub->actions()[2]->trigger();
    menu.actions()[0]->trigger();
    EXPECT_EQ(opened, (std::vector<QString>{viewerB, viewerA}));
    EXPECT_EQ(defaults, 1);

    // A type no application claims: "Open" alone, no empty submenu.
    const QString unknown = write("data.vmunknown", QString(QChar(0)) + "\x01\x02 binary");
    auto unclaimed = OpenWithMenuContent::forFile(unknown);
    for (const QString &p : unclaimed.applications) EXPECT_FALSE(p.startsWith(dir.path())) << p.toStdString();
    // Installed applications may still claim a generic binary type, so the list is emptied to get
    // the menu for no applications.
    unclaimed.applications.clear();
    QMenu bare;
    unclaimed.addTo(&bare);
    ASSERT_EQ(bare.actions().size(), 1);
    EXPECT_EQ(bare.actions()[0]->text(), QStringLiteral("Open"));
}

TEST_F(OpenWith, ExecLinesBecomeArgumentLists)
{
    // The name holds a space, a quote, a command substitution and a semicolon. It must stay one
    // argument in each row; in the URL form just the spaces are escaped, as %20.
    const QString file = "/captures/a b's $(x) ;.png";
    const QString url = "file:///captures/a%20b's%20$(x)%20;.png";
    struct Row { const char *exec; QStringList want; };
    // %f and %F give the path, %u and %U the URL. %c is the name, %k the .desktop path, %i becomes
    // the two arguments --icon and pic, %d vanishes and %% is a literal percent sign. A line
    // without a file code, such as "viewer" or the one with %c %k, gets the path appended.
    const Row rows[] = {
        {"viewer %f", {"viewer", file}},
        {"viewer %U", {"viewer", url}},
        {"viewer --name=%c %k", {"viewer", "--name=My App", "/apps/my.desktop", file}},
        {"\"/opt/my app/bin\" --x %F", {"/opt/my app/bin", "--x", file}},
        {"sh -c \"echo \\\"\\$1\\\"\" sh %f", {"sh", "-c", "echo \"$1\"", "sh", file}},
        {"viewer %i %d %f", {"viewer", "--icon", "pic", file}},
        {"viewer", {"viewer", file}},
        {"viewer 100%% %u", {"viewer", "100%", url}},
        {"  viewer   \t%f  ", {"viewer", file}},
    };
    DesktopApplication a;
    a.name = "My App";
    a.path = "/apps/my.desktop";
    a.icon = "pic";
    for (const auto &r : rows) {
        a.exec = QString::fromUtf8(r.exec);
        auto argv = desktopapps::expandExec(a, {file});
        ASSERT_TRUE(argv) << r.exec;
        EXPECT_EQ(*argv, r.want) << r.exec;
    }
    // An unknown field code and an unclosed quote are both invalidExec, while a line of blanks
    // counts as having no command and gives noExec.
    struct Bad { const char *exec; LaunchError want; };
    for (const Bad &b : {Bad{"viewer %x", LaunchError::invalidExec}, Bad{"viewer \"open", LaunchError::invalidExec},
                         Bad{"   ", LaunchError::noExec}}) {
        a.exec = QString::fromUtf8(b.exec);
        auto argv = desktopapps::expandExec(a, {file});
        ASSERT_FALSE(argv) << b.exec;
        EXPECT_EQ(argv.error(), b.want) << b.exec;
    }
}

TEST_F(OpenWith, LaunchingPassesTheFileNameAsOneArgument)
{
    // Writes one argument per line next to the script itself, found through $0, so the result does
    // not depend on the folder the program is started in.
    const QString script = write("bin/record-args",
                                 "#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.part\"\n"
                                 "mv \"$d/args.part\" \"$d/args.txt\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString desktop = app("home-data", "recorder.desktop", "Recorder", script + " --open %f", "image/png;");
    // If a shell read this name, it would run touch and leave a PWNED file behind.
    const QString file = write("shot; $(touch PWNED) 'q' \"d\".png", "x");
    ASSERT_TRUE(desktopapps::openFileWithApplication(file, desktop));
    const QString out = dir.filePath("bin/args.txt");
    // The program renames its list into place once it is whole.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(out); }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A name split at its spaces would show up here as extra lines.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "--open\n" + QFileInfo(file).absoluteFilePath() + "\n");
    // A relative touch lands in the working directory of whoever runs it, so both the temporary
    // folder and the test's own directory are checked.
    EXPECT_FALSE(QFile::exists(dir.filePath("PWNED")));
    EXPECT_FALSE(QFile::exists("PWNED"));

    const QString broken = app("home-data", "broken.desktop", "Broken", "no-such-program-vm %f", "image/png;");
    // The .desktop file itself is valid; the failure comes from its command, and it is returned to
    // the caller directly.
    auto result = desktopapps::openFileWithApplication(file, broken);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), LaunchError::programNotFound);
}

}  // namespace
