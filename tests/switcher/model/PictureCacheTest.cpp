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

// 100 × 100 pictures take 40,000 bytes each.
constexpr size_t kOne = 100 * 100 * 4;

std::vector<uint32_t> keys(const std::map<uint32_t, QImage> &pictures)
{
    std::vector<uint32_t> out;
    for (const auto &[id, p] : pictures) out.push_back(id);
    return out;
}

TEST(SwitcherPictureCache, TakeGivesWhatIsKeptAndNamesWhatToRead)
{
    WindowPeekPictureCache cache(10 * kOne);
    cache.store(1, picture(100, 100));
    cache.store(2, picture(100, 100));
    cache.markStale({2, 7});  // 7 has no picture: nothing to mark
    const auto taken = cache.take({3, 2, 1});
    EXPECT_EQ(keys(taken.pictures), (std::vector<uint32_t>{1, 2})) << "a stale picture is still shown";
    EXPECT_EQ(taken.toRead, (std::vector<uint32_t>{3, 2})) << "missing and stale, in the order asked";
    EXPECT_EQ(cache.bytes(), 2 * kOne);

    // A fresh picture ends staleness; a null one (the window shows nothing)
    // drops the window.
    cache.store(2, picture(100, 100, 0xffff0000));
    EXPECT_FALSE(cache.isStale(2));
    EXPECT_EQ(cache.take({2}).pictures.at(2).pixel(0, 0), 0xffff0000u);
    cache.store(1, QImage());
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
        for (uint32_t id : {1u, 2u, 3u}) cache.store(id, picture(100, 100));
        for (uint32_t id : c.shownBeforeTheFourth) cache.take({id});
        EXPECT_FALSE(cache.hasRoomFor(kOne)) << c.what;
        cache.store(4, picture(100, 100));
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
    cache.store(1, picture(50, 50));
    cache.store(2, picture(200, 200));
    EXPECT_FALSE(cache.has(1));
    EXPECT_TRUE(cache.has(2)) << "the newest picture stays even when it alone is past the bound";

    WindowPeekPictureCache listed(10 * kOne);
    for (uint32_t id : {1u, 2u, 3u}) listed.store(id, picture(100, 100));
    listed.keepOnly({3, 9});
    EXPECT_EQ(listed.count(), 1u);
    EXPECT_TRUE(listed.has(3));
    EXPECT_EQ(listed.bytes(), kOne);
    listed.clear();
    EXPECT_EQ(listed.bytes(), 0u);
    EXPECT_EQ(listed.take({3}).toRead, (std::vector<uint32_t>{3}));
}

}  // namespace
