#include "AppFixture.h"

#include "shared/CaptureErrors.h"
#include "capture/LastCaptureArea.h"
#include "history/HistoryIndexWriter.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace {

// Waits for the capture flow to end and returns the saved file, if any.
std::optional<QString> finishCapture(AppState &state, const std::function<void()> &start)
{
    std::optional<std::optional<QString>> outcome;
    auto c = QObject::connect(&state, &AppState::captureFinished,
                              [&](const std::optional<QString> &path) { outcome = path; });
    start();
    pumpUntil([&] { return outcome.has_value(); });
    QObject::disconnect(c);
    return outcome ? *outcome : std::nullopt;
}

}  // namespace

TEST_F(AppFixture, FullscreenCaptureWritesThePngAndRecordsIt)
{
    auto state = makeStarted();
    capturer->displaySize = QSize(120, 90);
    const auto saved = finishCapture(*state, [&] { state->handleHotkey(HotkeyAction::captureFullscreen); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(*saved).absolutePath(), path("Pictures/Vellumark"));
    EXPECT_TRUE(QRegularExpression("^Vellumark-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.png$").match(QFileInfo(*saved).fileName()).hasMatch());
    const QImage written(*saved);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32_Premultiplied), FakeCapturer::patternImage(120, 90));
    EXPECT_EQ(capturer->calls, QStringList{"display 1"});

    ASSERT_EQ(state->history().items.size(), 1);
    const HistoryItem &item = state->history().items[0];
    EXPECT_EQ(item.kind, CaptureKind::screenshot);
    EXPECT_EQ(item.fileURL, *saved);
    EXPECT_EQ(item.pixelWidth, 120);
    EXPECT_EQ(item.pixelHeight, 90);
    ASSERT_TRUE(quickAccess->current());
    EXPECT_EQ(quickAccess->current()->mode, CaptureMode::fullscreen);
    EXPECT_EQ(quickAccess->current()->scale, 1.0);
    EXPECT_FALSE(quickAccess->current()->selectionPoints);
    EXPECT_FALSE(state->isCapturing());
    state->historyFlows().writer().flush();
    EXPECT_TRUE(QFileInfo::exists(path("library/history.json")));

    // A second capture in the same second takes the next free name.
    const auto second = finishCapture(*state, [&] { state->stillCapture().captureFullscreen(); });
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *saved);
}

