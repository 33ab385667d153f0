/*
 * Pins the catalogue of snap actions and the geometry that turns a point on a display into one of
 * them. A builder makes the zone list, either from a band size alone or from the display's shape,
 * and hitSnapZone looks a point up in that list to find a zone carrying an action. Zone bands are
 * fractions of the display, while points and displays are absolute, with y growing upwards. The
 * tests share no state; the last two cover telling a move from a resize and reading a zone back
 * from JSON.
 */
#include "windows/SnapZone.h"
#include "windows/WindowSnapAction.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using A = WindowSnapAction;

TEST(WindowSnapActionCatalogue, CasesNamesAndTexts)
{
    const auto &all = allWindowSnapActions();
    ASSERT_EQ(all.size(), 53u);
    // Sets drop duplicates, so 53 entries left after 53 inserts means no two actions share a raw
    // value or a title.
    QSet<QString> raws, titles;
    for (A a : all) {
        raws.insert(rawValue(a));
        titles.insert(title(a));
        EXPECT_EQ(windowSnapActionFromRawValue(rawValue(a)), a);
        EXPECT_FALSE(helpText(a).isEmpty());
        EXPECT_FALSE(symbolName(a).isEmpty());
    }
    EXPECT_EQ(raws.size(), 53);
    EXPECT_EQ(titles.size(), 53);  // titles are unique
    EXPECT_EQ(rawValue(A::grid3x3Center), "grid3x3Center");
    // Pins the enum's order: an action inserted before restoreLayout shifts its number and fails
    // here.
    EXPECT_EQ(static_cast<int>(A::restoreLayout), 52);
    EXPECT_EQ(title(A::almostMaximize), "Nearly Full Screen");
    EXPECT_EQ(title(A::throwLeft), "Move to Left Edge");
    EXPECT_EQ(title(A::throwRight), "Move to Right Edge");
    EXPECT_EQ(title(A::stash), "Slide Off-Screen");
    EXPECT_EQ(title(A::unstash), "Bring Back");
    EXPECT_EQ(title(A::grid2x2BL), QString::fromUtf8("Grid 2×2 Bottom-Left"));
    // Help texts and symbols may be shared between related actions, which is why the loop only
    // asks that they are not empty.
    EXPECT_EQ(helpText(A::leftHalf), helpText(A::bottomHalf));
    EXPECT_EQ(symbolName(A::topLeft), symbolName(A::bottomRight));
    // Raw values match exactly, case included: grid2x2bl is not grid2x2BL. The forgiving spellings
    // belong to parseSnapActionName, not to this lookup.
    for (const char *near : {"LeftHalf", "lefthalf", "left-half", "left_half", "grid2x2bl", ""})
        EXPECT_FALSE(windowSnapActionFromRawValue(QString::fromLatin1(near))) << near;
}

TEST(SnapZones, DefaultListAndBandClamp)
{
    // The band fraction is held between 0.02 and 0.2, so 0.5 comes back as 0.2 and 0.001 as 0.02.
    auto zones = defaultSnapZones(0.5);
    ASSERT_EQ(zones.size(), 8u);
    EXPECT_EQ(zones[0].id, "edge-left");
    EXPECT_DOUBLE_EQ(zones[0].normalized.width, 0.2);
    EXPECT_DOUBLE_EQ(defaultSnapZones(0.001)[0].normalized.width, 0.02);
    EXPECT_EQ(zones[2].action, A::maximize);
    EXPECT_EQ(zones[7].id, "corner-br");
}

