// The questions the app asks (the window chooser, the all-in-one chooser, a
// confirmation sheet) against its floating panels, read from the X server's
// own stacking order under openbox.
#include "app/hosts/MessageBoxCaptureChooser.h"
#include "capture/FloatingPanelStacking.h"
#include "capture/PinnedImageController.h"
#include "capture/QuickAccessOverlayController.h"
#include "capture/RecordableWindow.h"
#include "common/StateWait.h"
#include "imageeditor/ImageEditorHost.h"
#include "imageeditor/ImageEditorSession.h"
#include "imageeditor/ImageEditorSheetHost.h"
#include "platform/x11/X11OverlaySupport.h"
#include "StackingOrder.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

namespace {

// Waits for a state; long, since it ends as soon as the state holds.
bool waitFor(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return QTest::qWaitFor(done, ms); }

uint32_t idOf(const QWidget *w) { return static_cast<uint32_t>(w->winId()); }

bool stacksAbove(const QWidget *upper, const QWidget *lower) { return ::stacksAbove(idOf(upper), idOf(lower)); }

bool viewable(const QWidget *w) { return w && x11overlay::isViewable(idOf(w)); }

QWidget *shownWindow(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}

struct Question {
    const char *name;
    QString objectName;
    // Asks the question; returns when it has been answered or at once.
    std::function<void(QWidget *mainWindow)> ask;
};
void PrintTo(const Question &q, std::ostream *os) { *os << q.name; }

struct FloatingPanels : ::testing::Test {
    QTemporaryDir dir;
    QWidget mainWindow;
    PinnedImageController pins;
    QuickAccessOverlayController quickAccess;
    QImage image{600, 400, QImage::Format_ARGB32_Premultiplied};

    void SetUp() override
    {
        FloatingPanelStacking::install();
        mainWindow.setWindowTitle(QStringLiteral("Vellumark"));
        mainWindow.setGeometry(200, 150, 900, 700);
        mainWindow.show();
        ASSERT_TRUE(waitFor([&] { return viewable(&mainWindow); }));

        image.fill(qRgb(30, 160, 90));
        StillCaptureResult capture;
        capture.id = QUuid::createUuid();
        capture.fileName = QStringLiteral("capture.png");
        capture.fileURL = dir.filePath(capture.fileName);
        capture.pixelWidth = image.width();
        capture.pixelHeight = image.height();
        ASSERT_TRUE(image.save(capture.fileURL));
        quickAccess.show(capture, [] {}, [] {}, [] {}, [] {});
        pins.pin(image, 1.0);  // the last one shown takes the focus
        ASSERT_TRUE(waitFor([&] { return viewable(pins.panels().front()) && viewable(quickAccess.panel()); }));
        ASSERT_TRUE(waitFor([&] { return stacksAbove(pins.panels().front(), &mainWindow); }));
    }
};

struct ChooserStacking : FloatingPanels, ::testing::WithParamInterface<Question> {};

struct PinningHost : ImageEditorHost {
    std::function<void(const QImage &)> pin;
    std::optional<HistoryItem> historyItemFor(const QString &) const override { return std::nullopt; }
    void addHistoryItem(const HistoryItem &) override {}
    void pinImage(const QImage &image, double) override { pin(image); }
    bool printImage(const QImage &, const QString &) override { return false; }
    void closeEditor() override {}
};

TEST_P(ChooserStacking, StandsAbovePinsAndTheQuickAccessPanelWhichFloatAgainAfter)
{
    const Question &question = GetParam();
    PinnedImagePanel *pin = pins.panels().front();
    QWidget *panel = quickAccess.panel();
    bool checked = false;
    // The checks run inside the question's own event loop while it is shown.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *shown = shownWindow(question.objectName);
        if (!viewable(shown)) return;
        poll.stop();
        EXPECT_TRUE(waitFor([&] { return stacksAbove(shown, pin) && stacksAbove(shown, panel); }))
            << "question " << stackPosition(idOf(shown)) << ", pin " << stackPosition(idOf(pin)) << ", panel "
            << stackPosition(idOf(panel));
        // The pin asks to come to the front, as a click on it would: it still
        // never covers the question (checked after the negative wait below).
        pin->raise();
        pin->activateWindow();
        // A pin made while the question is up stays below it too.
        pins.pin(image, 1.0);
        PinnedImagePanel *later = pins.panels().back();
        EXPECT_TRUE(waitFor([&] { return viewable(later) && stackPosition(idOf(later)) >= 0; }));
        // A negative wait: neither pin may come above the question meanwhile.
        QTest::qWait(300);
        EXPECT_TRUE(stacksAbove(shown, pin));
        EXPECT_TRUE(stacksAbove(shown, later));
        shown->close();
        checked = true;
    });
    poll.start();
    question.ask(&mainWindow);
    ASSERT_TRUE(waitFor([&] { return checked; })) << "the question was never shown";

    // The panels float above ordinary windows again: the main window coming
    // to the front stays below them.
    EXPECT_TRUE(waitFor([&] {
        for (QWidget *w : {static_cast<QWidget *>(pins.panels().front()), static_cast<QWidget *>(pins.panels().back()), panel})
            if (!x11overlay::isKeptAbove(idOf(w))) return false;
        return true;
    }));
    mainWindow.raise();
    mainWindow.activateWindow();
    ASSERT_TRUE(waitFor([&] { return activeWindow() == idOf(&mainWindow); })) << "the main window was never activated";
    EXPECT_TRUE(waitFor([&] {
        return stacksAbove(pin, &mainWindow) && stacksAbove(pins.panels().back(), &mainWindow) &&
               stacksAbove(panel, &mainWindow);
    })) << "main window " << stackPosition(idOf(&mainWindow)) << ", pins " << stackPosition(idOf(pin)) << " and "
        << stackPosition(idOf(pins.panels().back())) << ", panel " << stackPosition(idOf(panel));
    // A negative wait: once there, they stay above it.
    QTest::qWait(300);
    EXPECT_TRUE(stacksAbove(pin, &mainWindow));
    EXPECT_TRUE(stacksAbove(pins.panels().back(), &mainWindow));
    EXPECT_TRUE(stacksAbove(panel, &mainWindow));
}

