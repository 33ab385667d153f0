// The Capture page against a coordinator that saves real files.
#include "UiFixture.h"
#include "app/pages/CaptureHotkeysSheet.h"
#include "app/pages/CaptureView.h"
#include "capture/StillCaptureService.h"
#include "platform/x11/X11Displays.h"
#include "app/look/ThemeNotifier.h"

#include <QDirIterator>
#include <map>
#include <QSemaphore>
#include <QImageReader>
#include <QPushButton>
#include <QTest>

class CapturePageTest : public UiFixture {};

TEST_F(CapturePageTest, FullscreenButtonWritesTheScreenAsPNG)
{
    capturer.reset();
    auto deps = dependencies();
    deps.capturer = std::make_shared<StillCaptureService>();  // the real X server's picture
    deps.displays = std::make_shared<X11Displays>();
    AppState state(std::move(deps));
    ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted() && state.historyFlows().isLoaded(); }));
    CaptureView page(state);
    page.show();
    click(&page, "captureFullscreenButton");
    ASSERT_TRUE(pumpUntil([&] { return !state.history().items.isEmpty() && !state.isCapturing(); }))
        << state.lastCaptureError().value_or("").toStdString();
    const HistoryItem item = state.history().items.first();
    ASSERT_TRUE(item.fileURL);
    QImageReader reader(*item.fileURL);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), *item.pixelWidth);
    EXPECT_GE(image.width(), 1280);  // one of the test desktop's monitors
}

// Where the system has no code signing (no signing source), nothing is said
// about signatures; a denied permission still shows the grey diagnostic.
TEST_F(CapturePageTest, WithoutCodeSigningOnlyADeniedPermissionShowsADiagnostic)
{
    for (const bool granted : {true, false}) {
        probe->screen = granted;
        screenAccess->granted = granted;
        auto deps = dependencies();
        deps.signing = {};
        AppState state(std::move(deps));
        ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted() && state.historyFlows().isLoaded(); }));
        CaptureView page(state);
        page.show();
        // The permissions are read on a worker thread.
        EXPECT_TRUE(pumpUntil([&] { return find(&page, "capturePermissionDiagnostic")->isVisible() == !granted; }))
            << granted;
        EXPECT_FALSE(find(&page, "captureSigningDiagnostic")->isVisible()) << granted;
        if (!granted) {
            EXPECT_EQ(text(&page, "capturePermissionDiagnostic"), "Screen Recording preflight: denied.");
        }
    }
}

// A sound server that doesn't answer: the page opens and works while the
// permission check waits for it, and shows the answer when it comes.
TEST_F(CapturePageTest, APermissionCheckThatHangsNeverHoldsThePage)
{
    struct HangingProbe : FakePermissionProbe {
        QSemaphore answer;
        bool microphoneAvailable() override
        {
            // Released by the test from the GUI thread; a check on that
            // thread would keep it from ever getting there (the entry then
            // ends at its timeout). Once released it stays open for any
            // later check.
            answer.acquire();
            answer.release();
            return true;
        }
    };
    auto hanging = std::make_shared<HangingProbe>();
    hanging->screen = false;
    auto deps = dependencies();
    deps.permissionProbe = hanging;
    deps.signing = {};
    AppState state(std::move(deps));
    ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted() && state.historyFlows().isLoaded(); }));
    CaptureView page(state);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(state.permissions().status(PermissionKind::microphone), PermissionStatus::unknown);
    click(&page, "openHistoryFromCapture");
    EXPECT_EQ(state.section(), AppSection::history);

    hanging->answer.release();
    ASSERT_TRUE(pumpUntil([&] { return state.permissions().status(PermissionKind::microphone) == PermissionStatus::granted; }));
    EXPECT_TRUE(pumpUntil([&] { return find(&page, "capturePermissionDiagnostic")->isVisible(); }));
}