TEST_F(AppFixture, AreaAndPreviousAreaCaptures)
{
    auto state = makeStarted();
    // Nothing stored yet: the previous-area capture opens the selection.
    state->stillCapture().capturePreviousArea();
    EXPECT_EQ(overlay->begun, 1);
    EXPECT_TRUE(state->isCapturing());
    overlay->onCancel();
    ASSERT_TRUE(pumpUntil([&] { return !state->isCapturing(); }));
    EXPECT_FALSE(state->lastCaptureError());

    state->stillCapture().captureArea();
    const auto saved = finishCapture(*state, [&] { overlay->onComplete(QRectF(10, 20, 30, 40), 1, 2.0); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(QImage(*saved).size(), QSize(60, 80));
    EXPECT_EQ(quickAccess->current()->selectionPoints, QRectF(10, 20, 30, 40));
    EXPECT_EQ(quickAccess->current()->scale, 2.0);
    const auto area = LastCaptureArea::load(*defaults);
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (LastCaptureArea{10, 20, 30, 40, 1, 2.0}));

    // Repeating it needs no overlay.
    capturer->calls.clear();
    const auto again = finishCapture(*state, [&] { state->stillCapture().capturePreviousArea(); });
    ASSERT_TRUE(again);
    EXPECT_EQ(capturer->calls, QStringList{"area 10,20 30x40 on 1 @2"});
    EXPECT_EQ(overlay->begun, 2);

    // Its display is gone: a fresh selection instead.
    displays->list[0].id = 5;
    state->stillCapture().capturePreviousArea();
    EXPECT_EQ(overlay->begun, 3);
}

TEST_F(AppFixture, WindowCaptureAndItsEmptyList)
{
    auto state = makeStarted();
    state->stillCapture().captureWindow();
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    EXPECT_EQ(*state->lastCaptureError(), QStringLiteral("No capturable windows found. Open a window, then try again."));
    EXPECT_TRUE(chooser->presentedTitle.isEmpty());

    chooser->windows = {{77, "Editor — notes.txt", QRectF(0, 0, 400, 300)}};
    const auto saved = finishCapture(*state, [&] { state->stillCapture().captureWindow(); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(chooser->presentedTitle, QStringLiteral("Capture Window"));
    EXPECT_EQ(capturer->calls, QStringList{"window 77"});
    EXPECT_EQ(quickAccess->current()->mode, CaptureMode::window);
    EXPECT_FALSE(state->lastCaptureError());
}

TEST_F(AppFixture, CaptureFailuresSetTheErrorAndRecordNothing)
{
    auto state = makeStarted();
    for (StillCaptureError e : {StillCaptureError::permissionDenied, StillCaptureError::noDisplay,
                                StillCaptureError::captureFailed}) {
        capturer->failWith = e;
        const auto saved = finishCapture(*state, [&] { state->stillCapture().captureFullscreen(); });
        EXPECT_FALSE(saved);
        EXPECT_EQ(state->lastCaptureError(), captureErrorMessage(e));
        EXPECT_FALSE(state->isCapturing());
    }
    EXPECT_TRUE(state->history().items.isEmpty());
    EXPECT_EQ(quickAccess->shown, 0);

    // A save folder that can't be made fails the save step.
    capturer->failWith.reset();
    QFile blocker(path("Pictures"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(finishCapture(*state, [&] { state->stillCapture().captureFullscreen(); }));
    EXPECT_EQ(state->lastCaptureError(), captureErrorMessage(StillCaptureError::saveFailed));
}

TEST_F(AppFixture, RefusedPermissionAndBusyCapturesStartNothing)
{
    signing = SigningInformation{QStringLiteral("TEAM"), 0};
    auto state = makeStarted();
    screenAccess->granted = false;
    defaults->setBool("screenCapture.systemPromptShown", true);
    state->stillCapture().captureArea();
    state->stillCapture().captureFullscreen();
    // Each refusal is told; by then each capture has decided not to start.
    ASSERT_TRUE(pumpUntil([&] { return alerts->titles.size() >= 2; }));
    EXPECT_EQ(overlay->begun, 0);
    EXPECT_TRUE(capturer->calls.isEmpty());
    EXPECT_EQ(alerts->titles.size(), 2);

    screenAccess->granted = true;
    state->stillCapture().captureArea();
    ASSERT_TRUE(state->isCapturing());
    captureChooser->answer = CaptureChoice::fullscreen;
    state->stillCapture().captureAllInOne();
    state->stillCapture().captureWindow();
    state->stillCapture().capturePreviousArea();
    EXPECT_EQ(captureChooser->asked, 0);
    EXPECT_EQ(overlay->begun, 1);

    overlay->onCancel();
    ASSERT_TRUE(pumpUntil([&] { return !state->isCapturing(); }));
    EXPECT_TRUE(finishCapture(*state, [&] { state->stillCapture().captureAllInOne(); }));
    EXPECT_EQ(captureChooser->asked, 1);
}

TEST_F(AppFixture, QuickAccessActions)
{
    auto state = makeStarted();
    const auto saved = finishCapture(*state, [&] { state->stillCapture().captureFullscreen(); });
    ASSERT_TRUE(saved);
    ASSERT_EQ(quickAccess->actions.size(), 4u);
    quickAccess->actions[1]();  // print
    pumpUntil([&] { return !imageOpening->printed.isEmpty(); });
    EXPECT_EQ(imageOpening->printed, QStringList{QFileInfo(*saved).fileName() + " 64"});
    quickAccess->actions[2]();  // pin
    pumpUntil([&] { return !pinning->pinned.empty(); });
    ASSERT_EQ(pinning->pinned.size(), 1u);
    EXPECT_EQ(pinning->pinned[0].first, QSize(64, 48));
    quickAccess->actions[0]();  // annotate
    EXPECT_EQ(imageOpening->opened, QStringList{*saved});
    quickAccess->actions[3]();  // delete
    settle(*state);
    EXPECT_TRUE(state->history().items.isEmpty());
    EXPECT_EQ(trashed, QStringList{*saved});
    EXPECT_FALSE(state->lastCaptureNotice());

    state->stillCapture().pinCapture(*saved, 1.0);
    pumpUntil([&] { return state->lastCaptureNotice().has_value(); });
    EXPECT_EQ(state->lastCaptureNotice().value_or(""), QStringLiteral("Couldn’t open that capture to pin it."));
    state->stillCapture().printCapture(*saved);
    pumpUntil([&] { return state->lastCaptureError().has_value(); });
    EXPECT_EQ(state->lastCaptureError().value_or(""), QStringLiteral("Couldn’t open that capture to print it."));
}