// The editor's sheet is work, not a question: an image pinned from it
// floats above it, and the pins already open keep floating.
TEST_F(FloatingPanels, AnImagePinnedFromTheEditorSheetFloatsAboveIt)
{
    PinningHost host;
    host.pin = [this](const QImage &picture) { pins.pin(picture, 1.0); };
    const QString path = dir.filePath(QStringLiteral("capture.png"));
    ImageEditorSheetHost sheet(ImageEditorSession::fromImage(path, image), &host, &mainWindow);
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return viewable(&sheet); }));
    host.pinImage(image, 1.0);
    PinnedImagePanel *later = pins.panels().back();
    ASSERT_NE(later, pins.panels().front());
    EXPECT_TRUE(waitFor([&] { return viewable(later) && stacksAbove(later, &sheet); }))
        << "sheet " << stackPosition(idOf(&sheet)) << ", pin " << stackPosition(idOf(later));
    sheet.activateWindow();
    sheet.raise();
    // A negative wait: the sheet brought forward never covers the pins.
    QTest::qWait(300);
    EXPECT_TRUE(stacksAbove(later, &sheet));
    EXPECT_TRUE(stacksAbove(pins.panels().front(), &sheet));
    EXPECT_TRUE(x11overlay::isKeptAbove(idOf(pins.panels().front())));
}

INSTANTIATE_TEST_SUITE_P(
    Questions, ChooserStacking,
    ::testing::Values(
        Question{"windowChooser", QStringLiteral("windowChooser"),
                 [](QWidget *) {
                     presentWindowChooser(QStringLiteral("Capture Window"), QStringLiteral("Choose which window to capture."),
                                          QStringLiteral("Capture"), {{1, QStringLiteral("App — Window"), QStringLiteral("App"), {}}},
                                          nullptr, false);
                 }},
        Question{"allInOneChooser", QStringLiteral("captureChooser"), [](QWidget *) { MessageBoxCaptureChooser().choose(); }},
        // Shaped as the History page's delete confirmation: a sheet on the main window.
        Question{"deleteConfirmationSheet", QStringLiteral("historyDeleteAlert"),
                 [](QWidget *mainWindow) {
                     auto *alert = new QMessageBox(mainWindow);
                     alert->setObjectName(QStringLiteral("historyDeleteAlert"));
                     alert->setAttribute(Qt::WA_DeleteOnClose);
                     alert->setWindowModality(Qt::WindowModal);
                     alert->setText(QStringLiteral("Delete this capture?"));
                     alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
                     alert->addButton(QMessageBox::Cancel);
                     alert->open();
                 }}),
    [](const ::testing::TestParamInfo<Question> &row) { return std::string(row.param.name); });

}  // namespace
