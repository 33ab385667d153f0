// Every top-level window the program opens, at 200 % on the smaller monitor
// (1280 × 1024, a 640 × 512 room): framed by the window manager, it lies
// inside the monitor's work area.
#include "app/AppFixture.h"
#include "app/hosts/ImageEditorOpening.h"
#include "app/pages/CaptureHotkeysSheet.h"
#include "app/pages/settings/SettingsWindow.h"
#include "app/shell/MainWindow.h"
#include "imageeditor/ImageEditorSheetHost.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/XConnection.h"
#include "settings/LegalDocumentSheet.h"
#include "settings/SectionHelpSheet.h"
#include "updates/ReleaseNotes.h"
#include "updates/WhatsNewSheet.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <functional>

namespace {

// Before the test main makes the application: Qt reads the scale once.
const bool kScaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

QScreen *smallerScreen()
{
    QScreen *smallest = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        if (!smallest || s->geometry().width() * s->geometry().height() <
                             smallest->geometry().width() * smallest->geometry().height())
            smallest = s;
    return smallest;
}

QString text(QRect r) { return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

class WindowsFit : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(kScaled);
        screen = smallerScreen();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->devicePixelRatio(), 2.0);
        ASSERT_EQ(screen->geometry().size(), QSize(640, 512)) << "the test desktop's 1280 × 1024 monitor at 200 %";
    }

    // Puts a main window on the smaller monitor and waits until it is there.
    std::unique_ptr<MainWindow> mainWindowOnSmallScreen(AppState &state, bool acceptedLegal)
    {
        auto window = std::make_unique<MainWindow>(state, acceptedLegal);
        window->move(screen->availableGeometry().topLeft());
        window->show();
        EXPECT_TRUE(pumpUntil([&] { return window->screen() == screen && frameOnScreen(window.get()); }))
            << "the main window never came onto the smaller monitor";
        return window;
    }

    // The window's frame as the server has it, once the window manager has
    // framed it, in the screen's logical pixels: what the user sees. Qt's
    // own idea of the frame can miss the decorations' size (the window
    // manager set it before Qt looked) or stay empty for good. Nothing until
    // the window has taken in the place and size the server gave it (its
    // screen among them), so what is checked in it is what shows.
    std::optional<QRect> frameOnScreen(QWidget *w) const
    {
        XConnection conn;
        if (!w->isVisible() || !w->windowHandle() || !conn.ok()) return std::nullopt;
        const auto frame = X11FrameExtents::read(conn, static_cast<uint32_t>(w->windowHandle()->winId()));
        if (!frame || (!frame->declared && frame->visible() == frame->client)) return std::nullopt;
        if (w->screen() != screen) return std::nullopt;
        // Qt keeps a scaled screen's top-left where the server has it and
        // scales what lies within it.
        const QPoint origin = screen->geometry().topLeft();
        const qreal dpr = screen->devicePixelRatio();
        const auto logical = [&](const QRect &px) {
            return QRect(origin + QPoint(qRound((px.left() - origin.x()) / dpr), qRound((px.top() - origin.y()) / dpr)),
                         QSize(qRound(px.width() / dpr), qRound(px.height() / dpr)));
        };
        const QRect client = logical(frame->client);
        const QRect laidOut = w->geometry();
        if ((laidOut.topLeft() - client.topLeft()).manhattanLength() > 2 || std::abs(laidOut.width() - client.width()) > 1 ||
            std::abs(laidOut.height() - client.height()) > 1)
            return std::nullopt;
        return logical(frame->visible());
    }

    // The window, framed, lies inside its monitor's work area (it may take a
    // moment: a window moves itself back inside once it knows its frame).
    void expectFits(QWidget *w, const char *what)
    {
        ASSERT_TRUE(w) << what << " never opened";
        const QRect area = screen->availableGeometry();
        std::optional<QRect> frame;
        pumpUntil([&] { return (frame = frameOnScreen(w)) && area.contains(*frame); });
        EXPECT_TRUE(w->isVisible()) << what << " was never shown";
        EXPECT_EQ(w->screen(), screen) << what << " opened on another monitor";
        ASSERT_TRUE(frame) << what << " was never framed by the window manager at the size it has";
        EXPECT_TRUE(area.contains(*frame))
            << what << " at " << text(*frame).toStdString() << " outside the work area " << text(area).toStdString()
            << " (Qt has " << text(w->frameGeometry()).toStdString() << ")";
    }

    QScreen *screen = nullptr;
};

