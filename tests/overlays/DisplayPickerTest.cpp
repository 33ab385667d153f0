// The display picker under the test desktop.
#include "OverlayTestSupport.h"
#include "capture/DisplayPickerOverlayController.h"
#include "platform/x11/X11OverlaySupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace {

struct DisplayPicker : ::testing::Test {
    TestMonitors monitors;
    DisplayPickerOverlayController controller;
    std::vector<std::vector<RecordableDisplay>> choices;

    void SetUp() override { ASSERT_TRUE(monitors.ok); }
    void TearDown() override { controller.dismiss(); }

    std::vector<RecordableDisplay> present()
    {
        X11Displays displays;
        auto list = currentRecordableDisplays(displays);
        controller.present(list, [this](std::vector<RecordableDisplay> chosen) { choices.push_back(std::move(chosen)); });
        return list;
    }
    QAbstractButton *find(DisplayPickerOverlayView *w, const QString &id) { return w->findChild<QAbstractButton *>(id); }
    // A real click on the card of a display, in the window of that display.
    bool clickCard(uint32_t displayId)
    {
        for (auto *w : controller.windows()) {
            if (w->display().id != displayId) continue;
            QAbstractButton *card = find(w, QStringLiteral("displayPickerSelect-%1").arg(displayId));
            if (!card) return false;
            const QPoint at = card->mapToGlobal(card->rect().center());
            return xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        }
        return false;
    }
    bool allShown()
    {
        return waitFor([&] {
            const auto ws = controller.windows();
            if (ws.size() != 2) return false;
            for (auto *w : ws)
                if (!x11overlay::isViewable(static_cast<uint32_t>(w->winId()))) return false;
            return true;
        });
    }
};

TEST_F(DisplayPicker, StartsWithThePointersMonitorAndConfirmsInListOrder)
{
    ASSERT_TRUE(xdo({"mousemove", "2500", "600"}));
    const auto list = present();
    ASSERT_EQ(list.size(), 2u);
    ASSERT_TRUE(allShown());
    EXPECT_EQ(controller.store()->selectedIDs(), (std::set<uint32_t>{monitors.right.id}));
    for (auto *w : controller.windows()) {
        EXPECT_EQ(find(w, "displayPickerConfirm")->text(), QStringLiteral("Record 1 display"));
        const auto &d = w->display();
        EXPECT_EQ(w->geometry(), d.id == monitors.left.id ? monitors.left.pixelFrame : monitors.right.pixelFrame);
        EXPECT_EQ(w->objectName(), QStringLiteral("displayPicker-%1").arg(d.id));
        EXPECT_EQ(w->accessibleName(), QStringLiteral("Choose display %1").arg(d.index));
    }

    // A real click on the left monitor's card selects it; every window follows.
    ASSERT_TRUE(clickCard(monitors.left.id));
    ASSERT_TRUE(waitFor([&] { return controller.store()->selectedIDs().size() == 2; }));
    for (auto *w : controller.windows())
        EXPECT_EQ(find(w, "displayPickerConfirm")->text(), QStringLiteral("Record 2 displays"));

    // Deselect both: Start is disabled; then right first, left second.
    controller.store()->toggleSelection(monitors.left.id);
    controller.store()->toggleSelection(monitors.right.id);
    QAbstractButton *confirm = find(controller.windows().front(), "displayPickerConfirm");
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(confirm->text(), QStringLiteral("Select a display"));
    controller.store()->toggleSelection(monitors.right.id);
    controller.store()->toggleSelection(monitors.left.id);

    // Enter confirms, as the Record button does.
    const auto ids = std::vector<uint32_t>{static_cast<uint32_t>(controller.windows()[0]->winId()),
                                           static_cast<uint32_t>(controller.windows()[1]->winId())};
    ASSERT_TRUE(xdo({"key", "Return"}));
    ASSERT_TRUE(waitFor([&] { return choices.size() == 1u; })) << "Enter did not start the recording";
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_EQ(choices[0].size(), 2u);
    EXPECT_EQ(choices[0][0].id, list[0].id) << "in the order of the list, not of clicking";
    EXPECT_EQ(choices[0][1].id, list[1].id);
    EXPECT_TRUE(controller.windows().empty());
    EXPECT_TRUE(waitFor([&] { return !x11overlay::isViewable(ids[0]) && !x11overlay::isViewable(ids[1]); }));
}

TEST_F(DisplayPicker, EscapeYieldsAnEmptyChoiceOnceAndSelectAllTakesEveryDisplay)
{
    ASSERT_TRUE(xdo({"mousemove", "100", "100"}));
    present();
    ASSERT_TRUE(allShown());
    EXPECT_EQ(controller.store()->selectedIDs(), (std::set<uint32_t>{monitors.left.id}));
    find(controller.windows().back(), "displayPickerSelectAll")->click();
    EXPECT_EQ(controller.store()->selectedIDs(), controller.store()->allIDs());

    ASSERT_TRUE(xdo({"key", "Escape"}));
    ASSERT_TRUE(waitFor([&] { return choices.size() == 1; }));
    EXPECT_TRUE(choices[0].empty());
    EXPECT_TRUE(controller.windows().empty());
    controller.cancel();  // a second end of the same presentation calls nothing
    EXPECT_EQ(choices.size(), 1u);

    // A new presentation replaces an open one without calling its callback.
    present();
    int newCalls = 0;
    controller.present(currentRecordableDisplays(*std::make_shared<X11Displays>()),
                       [&](std::vector<RecordableDisplay>) { ++newCalls; });
    EXPECT_EQ(choices.size(), 1u);
    controller.cancel();
    EXPECT_EQ(newCalls, 1);

    // Enter with no display selected starts nothing; Record is disabled too.
    present();
    ASSERT_TRUE(allShown());
    for (uint32_t id : controller.store()->allIDs())
        if (controller.store()->selectedIDs().count(id)) controller.store()->toggleSelection(id);
    ASSERT_TRUE(controller.store()->selectedIDs().empty());
    ASSERT_TRUE(xdo({"key", "Return"}));
    // A click on a card after it: once the click has selected that display,
    // the key before it has been handled too (the server delivers in order).
    ASSERT_TRUE(clickCard(monitors.left.id));
    ASSERT_TRUE(waitFor([&] { return controller.store()->selectedIDs() == std::set<uint32_t>{monitors.left.id}; }))
        << "the click after Enter never arrived";
    EXPECT_EQ(choices.size(), 1u);
    EXPECT_EQ(controller.windows().size(), 2u);
    ASSERT_TRUE(xdo({"key", "Escape"}));
    ASSERT_TRUE(waitFor([&] { return choices.size() == 2u; }));
    EXPECT_TRUE(choices[1].empty());
    choices.pop_back();

    // No displays: an empty choice at once, nothing shown.
    controller.present({}, [&](std::vector<RecordableDisplay> c) { choices.push_back(c); });
    EXPECT_EQ(choices.size(), 2u);
    EXPECT_TRUE(controller.windows().empty());
}

}  // namespace
