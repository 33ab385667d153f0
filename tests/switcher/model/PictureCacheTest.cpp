// The switcher's kept pictures: what a showing takes, what it must read
// again, and the bound on their bytes (the least recently shown go first).
#include "switcher/WindowPeekPictureCache.h"

#include <gtest/gtest.h>

namespace {

QImage picture(int w, int h, QRgb colour = 0xff336699)
{
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(colour);
    return out;
}

// 100 × 100 pictures take 40,000 bytes each; they are drawn no larger.
constexpr size_t kOne = 100 * 100 * 4;
const QSizeF kDrawn(100, 100);

std::vector<uint32_t> keys(const std::map<uint32_t, QImage> &pictures)
{
    std::vector<uint32_t> out;
    for (const auto &[id, p] : pictures) out.push_back(id);
    return out;
}

TEST(SwitcherPictureCache, TakeGivesWhatIsKeptAndNamesWhatToRead)
{
    WindowPeekPictureCache cache(10 * kOne);
    cache.store(1, picture(100, 100), QSize(100, 100));
    cache.store(2, picture(100, 100), QSize(100, 100));
    cache.markStale({2, 7});  // 7 has no picture: nothing to mark
    const auto taken = cache.take({3, 2, 1}, kDrawn);
    EXPECT_EQ(keys(taken.pictures), (std::vector<uint32_t>{1, 2})) << "a stale picture is still shown";
    EXPECT_EQ(taken.toRead, (std::vector<uint32_t>{3, 2})) << "missing and stale, in the order asked";
    EXPECT_EQ(cache.bytes(), 2 * kOne);

    // A fresh picture ends staleness; a null one (the window shows nothing)
    // drops the window.
    cache.store(2, picture(100, 100, 0xffff0000), QSize(100, 100));
    EXPECT_FALSE(cache.isStale(2));
    EXPECT_EQ(cache.take({2}, kDrawn).pictures.at(2).pixel(0, 0), 0xffff0000u);
    cache.store(1, QImage(), {});
    EXPECT_FALSE(cache.has(1));
    EXPECT_EQ(cache.bytes(), kOne);
}

TEST(SwitcherPictureCache, TheBoundPushesOutTheLeastRecentlyShown)
{
    struct Case {
        const char *what;
        std::vector<uint32_t> shownBeforeTheFourth;  // taken (shown) after 1, 2, 3 were stored
        std::vector<uint32_t> kept;                  // after 4 is stored into room for three
    };
    const Case cases[] = {
        {"nothing shown: the first stored goes", {}, {2, 3, 4}},
        {"the first shown again: the second goes", {1}, {1, 3, 4}},
        {"all shown, the third first: it goes", {3, 1, 2}, {1, 2, 4}},
    };
    for (const Case &c : cases) {
        WindowPeekPictureCache cache(3 * kOne);
        for (uint32_t id : {1u, 2u, 3u}) cache.store(id, picture(100, 100), QSize(100, 100));
        for (uint32_t id : c.shownBeforeTheFourth) cache.take({id}, kDrawn);
        EXPECT_FALSE(cache.hasRoomFor(kOne)) << c.what;
        cache.store(4, picture(100, 100), QSize(100, 100));
        std::vector<uint32_t> kept;
        for (uint32_t id : {1u, 2u, 3u, 4u})
            if (cache.has(id)) kept.push_back(id);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_LE(cache.bytes(), cache.bound()) << c.what;
    }
}

TEST(SwitcherPictureCache, APictureLargerThanTheBoundIsKeptAloneAndGoneWindowsAreForgotten)
{
    WindowPeekPictureCache cache(kOne);
    cache.store(1, picture(50, 50), QSize(100, 100));
    cache.store(2, picture(200, 200), QSize(100, 100));
    EXPECT_FALSE(cache.has(1));
    EXPECT_TRUE(cache.has(2)) << "the newest picture stays even when it alone is past the bound";

    WindowPeekPictureCache listed(10 * kOne);
    for (uint32_t id : {1u, 2u, 3u}) listed.store(id, picture(100, 100), QSize(100, 100));
    listed.keepOnly({3, 9});
    EXPECT_EQ(listed.count(), 1u);
    EXPECT_TRUE(listed.has(3));
    EXPECT_EQ(listed.bytes(), kOne);
    listed.clear();
    EXPECT_EQ(listed.bytes(), 0u);
    EXPECT_EQ(listed.take({3}, kDrawn).toRead, (std::vector<uint32_t>{3}));
}

// A showing that draws larger than the pictures were kept reads them again;
// one that draws smaller has them scaled down.
TEST(SwitcherPictureCache, PicturesFollowTheSizeTheyAreDrawnAt)
{
    WindowPeekPictureCache cache(100 * kOne);
    cache.store(1, picture(50, 25), QSize(400, 200));   // kept for small rows
    cache.store(2, picture(80, 80), QSize(80, 80));     // a window smaller than the boxes: never enlarged
    struct Case {
        QSizeF drawn;
        std::vector<uint32_t> toRead;
    };
    for (const Case &c : {Case{{50, 50}, {}}, Case{{200, 200}, {1}}, Case{{400, 400}, {1}}})
        EXPECT_EQ(cache.take({1, 2}, c.drawn).toRead, c.toRead) << c.drawn.width();

    cache.store(3, picture(400, 200), QSize(400, 200));
    cache.shrinkTo(QSizeF(100, 100));
    const auto taken = cache.take({1, 2, 3}, QSizeF(100, 100));
    EXPECT_EQ(taken.toRead, std::vector<uint32_t>{1}) << "only the one kept smaller than drawn";
    EXPECT_EQ(taken.pictures.at(3).size(), QSize(100, 50));
    EXPECT_EQ(taken.pictures.at(1).size(), QSize(50, 25)) << "a smaller one is never scaled";
    EXPECT_EQ(taken.pictures.at(2).size(), QSize(80, 80));
    EXPECT_EQ(cache.bytes(), (100 * 50 + 50 * 25 + 80 * 80) * 4u);
}

}  // namespace