TEST_F(WindowsFit, TheMainWindowTheGateAndTheSettingsWindow)
{
    auto state = makeStarted();
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "content" : "legal gate");
        auto window = mainWindowOnSmallScreen(*state, accepted);
        expectFits(window.get(), accepted ? "the main window" : "the legal gate");
    }
    SettingsWindow settings(*state);
    settings.move(screen->availableGeometry().topLeft());
    settings.show();
    expectFits(&settings, "the settings window");
}

// The History page's header at this width: its controls go below the
// titles rather than past the window's edge.
TEST_F(WindowsFit, TheHistoryHeaderKeepsEveryControlInTheWindow)
{
    auto state = makeStarted();
    state->setSection(AppSection::history);
    auto window = mainWindowOnSmallScreen(*state, true);
    expectFits(window.get(), "the main window");
    QWidget *header = window->findChild<QWidget *>("historyHeader");
    ASSERT_TRUE(header);
    ASSERT_TRUE(pumpUntil([&] { return header->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QRect inside(window->mapToGlobal(QPoint()), window->size());
    int controls = 0;
    for (QAbstractButton *b : header->findChildren<QAbstractButton *>()) {
        if (!b->isVisible()) continue;
        ++controls;
        const QRect r(b->mapToGlobal(QPoint()), b->size());
        EXPECT_TRUE(inside.contains(r)) << b->text().toStdString() << " at " << text(r).toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString() << " is cut";
    }
    EXPECT_GE(controls, 5) << "the filter's three choices, help, Open… and Reveal Folder";
}

TEST_F(WindowsFit, TheSheetsOverTheMainWindow)
{
    auto state = makeStarted();
    auto window = mainWindowOnSmallScreen(*state, true);
    struct Sheet {
        const char *what;
        std::function<QDialog *()> open;
    };
    const std::vector<Sheet> sheets{
        {"the keyboard shortcuts sheet",
         [&]() -> QDialog * {
             return new CaptureHotkeysSheet(ThemeSettings{}, state->hotkeys().bindings, [] {}, defaults.get(),
                                            window.get());
         }},
        {"the settings help", [&]() -> QDialog * {
             return new SectionHelpSheet(QStringLiteral("Settings"), settingsHelpTopics(), QStringLiteral("help"),
                                         QStringLiteral("helpDone"), window.get());
         }},
        {"a legal document", [&]() -> QDialog * { return new LegalDocumentSheet(LegalDocument::eula, window.get()); }},
        {"the release notes", [&]() -> QDialog * {
             return new updates::WhatsNewSheet(updates::ReleaseNotesEntry::all().back(), [] {}, updates::UpdateViewColors{},
                                               window.get());
         }},
    };
    for (const Sheet &s : sheets) {
        SCOPED_TRACE(s.what);
        std::unique_ptr<QDialog> sheet(s.open());
        sheet->open();
        expectFits(sheet.get(), s.what);
    }
}

TEST_F(WindowsFit, TheImageEditor)
{
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString shot = path("Shot.png");
    ASSERT_TRUE(picture.save(shot));
    auto opening = std::make_shared<ImageEditorOpening>(pinning);
    AppStateDependencies d = dependencies();
    d.imageOpening = opening;
    auto state = std::make_unique<AppState>(std::move(d));
    ASSERT_TRUE(pumpUntil([&] { return state->servicesStarted(); }));
    auto window = mainWindowOnSmallScreen(*state, true);
    state->editors().openImageEditor(shot);
    ASSERT_TRUE(pumpUntil([&] { return opening->sheet() && opening->sheet()->isVisible(); }));
    expectFits(opening->sheet(), "the image editor");
    // Its status line is on screen with it.
    QWidget *status = opening->sheet()->findChild<QWidget *>("imageEditorStatusLine");
    ASSERT_TRUE(status);
    const QRect statusOnScreen(status->mapToGlobal(QPoint(0, 0)), status->size());
    EXPECT_TRUE(screen->availableGeometry().contains(statusOnScreen)) << text(statusOnScreen).toStdString();
    // Every action reads whole, "Save a Copy" included, and lies in the sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *actions = opening->sheet()->findChild<QWidget *>("imageEditorActionsRow");
    ASSERT_TRUE(actions);
    const QRect sheet(opening->sheet()->mapToGlobal(QPoint()), opening->sheet()->size());
    int read = 0;
    for (QAbstractButton *b : actions->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        ++read;
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4) << b->text().toStdString() << " is cut";
        const QRect r(b->mapToGlobal(QPoint()), b->size());
        EXPECT_TRUE(sheet.contains(r)) << b->text().toStdString() << " at " << text(r).toStdString();
    }
    EXPECT_GE(read, 9);
    opening->closeImageEditor();
}

}  // namespace
