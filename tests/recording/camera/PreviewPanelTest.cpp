// The live camera preview panel on the two-monitor test desktop: where it
// goes, that it never takes the focus and lets clicks through, that two
// shows leave one panel, and its frame throttle.
#include "desktop/RecorderFixture.h"
#include "shared/WebcamPiPCompositor.h"
#include "platform/x11/X11Displays.h"
#include "recording/camera/WebcamPiPPreviewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWidget>

namespace {

using Controller = WebcamPiPPreviewController;

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every preview window that exists, shown or not.
std::vector<QWidget *> previewPanels()
{
    std::vector<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == Controller::panelTitle()) found.push_back(w);
    return found;
}

DisplayInfo display(uint32_t id, QRect pixels, bool primary)
{
    DisplayInfo d;
    d.id = id;
    d.pixelFrame = pixels;
    d.frame = QRectF(pixels);
    d.isPrimary = primary;
    return d;
}

TEST(PreviewPanel, GeometryIsOffTheRecordedMonitorAtTheInset)
{
    const DisplayInfo left = display(1, {0, 0, 1920, 1080}, true), right = display(2, {1920, 0, 1280, 1024}, false);
    // The right monitor's work area leaves a 30-pixel panel at its bottom.
    const std::vector<std::pair<QRect, QRect>> areas{{left.pixelFrame, left.pixelFrame},
                                                     {right.pixelFrame, QRect(1920, 0, 1280, 994)}};
    const DisplayInfo third = display(3, {3200, 0, 800, 600}, false);
    struct Case {
        std::vector<DisplayInfo> displays;
        std::vector<uint32_t> recorded;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {{left, right}, {1u}, QRect(1920 + 24, 994 - 24 - 180, 280, 180)},
        {{left, right}, {2u}, QRect(24, 1080 - 24 - 180, 280, 180)},
        {{left, right}, {}, QRect(24, 1080 - 24 - 180, 280, 180)},  // nothing recorded: the main screen
        {{left}, {1u}, std::nullopt},  // only the recorded monitor: the grab would see it
        {{left, right}, {1u, 2u}, std::nullopt},  // every monitor recorded: no panel anywhere
        {{left, right}, {2u, 1u}, std::nullopt},
        {{left, right, third}, {1u, 2u}, QRect(3200 + 24, 600 - 24 - 180, 280, 180)},  // the one left free
        // The first monitor in the list other than the recorded one, even
        // where the main one is free too.
        {{right, left, third}, {3u}, QRect(1920 + 24, 994 - 24 - 180, 280, 180)},
        {{}, {1u}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Controller::panelGeometry(c.displays, c.recorded, areas), c.expected)
            << c.recorded.size() << " recorded of " << c.displays.size();
}

TEST(PreviewPanel, ThrottleAcceptsFramesMoreThanEightyMillisecondsApart)
{
    struct Case {
        std::vector<double> times;
        std::vector<bool> accepted;
    };
    const Case cases[] = {
        {{1.00, 1.05, 1.10, 1.15, 1.20}, {true, false, true, false, true}},  // 0.05 s apart: every second
        {{0.08, 0.0801}, {false, true}},  // exactly 0.08 after the last one is dropped
        {{0.05}, {false}},
    };
    for (const Case &c : cases) {
        double last = 0;
        for (size_t i = 0; i < c.times.size(); ++i) EXPECT_EQ(Controller::acceptFrame(c.times[i], last), c.accepted[i]) << i;
    }
    EXPECT_EQ(Controller::cornerRadius(WebcamPiPShape::circle), 90);
    EXPECT_EQ(Controller::cornerRadius(WebcamPiPShape::roundedRect), 12);
}

TEST(PreviewPanel, ShowsOneClickThroughPanelOnTheOtherMonitor)
{
    auto displays = std::make_shared<X11Displays>();
    const DisplayInfo recorded = leftDisplay();
    QRect other;
    for (const DisplayInfo &d : displays->displays())
        if (d.id != recorded.id) other = d.pixelFrame;
    ASSERT_FALSE(other.isNull()) << "the test desktop has two monitors";

    QWidget focused;
    focused.setWindowTitle(QStringLiteral("focus keeper"));
    focused.setGeometry(200, 200, 300, 200);
    focused.show();
    focused.activateWindow();
    pump(300);

    {
        Controller controller(displays);
        WebcamPiPCompositor::Style style;
        controller.show(style, {recorded.id});
        controller.show(style, {recorded.id});  // a second show replaces the first
        QImage camera(1280, 720, QImage::Format_ARGB32_Premultiplied);
        camera.fill(Qt::green);
        controller.updateFrame(camera, style);
        pump(400);
        const auto panels = previewPanels();
        ASSERT_EQ(panels.size(), 1u);
        QWidget *panel = panels.front();
        EXPECT_EQ(panel, controller.panel());
        EXPECT_TRUE(panel->isVisible()) << "shown with its first picture";
        EXPECT_TRUE(other.contains(panel->geometry())) << "off the recorded monitor";
        QRect work = other;
        for (QScreen *s : QGuiApplication::screens())
            if (s->geometry() == other) work = s->availableGeometry();
        EXPECT_EQ(panel->geometry(), QRect(work.left() + 24, work.bottom() + 1 - 24 - 180, 280, 180));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_FALSE(panel->isActiveWindow());
        EXPECT_NE(QApplication::activeWindow(), panel);

        controller.hide();
        controller.hide();  // nothing shown: nothing happens
        // A picture rendered before the hide but delivered after it is dropped.
        controller.updateFrame(camera, style);
        pump(300);
        EXPECT_TRUE(previewPanels().empty());
        EXPECT_EQ(controller.panel(), nullptr);

        // Shown again after a hide.
        controller.show(style, {recorded.id});
        pump(100);
        EXPECT_EQ(previewPanels().size(), 1u);
        EXPECT_NE(controller.panel(), nullptr);
    }
    // Released with a panel up: the panel goes with it.
    pump(300);
    EXPECT_TRUE(previewPanels().empty());
}

}  // namespace