TEST_F(CapturePageTest, StatusRowsFollowTheCoordinator)
{
    auto state = makeStarted();
    CaptureView page(*state);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(find(&page, "captureNotice")->isVisible());
    EXPECT_FALSE(find(&page, "captureError")->isVisible());
    // The fixture's build is unsigned on a system that signs code: the red
    // diagnostic shows whatever the permission.
    EXPECT_TRUE(find(&page, "captureSigningDiagnostic")->isVisible());
    EXPECT_TRUE(text(&page, "captureSigningDiagnostic").startsWith("Screen Recording preflight: "));
    EXPECT_FALSE(find(&page, "capturePermissionDiagnostic")->isVisible());

    // Outside text is shown literally.
    state->setLastCaptureNotice(QStringLiteral("<b>Unknown snap URL action: x</b>"));
    EXPECT_TRUE(find(&page, "captureNotice")->isVisible());
    EXPECT_EQ(find<QLabel>(&page, "captureNotice")->textFormat(), Qt::PlainText);
    EXPECT_EQ(text(&page, "captureNotice"), "<b>Unknown snap URL action: x</b>");

    // The errors that would offer the screen-recording pane offer nothing on
    // a desktop that has no such pane.
    for (const QString &error : {QStringLiteral("Vellumark needs SCREEN RECORDING permission."),
                                 QStringLiteral("Signing is ad-hoc."), QStringLiteral("Could not use that folder: read-only")}) {
        EXPECT_EQ(CaptureView::errorOffersSettings(error), !error.startsWith("Could not"));
        state->setLastCaptureError(error);
        EXPECT_EQ(text(&page, "captureError"), error);
        EXPECT_EQ(find<QLabel>(&page, "captureError")->textFormat(), Qt::PlainText);
        EXPECT_FALSE(find(&page, "openScreenRecordingSettings")->isVisible()) << error.toStdString();
    }

    // Same folder: one line; separate folders: two, also when both are the same.
    SaveLocationPreferences prefs = state->saveLocations();
    prefs.useSameFolderForImagesAndRecordings = true;
    state->setSaveLocations(prefs);
    ASSERT_NE(find(&page, "capturesFolderPath"), nullptr);
    EXPECT_EQ(find(&page, "screenshotsFolderPath"), nullptr);
    prefs.useSameFolderForImagesAndRecordings = false;
    state->setSaveLocations(prefs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(text(&page, "screenshotsFolderPath").startsWith("Screenshots: "));
    EXPECT_TRUE(text(&page, "recordingsFolderPath").startsWith("Recordings: "));

    state->setSection(AppSection::capture);
    click(&page, "openHistoryFromCapture");
    EXPECT_EQ(state->section(), AppSection::history);
    EXPECT_EQ(find<QPushButton>(&page, "revealCapturesFolder")->text(), "Show in Folder");
}

TEST_F(CapturePageTest, HelpAndShortcutSheets)
{
    auto state = makeStarted();
    HotkeyRegistry registry = state->hotkeys();
    registry.bindings[1].keyEquivalent.clear();
    state->setHotkeys(registry);
    CaptureView page(*state);
    page.show();

    click(&page, "captureHelpButton");
    ASSERT_TRUE(page.showHelp());
    QDialog *help = page.helpSheet();
    EXPECT_EQ(help->objectName(), "captureHelpSheet");
    EXPECT_EQ(help->size(), QSize(460, 408));
    QStringList headings;
    for (QLabel *l : help->findChildren<QLabel *>())
        if (l->text().size() > 2 && l->text()[0].isDigit() && l->text()[1] == '.') headings << l->text();
    EXPECT_EQ(headings, (QStringList{"1. Screenshots", "2. Record Display", "3. Clarity", "4. Audio & overlays"}));
    click(help, "captureHelpDone");
    ASSERT_TRUE(pumpUntil([&] { return !page.showHelp(); }));
    click(&page, "captureHelpButton");
    EXPECT_TRUE(page.showHelp());
    page.setShowHelp(false);
    ASSERT_TRUE(pumpUntil([&] { return !page.showHelp(); }));

    click(&page, "captureHotkeysButton");
    ASSERT_TRUE(page.showHotkeys());
    CaptureHotkeysSheet *sheet = page.hotkeysSheet();
    QList<QWidget *> rows = sheet->findChildren<QWidget *>("captureHotkeyRow");
    ASSERT_EQ(rows.size(), 42);
    EXPECT_EQ(rows[0]->findChild<QLabel *>("captureHotkeyChip")->text(), "Shift+Super+1");
    EXPECT_EQ(rows[1]->findChild<QLabel *>("captureHotkeyChip")->text(), "None");
    EXPECT_EQ(rows[0]->property("bindingID").toString(), registry.bindings[0].id);
    // Return closes it like Done.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !page.showHotkeys(); }));
}

TEST_F(CapturePageTest, TextScaleFollowsTheStoredTheme)
{
    auto state = makeStarted();
    CaptureView page(*state);
    page.show();
    const double before = find<QLabel>(&page, "captureTitle")->font().pointSizeF();
    const double heading = find<QLabel>(&page, "captureRecordingHeading")->font().pointSizeF();
    ThemeSettings::save({1.3, 1.0}, *defaults);
    ThemeNotifier::shared().post();
    EXPECT_NEAR(find<QLabel>(&page, "captureTitle")->font().pointSizeF(), before * 1.3, 0.01);
    EXPECT_DOUBLE_EQ(find<QLabel>(&page, "captureRecordingHeading")->font().pointSizeF(), heading);
}

// Settings → Text size reaches the recording controls and the camera panel,
// and every text still fits the room it is given.
TEST_F(CapturePageTest, TextSizeReachesTheRecordingControlsAndTheCameraPanel)
{
    auto state = makeStarted();
    CaptureView page(*state);
    page.resize(900, 700);
    page.show();
    QCoreApplication::processEvents();
    const QStringList texts{"Clarity", "Recording extras", "Countdown", "PiP placement & look", "Mirror camera",
                            "Subtitles"};
    auto widgetWith = [&](const QString &t) -> QWidget * {
        for (QLabel *l : page.findChildren<QLabel *>())
            if (l->text() == t) return l;
        for (QAbstractButton *b : page.findChildren<QAbstractButton *>())
            if (b->text() == t) return b;
        return nullptr;
    };
    std::map<QString, double> before;
    for (const QString &t : texts) {
        QWidget *w = widgetWith(t);
        ASSERT_TRUE(w) << t.toStdString();
        before[t] = w->font().pointSizeF();
    }
    ThemeSettings::save({1.3, 1.0}, *defaults);
    ThemeNotifier::shared().post();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        QWidget *w = widgetWith(t);
        EXPECT_NEAR(w->font().pointSizeF(), before[t] * 1.3, 0.01);
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap()) {
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(t)) << "the text is cut";
        }
    }
    // Stored scales apply once: going back gives the sizes the texts were made with.
    ThemeSettings::save({1.0, 1.0}, *defaults);
    ThemeNotifier::shared().post();
    for (const QString &t : texts) EXPECT_NEAR(widgetWith(t)->font().pointSizeF(), before[t], 0.01) << t.toStdString();
}
