// The rules behind the click rings, the key chips and the countdown frame.
#include "platform/InputEvents.h"
#include "recording/ClickHighlightModel.h"
#include "recording/KeystrokeHUDModel.h"
#include "recording/KeystrokeLabels.h"
#include "recording/RecordingPrepOverlayController.h"

#include <gtest/gtest.h>

using namespace InputModifier;

// With modifiersOnly set, a key pressed without a modifier yields no label at all; with it off the
// same key is shown. A modifierChange event yields a label only while some named modifier is still
// held.
TEST(KeystrokeLabels, LabelsInTheDesktopsWording)
{
    struct Case {
        QString characters, keyName;
        uint32_t modifiers;
        bool modifierChange, modifiersOnly;
        std::optional<QString> label;
    };
    // The printed order is fixed as Ctrl, Alt, Shift, Super. The typed characters win over the key
    // name, so Shift with key 4 reads Shift+$. They are trimmed first, so " x " becomes X, while
    // the two-character "ab" keeps its case.
    const Case cases[] = {
        {"h", "h", 0, false, true, std::nullopt},            // plain typing is hidden by default
        {"", "Super_L", command, true, true, "Super"},         // a modifier alone
        {"c", "c", command, false, true, "Super+C"},
        {"", "Super_L", 0, true, true, std::nullopt},          // the last one released
        {"a", "a", 0, false, false, "A"},
        {" ", "space", 0, false, false, "Space"},
        {"\r", "Return", 0, false, false, "Enter"},
        {"$", "4", shift, false, true, "Shift+$"},
        {"", "Left", control | option | shift | command, false, true, "Ctrl+Alt+Shift+Super+←"},
        {"", "Caps_Lock", 0, true, true, std::nullopt},
        {" x ", "x", 0, false, false, "X"},
        {"ab", "ab", 0, false, false, "ab"},
        {"  ", "blank", control, false, true, "Ctrl"},         // no name: the modifiers alone
        {"", "Escape", 0, false, false, "Esc"},
        {"", "BackSpace", control, false, true, "Ctrl+Backspace"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keystrokelabels::label(c.characters, c.keyName, c.modifiers, c.modifierChange, c.modifiersOnly), c.label)
            << c.keyName.toStdString();
}

TEST(KeystrokeHUDModel, RepeatsExpiryAndTheSixChipLimit)
{
    // Times are handed in as seconds, so the test needs no clock and no waiting.
    KeystrokeHUDModel m;
    m.modifiersOnly = false;
    EXPECT_TRUE(m.ingest("a", "a", 0, false, 10.0));
    EXPECT_FALSE(m.ingest("a", "a", 0, false, 10.1)) << "same key within 0.12 s";
    EXPECT_TRUE(m.ingest("a", "a", 0, false, 10.25));
    EXPECT_EQ(m.chips().size(), 2u);
    // At 11.5 the first chip is 1.5 s old and gone, while the one from 10.25 is 1.25 s old and
    // still shown.
    EXPECT_TRUE(m.visible(11.5).size() == 1) << "the first chip lives 1.4 s";
    // Seven different labels, B to H, arrive 0.01 s apart. The repeat rule lets them through
    // because the labels differ, even though the key name stays "k".
    for (int i = 0; i < 7; ++i) m.ingest(QString(QChar('b' + i)), "k", 0, false, 20.0 + i * 0.01);
    ASSERT_EQ(m.chips().size(), 6u);
    EXPECT_EQ(m.chips().front().label, "C") << "the seventh pushed out the oldest";
    m.clear();
    EXPECT_TRUE(m.chips().empty());
    EXPECT_FALSE(m.lastLabel().has_value());
}

TEST(ClickHighlightModel, RingsGrowFadeAndGo)
{
    ClickHighlightModel m;
    m.addPulse({100, 980}, false, 5.0);
    const ClickPulse p = m.pulses().front();
    // A ring grows from 12.1 to 31.9 in 0.45 s; 5.225 is half of that life, hence the opacity of
    // 0.5.
    EXPECT_DOUBLE_EQ(p.radius(5.0), 12.1);
    EXPECT_DOUBLE_EQ(p.opacity(5.0), 1.0);
    EXPECT_NEAR(p.radius(5.45), 31.9, 1e-9);
    EXPECT_NEAR(p.opacity(5.225), 0.5, 1e-9);
    m.addPulse({10, 10}, true, 5.2);
    ASSERT_EQ(m.pulses().size(), 2u);
    EXPECT_GT(m.pulses()[0].radius(5.3), m.pulses()[1].radius(5.3)) << "the older ring is larger";
    EXPECT_TRUE(m.pulses()[1].isRightClick);
    // The first ring is now 0.46 s old and goes; the second, from 5.2, is 0.26 s old and stays
    // until the next prune.
    m.prune(5.46);
    EXPECT_EQ(m.pulses().size(), 1u);
    m.prune(5.7);
    EXPECT_TRUE(m.pulses().empty());
}

TEST(RecordingPrepOverlay, HighlightMovesIntoTheScreensWindow)
{
    // A monitor at (1440, 0) of 1920 × 1080 points; an area 800 × 600 at
    // (1540, 100) from the bottom-left lands 100 in and 380 down.
    DisplayInfo screen;
    screen.frame = QRectF(1440, 0, 1920, 1080);
    screen.scale = 1;
    // The y axis is turned over: 1080 - (100 + 600) = 380. The second call doubles all four
    // numbers, and only screen.scale has changed between the two.
    EXPECT_EQ(RecordingPrepOverlayController::windowHighlight(QRectF(1540, 100, 800, 600), screen, 1.0),
              QRectF(100, 380, 800, 600));
    screen.scale = 2;
    EXPECT_EQ(RecordingPrepOverlayController::windowHighlight(QRectF(1540, 100, 800, 600), screen, 1.0),
              QRectF(200, 760, 1600, 1200));
}
