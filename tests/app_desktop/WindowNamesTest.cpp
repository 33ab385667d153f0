// Names users know: window titles in the encoding each property declares,
// and application names from the desktop entry that matches a window's class.
#include "app_desktop/RealProcessDriver.h"
#include "common/X11TestWindow.h"
#include "platform/DesktopApplications.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

// Takes a fresh window list on each call, so a caller that polls sees a title changed since the
// last try. A window not listed gives a null string, which equals none of the titles expected
// below.
QString listedTitle(uint32_t id)
{
    for (const WindowInfo &w : X11WindowList().windows())
        if (w.id == id) return w.title;
    return {};
}

void setText(X11TestWindow &window, xcb_atom_t property, xcb_atom_t type, const QByteArray &bytes)
{
    XConnection &c = window.connection();
    // Format 8 makes the length a count of bytes, not of characters: 日本 in UTF-8 goes in as 6.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id(), property, type, 8, uint32_t(bytes.size()), bytes.constData());
    // xcb buffers requests; unflushed, the change could sit in this process while the test polls
    // for it.
    xcb_flush(c);
}

}  // namespace

TEST(WindowNames, TitlesAreReadInTheEncodingTheirPropertyDeclares)
{
    X11TestWindow::Options options;
    options.geometry = QRect(300, 200, 200, 120);
    X11TestWindow window(options);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.waitShown());
    XConnection &c = window.connection();
    // While this property stands it hides WM_NAME, and the cases below would never be seen. The
    // request goes out ahead of the first setText, on the same connection.
    xcb_delete_property(c, window.id(), c.atom("_NET_WM_NAME"));

    struct Case {
        const char *type;
        QByteArray bytes;
        QString title;
    };
    // The byte 0xE9 alone is é in STRING. In COMPOUND_TEXT, ESC % G switches to UTF-8 and ESC % @
    // switches back. The three titles differ, so one left from the previous case can't pass for
    // the next.
    const Case cases[] = {
        {"STRING", QByteArray("Caf\xe9 cr\xe8me"), QStringLiteral("Café crème")},
        {"COMPOUND_TEXT", QByteArray("Caf\xe9 \x1b%G\xe6\x97\xa5\xe6\x9c\xac\x1b%@ fin"), QStringLiteral("Café 日本 fin")},
        {"UTF8_STRING", QByteArray("\xe6\x97\xa5\xe6\x9c\xac"), QStringLiteral("日本")},
    };
    for (const Case &k : cases) {
        setText(window, XCB_ATOM_WM_NAME, c.atom(k.type), k.bytes);
        EXPECT_TRUE(waitFor([&] { return listedTitle(window.id()) == k.title; }))
            << k.type << ": " << listedTitle(window.id()).toStdString();
    }
    // The EWMH name, in UTF-8, wins over WM_NAME.
    setText(window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"), QByteArray("R\xc3\xa9sum\xc3\xa9"));
    EXPECT_TRUE(waitFor([&] { return listedTitle(window.id()) == QStringLiteral("Résumé"); }))
        << listedTitle(window.id()).toStdString();
}

TEST(WindowNames, ApplicationNamesComeFromTheMatchingDesktopEntry)
{
    QTemporaryDir dir;
    const auto entry = [&](const QString &id, const QByteArray &body) {
        QFile f(dir.filePath(id));
        f.open(QIODevice::WriteOnly);
        f.write("[Desktop Entry]\nType=Application\nExec=true\n" + body);
        // Closing writes out what QFile still buffers, before the file is read back by name.
        f.close();
        return desktopapps::readDesktopFile(f.fileName(), id);
    };
    std::vector<DesktopApplication> apps;
    for (auto app : {entry("org.example.PhotoViewer.desktop", "Name=Photo Viewer\n"),
                     entry("sketch.desktop", "Name=Sketch Pad\nStartupWMClass=SketchMainWindow\n"),
                     entry("notes.desktop", "Name=Notes\n")})
        if (app) apps.push_back(*app);
    ASSERT_EQ(apps.size(), 3u);
    struct Case {
        const char *windowClass;
        std::optional<QString> name;
    };
    // SketchMainWindow matches through StartupWMClass, whatever the case of its letters;
    // PhotoViewer through the last part of its entry's id. The empty class must match nothing,
    // even though two entries declare no StartupWMClass.
    for (const Case &k : {Case{"SketchMainWindow", "Sketch Pad"}, Case{"sketchmainwindow", "Sketch Pad"},
                          Case{"PhotoViewer", "Photo Viewer"}, Case{"org.example.PhotoViewer", "Photo Viewer"},
                          Case{"Notes", "Notes"}, Case{"xterm", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(desktopapps::nameForWindowClass(k.windowClass, apps), k.name) << k.windowClass;
}