TEST(SnapZones, ScreenAwareSegmentsAndHits)
{
    struct Case {
        QRectF display;
        QPointF point;
        std::optional<A> expected;
        QString id;
    };
    // One display for each layout: 2560/1440 is about 1.78, 3440/1440 about 2.39, which is past
    // the 7:3 (2.33) ultrawide limit, and the last is taller than wide.
    const QRectF wide(0, 0, 2560, 1440), ultra(0, 0, 3440, 1440), portrait(0, 0, 1080, 1920);
    const std::vector<Case> cases = {
        // Corners beat the edge bands they overlap.
        {wide, {1, 1439}, A::topLeft, "corner-tl"},
        {wide, {2559, 1}, A::bottomRight, "corner-br"},
        {wide, {1280, 1439}, A::maximize, "edge-top"},
        {wide, {1, 700}, A::leftHalf, "edge-left"},
        // Five bottom segments on 16:9.
        {wide, {1280, 1}, A::centerThird, "edge-bottom-centerThird"},
        {wide, {600, 1}, A::leftTwoThirds, "edge-bottom-leftTwoThirds"},
        // Ten on an ultrawide display.
        {ultra, {100, 1}, A::firstSixth, "edge-bottom-firstSixth"},
        {ultra, {1720 - 10, 1}, A::leftFiveSixths, "edge-bottom-leftFiveSixths"},
        {ultra, {3340, 1}, A::lastSixth, "edge-bottom-lastSixth"},
        // Portrait: thirds on the sides, halves at the bottom, no plain edges.
        {portrait, {1, 100}, A::firstThird, "edge-left-firstThird"},
        {portrait, {1079, 1800}, A::lastThird, "edge-right-lastThird"},
        {portrait, {800, 1}, A::rightHalf, "edge-bottom-rightHalf"},
        {portrait, {1, 1919}, A::topLeft, "corner-tl"},
        // The right border itself is outside every zone; the middle hits nothing.
        {wide, {2560, 700}, std::nullopt, ""},
        {wide, {1280, 700}, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        // The 12 is a band depth in points. On the 2560-wide display that is about 0.005 of the
        // width, below the 0.02 floor, so the side bands there are about 51 points deep.
        auto zones = screenAwareSnapZones(c.display, 12);
        auto hit = hitSnapZone(zones, c.point, c.display);
        const std::string what = QStringLiteral("%1,%2 on %3x%4")
                                     .arg(c.point.x()).arg(c.point.y()).arg(c.display.width()).arg(c.display.height())
                                     .toStdString();
        // A hit where none is expected, or the reverse, ends the test here, so below the skip both
        // optionals hold a value.
        ASSERT_EQ(hit.has_value(), c.expected.has_value()) << what;
        if (!hit) continue;
        EXPECT_EQ(hit->action, *c.expected) << what;
        EXPECT_EQ(hit->id, c.id) << what;
    }
    // Exactly 7:3 is ultrawide; 16:9 is not; portrait has no plain side edges.
    EXPECT_EQ(screenAwareSnapZones(QRectF(0, 0, 2100, 900)).size(), 5u + 2 + 10);
    EXPECT_EQ(screenAwareSnapZones(wide).size(), 5u + 2 + 5);
    // Ids are compared whole, so the portrait segments such as edge-left-firstThird pass.
    for (const auto &z : screenAwareSnapZones(portrait)) {
        EXPECT_NE(z.id, "edge-left");
        EXPECT_NE(z.id, "edge-right");
    }
    // Bands are fractions of the display, so a display without width gets an empty list.
    EXPECT_TRUE(screenAwareSnapZones(QRectF(0, 0, 0, 100)).empty());
    // Bands: 12 points on 1440 is raised to 0.02.
    EXPECT_DOUBLE_EQ(screenAwareSnapZones(QRectF(0, 0, 1440, 900))[0].normalized.width, 0.02);
    // An empty zone list never hits; a display offset is honoured.
    EXPECT_FALSE(hitSnapZone({}, {1, 1}, wide));
    // The display's origin comes off first: (1921, 57) becomes (1, 1), just inside the bottom-left
    // corner.
    auto offset = hitSnapZone(defaultSnapZones(0.04), {1920 + 1, 56 + 1}, QRectF(1920, 56, 1280, 1024));
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->action, A::bottomLeft);
}

TEST(SnapZones, MoveWithoutResize)
{
    const QRectF a(100, 100, 500, 400);
    // A shift of 4 points counts as a move and one of 3 does not; each side may differ by 1 point,
    // but not by 2.
    EXPECT_TRUE(isWindowMoveWithoutResize(a, QRectF(104, 100, 500, 400)));
    EXPECT_TRUE(isWindowMoveWithoutResize(a, QRectF(110, 110, 501, 399)));
    EXPECT_FALSE(isWindowMoveWithoutResize(a, QRectF(103, 100, 500, 400)));  // 3-point move
    EXPECT_FALSE(isWindowMoveWithoutResize(a, QRectF(150, 100, 502, 400)));  // width changed by 2
    EXPECT_FALSE(isWindowMoveWithoutResize(std::nullopt, a));
    EXPECT_FALSE(isWindowMoveWithoutResize(a, std::nullopt));
}

TEST(SnapZones, JsonIsStrict)
{
    const SnapZone z = defaultSnapZones(0.04)[3];
    EXPECT_EQ(SnapZone::fromJson(z.toJson()), z);
    QJsonObject bad = z.toJson();
    // insert replaces the valid action. The British spelling is no raw value, so the whole zone is
    // refused rather than given a default action.
    bad.insert("action", "maximise");
    EXPECT_FALSE(SnapZone::fromJson(bad));
    QJsonObject missing = z.toJson();
    missing.remove("name");
    EXPECT_FALSE(SnapZone::fromJson(missing));
}

}  // namespace
