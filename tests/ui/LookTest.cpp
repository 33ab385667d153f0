// The fixed light look under a dark desktop palette, and the save-folder
// question's height at every font size and its ways out.
#include "UiFixture.h"
#include "app/pages/settings/SettingsView.h"
#include "app/pages/settings/SettingsWindow.h"
#include "app/shell/MainWindow.h"
#include "app/look/ThemePalette.h"
#include "capture/SaveLocationSetupView.h"
#include "common/StateWait.h"

#include "common/InkProbe.h"

#include <QCheckBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <map>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The palette a dark desktop theme hands to Qt (Adwaita-dark's colours):
// light text on dark ground in every role.
QPalette darkDesktopPalette()
{
    const QColor ground(0x24, 0x24, 0x24), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xec);
    QPalette p(text, ground, ground.lighter(130), ground.darker(130), ground.lighter(110), text, Qt::white, base, ground);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::WindowText, text);
    return p;
}

// Over a widget's own pixels in `area`: whether the ground (the most common
// lightness) is light and some pixels (the text) are dark.
Ink inkOf(QWidget *widget, QRect area) { return inkOf(widget->grab(area).toImage()); }

class LookTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        m_before = QApplication::palette();
        // What a dark desktop theme leaves the application with at start.
        QApplication::setPalette(darkDesktopPalette());
    }
    void TearDown() override
    {
        QApplication::setPalette(m_before);
        UiFixture::TearDown();
    }

    static void expectDarkOnLight(QWidget *widget, QRect area, const char *what)
    {
        const Ink ink = inkOf(widget, area);
        EXPECT_GE(ink.ground, 0.8) << what << ": the ground is not light";
        EXPECT_LE(ink.darkest, 0.35) << what << ": no dark text";
    }

private:
    QPalette m_before;
};

TEST_F(LookTest, UnderADarkDesktopPaletteTheGateMenuBarAndSettingsKeepDarkTextOnLight)
{
    auto state = makeStarted();
    MainWindow window(*state, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, statewait::untilItHolds()));

    // The palette every standard widget of the app draws with.
    const QPalette app = QApplication::palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        EXPECT_EQ(app.color(QPalette::Active, role), ThemePalette::ink()) << role;
        EXPECT_EQ(app.color(QPalette::Inactive, role), ThemePalette::ink()) << role;
    }
    EXPECT_EQ(app.color(QPalette::Window), ThemePalette::canvas());
    EXPECT_EQ(app.color(QPalette::Base), ThemePalette::surface());

    // The gate's agree box: its label, right of the box.
    auto *agree = find<QCheckBox>(&window, "legalAgreeToggle");
    ASSERT_TRUE(agree);
    QStyleOptionButton option;
    option.initFrom(agree);
    option.text = agree->text();
    const QRect label = agree->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, agree);
    expectDarkOnLight(agree, label, "agree box label");
    expectDarkOnLight(window.menuBar(), window.menuBar()->rect(), "menu bar");

    SettingsWindow *settings = SettingsWindow::present(*state);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings, statewait::untilItHolds()));
    // Its layout and style changes still posted are applied before it is drawn.
    QCoreApplication::sendPostedEvents();
    QGroupBox *appearance = nullptr;
    for (QGroupBox *box : settings->findChildren<QGroupBox *>())
        if (box->title() == QStringLiteral("Appearance")) appearance = box;
    ASSERT_TRUE(appearance);
    QLabel *rowLabel = nullptr;
    for (QLabel *l : appearance->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Text size")) rowLabel = l;
    ASSERT_TRUE(rowLabel);
    expectDarkOnLight(rowLabel, rowLabel->rect(), "settings row label");
    expectDarkOnLight(appearance, QRect(0, 0, appearance->width(), rowLabel->mapTo(appearance, QPoint()).y()),
                      "settings group title");
    settings->close();
}

// Escape and Ctrl+W close the settings window; while a shortcut is being
// recorded, Escape only ends the recording.
TEST_F(LookTest, EscapeAndCtrlWCloseTheSettingsWindow)
{
    auto state = makeStarted();
    const std::pair<const char *, QKeyCombination> keys[] = {{"Escape", QKeyCombination(Qt::Key_Escape)},
                                                             {"Ctrl+W", QKeyCombination(Qt::CTRL | Qt::Key_W)}};
    for (const auto &[name, key] : keys) {
        SCOPED_TRACE(name);
        QPointer<SettingsWindow> window = SettingsWindow::present(*state);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, statewait::untilItHolds()));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), key.key(),
                        key.keyboardModifiers());
        ASSERT_TRUE(pumpUntil([&] { return !window || !window->isVisible(); })) << "still open";
        // Closed for good: the next request makes a new window.
        ASSERT_TRUE(pumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !window;
        }));
    }
}

// The question's wrapped heading and subtitle get the height they need at
// every font size, so nothing is cut off.
TEST_F(LookTest, TheSaveFolderQuestionIsAsTallAsItsTextsAtEveryFontSize)
{
    const QFont before = QApplication::font();
    for (double points : {8.0, 11.0, 16.0, 22.0}) {
        SCOPED_TRACE(points);
        QFont f = before;
        f.setPointSizeF(points);
        QApplication::setFont(f);
        SaveLocationSetupView sheet(path("Pictures/Vellumark"), path(""));
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, statewait::untilItHolds()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(sheet.width(), 460);
        for (QLabel *l : sheet.findChildren<QLabel *>()) {
            if (l->text().isEmpty()) continue;
            SCOPED_TRACE(l->text().toStdString());
            const int needed = l->hasHeightForWidth() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            EXPECT_GE(l->height(), needed) << "cut off";
            EXPECT_TRUE(sheet.rect().contains(QRect(l->mapTo(&sheet, QPoint()), l->size()))) << "outside the sheet";
        }
        auto *accept = find<QWidget>(&sheet, "saveLocationSetupAccept");
        EXPECT_TRUE(sheet.rect().contains(QRect(accept->mapTo(&sheet, QPoint()), accept->size())));
    }
    QApplication::setFont(before);
}

// Escape and the close button take the default folder, as Enter does.
TEST_F(LookTest, EscapeAndTheCloseButtonAnswerTheSaveFolderQuestion)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        SaveLocationSetupView sheet(path("Pictures/Vellumark"), path(""));
        QSignalSpy useDefault(&sheet, &SaveLocationSetupView::useDefaultFolderRequested);
        // The coordinator closes the sheet once the answer is recorded.
        QObject::connect(&sheet, &SaveLocationSetupView::useDefaultFolderRequested, &sheet, &SaveLocationSetupView::dismiss);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, statewait::untilItHolds()));
        if (escape) QTest::keyClick(&sheet, Qt::Key_Escape);
        else sheet.close();
        EXPECT_EQ(useDefault.count(), 1);
        EXPECT_FALSE(sheet.isVisible());
    }

    // On the main window, Escape records the default folder as the answer.
    defaults->remove("vellumark.didConfirmSaveLocation");
    auto state = makeStarted();
    MainWindow window(*state, true);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return window.saveLocationSetup() && window.saveLocationSetup()->isVisible(); }));
    QTest::keyClick(window.saveLocationSetup(), Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return window.saveLocationSetup() == nullptr; }));
    EXPECT_TRUE(defaults->boolValue("vellumark.didConfirmSaveLocation"));
    EXPECT_TRUE(QFileInfo(state->defaultCapturesDirectory()).isDir());
    EXPECT_FALSE(state->isPresentingSaveLocationSetup());
}

}  // namespace
