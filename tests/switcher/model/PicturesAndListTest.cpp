/*
 * Checks the switcher's picture helpers, its window list and its icon lookups against input built
 * in memory. Small helpers paint pictures of one colour, with or without a block, and fill in
 * window records; the picture tests then judge blankness, trimming, scaling and cropping by sizes
 * and single pixels. The list test turns window records and a context into entries and compares
 * which survive, in what order and under which name. The icon tests hand raw words and application
 * records to the lookups, broken input included. The tests share no state, so they can run in any
 * order.
 */
#include "platform/WindowIcons.h"
#include "switcher/WindowPeekAppDirectory.h"
#include "switcher/WindowPeekCapture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace WPC = WindowPeekCapture;

namespace {

QImage plain(int w, int h, QColor c)
{
    // QImage leaves the pixels of a new picture uninitialised, so the fill has to cover it before
    // anything reads it.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// A block of `block` colour centred on a `ground` background.
QImage blockOn(int w, int h, QRect block, QColor ground, QColor colour)
{
    QImage img = plain(w, h, ground);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // picture is returned.
    QPainter(&img).fillRect(block, colour);
    return img;
}

WindowInfo window(uint32_t id, int64_t pid, const QString &cls, const QString &title, QRectF frame)
{
    WindowInfo w;
    w.id = id;
    w.pid = pid;
    w.ownerName = cls;
    w.instanceName = cls.toLower();
    w.title = title;
    w.frame = frame;
    return w;
}

}  // namespace

TEST(SwitcherPictures, BlankTest)
{
    // A single pixel whose channels add up to 4 + 3 + 3 = 10, on black, must be enough to make the
    // picture count as drawn.
    QImage oneBright = plain(8, 8, Qt::black);
    oneBright.setPixel(3, 3, qRgb(4, 3, 3));
    struct Case {
        const char *name;
        QImage picture;
        bool blank;
    };
    // Size and colour both decide: white is blank when 4 pixels wide but not at 300 × 200.
    // Transparent pixels are stored premultiplied, so their colour is zero like black's.
    const std::vector<Case> cases = {
        {"too narrow", plain(4, 500, Qt::white), true},
        {"black", plain(300, 200, Qt::black), true},
        {"dark grey 2", plain(300, 200, QColor(2, 2, 2)), false},
        {"white", plain(300, 200, Qt::white), false},
        {"one sample of ten", oneBright, false},
        {"transparent", plain(100, 100, Qt::transparent), true},
        {"null", QImage(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WPC::isBlank(c.picture), c.blank);
    }
    // Here the given size matters besides the picture: a null picture is blank at 1 × 300 but not
    // at 300 × 300, whereas isBlank calls a null picture blank outright.
    EXPECT_TRUE(WPC::isBlankImage(QImage(), {1, 300}));
    EXPECT_FALSE(WPC::isBlankImage(QImage(), {300, 300}));
    EXPECT_TRUE(WPC::isBlankImage(plain(50, 50, Qt::black), {50, 50}));
}

TEST(SwitcherPictures, TrimBorders)
{
    // A dark block in the middle of a white picture: cut to the block, to
    // the cells of the 96 × 64 grid.
    const QRect block(300, 150, 400, 300);
    const QImage cut = WPC::trimBorders(blockOn(1000, 600, block, Qt::white, QColor(30, 30, 30)));
    EXPECT_LT(cut.width(), 1000);
    // The cut may be off by two grid cells in total: 1000 / 96 × 2 is about 20.8, so widths from
    // 380 to 420 pass, and 600 / 64 × 2 = 18.75 lets heights from 282 to 318 pass.
    EXPECT_NEAR(cut.width(), block.width(), 1000.0 / 96 * 2);
    EXPECT_NEAR(cut.height(), block.height(), 600.0 / 64 * 2);
    // A cut of the right size could still sit in the wrong place; the block's colour at its centre
    // rules out one that misses the block.
    EXPECT_EQ(QColor(cut.pixel(cut.width() / 2, cut.height() / 2)), QColor(30, 30, 30));

    // 21 grey levels from the background are no content, 22 are.
    EXPECT_EQ(WPC::trimBorders(blockOn(1000, 600, block, QColor(100, 100, 100), QColor(121, 121, 121))).size(),
              QSize(1000, 600));
    EXPECT_LT(WPC::trimBorders(blockOn(1000, 600, block, QColor(100, 100, 100), QColor(122, 122, 122))).width(), 1000);
    // Transparent margins count as black margins around a bright block.
    EXPECT_LT(WPC::trimBorders(blockOn(1000, 600, block, Qt::transparent, Qt::white)).width(), 1000);

    EXPECT_EQ(WPC::trimBorders(plain(8, 500, Qt::white)).size(), QSize(8, 500));
    // Content covering most of the picture is left whole.
    EXPECT_EQ(WPC::trimBorders(blockOn(1000, 600, QRect(20, 20, 960, 560), Qt::white, Qt::black)).size(),
              QSize(1000, 600));
}

TEST(SwitcherPictures, ContentBounds)
{
    // One brightness byte per cell, row after row; the setter below uses the same y × w + x order.
    auto grid = [](int w, int h, uint8_t v) { return std::vector<uint8_t>(static_cast<size_t>(w) * h, v); };
    auto set = [](std::vector<uint8_t> &g, int w, int x, int y, uint8_t v) { g[static_cast<size_t>(y) * w + x] = v; };

    // A grid only 4 cells wide gives no bounds, and neither does one whose data is shorter than
    // its stated size: 10 × 9 = 90 bytes for 10 × 10 cells.
    EXPECT_FALSE(WPC::contentBounds(4, 10, grid(4, 10, 0), 22).has_value());
    EXPECT_FALSE(WPC::contentBounds(10, 10, grid(10, 9, 0), 22).has_value());

    // Only the last row differs: the whole grid.
    auto lastRow = grid(20, 20, 255);
    for (int x = 1; x < 19; ++x) set(lastRow, 20, x, 19, 0);  // the corners stay background
    EXPECT_EQ(WPC::contentBounds(20, 20, lastRow, 22), QRect(0, 0, 20, 20));
    // A box two cells high: the whole grid.
    auto flat = grid(20, 20, 255);
    for (int y = 8; y < 10; ++y)
        for (int x = 2; x < 18; ++x) set(flat, 20, x, y, 0);
    EXPECT_EQ(WPC::contentBounds(20, 20, flat, 22), QRect(0, 0, 20, 20));
    // A proper box.
    auto box = grid(20, 20, 255);
    for (int y = 5; y < 12; ++y)
        for (int x = 4; x < 15; ++x) set(box, 20, x, y, 0);
    // Columns 4 to 14 and rows 5 to 11 differ from the background, hence 11 by 7 cells; the loops'
    // upper limits are exclusive.
    EXPECT_EQ(WPC::contentBounds(20, 20, box, 22), QRect(4, 5, 11, 7));
}

TEST(SwitcherPictures, ScaleToFitAndCrop)
{
    struct Case {
        QSize in, out;
    };
    // The smaller of the two ratios applies: 480 / 1000 = 0.48 against 300 / 600 = 0.5 gives 480 ×
    // 288. For 2 × 2000 the ratio 0.15 would leave a width of 0.3, which is held at 1. A picture
    // that already fits is not enlarged.
    const std::vector<Case> cases = {
        {{1000, 600}, {480, 288}}, {{100, 1000}, {30, 300}}, {{2, 2000}, {1, 300}}, {{300, 100}, {300, 100}},
        {{4000, 1000}, {480, 120}},
    };
    for (const auto &c : cases) {
        const auto scaled = WPC::scaleToFit(plain(c.in.width(), c.in.height(), Qt::red), 480, 300);
        ASSERT_TRUE(scaled.has_value());
        EXPECT_EQ(scaled->size(), c.out);
    }

    QImage display = plain(1512, 982, Qt::white);
    // The window's rectangle counts y from the bottom of the display, the picture from the top:
    // 982 - (200 + 600) = 182 is the row where the block has to start.
    QPainter(&display).fillRect(QRect(100, 182, 800, 600), Qt::blue);
    const auto crop = WPC::cropFromDisplay(display, {0, 0, 1512, 982}, {100, 200, 800, 600});
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(crop->size(), QSize(800, 600));
    // Two opposite corners suffice to pin the position, since a shift in any direction would bring
    // white into one of them.
    EXPECT_EQ(QColor(crop->pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(QColor(crop->pixel(799, 599)), QColor(Qt::blue));
    // A window wholly beside the display gives no crop, nor does one that reaches into it by a
    // single column, 1511.
    EXPECT_FALSE(WPC::cropFromDisplay(display, {0, 0, 1512, 982}, {2000, 0, 100, 100}).has_value());
    EXPECT_FALSE(WPC::cropFromDisplay(display, {0, 0, 1512, 982}, {1511, 0, 100, 100}).has_value());

    // The larger overlap wins: from 900 to 1200 the window has 100 pixels on the first display and
    // 200 on the second. With 100 on both, the next line, the lower index wins.
    EXPECT_EQ(WPC::bestDisplay({900, 0, 300, 100}, {{0, 0, 1000, 800}, {1000, 0, 1000, 800}}), 1);
    EXPECT_EQ(WPC::bestDisplay({900, 0, 200, 100}, {{0, 0, 1000, 800}, {1000, 0, 1000, 800}}), 0);
    EXPECT_FALSE(WPC::bestDisplay({0, 0, 10, 10}, {}).has_value());
}

TEST(SwitcherList, EntriesFromTheWindowManagersList)
{
    // The rows sit near the limits on purpose: 64 × 64 with an empty title is still listed, while
    // 63 pixels of width are too few.
    std::vector<WindowInfo> list = {
        window(11, 812, "Viewer", "Photo", {0, 0, 800, 600}),
        window(12, 812, "Viewer", "", {100, 100, 64, 64}),
        window(13, 812, "Viewer", "narrow", {0, 0, 63, 500}),
        window(14, 900, "Panel", "dock", {0, 0, 1920, 30}),
        window(15, 901, "Editor", "skip", {0, 0, 500, 500}),
        window(16, 902, "Vellumark", "own", {0, 0, 500, 500}),
        window(17, 903, "Ignored", "x", {0, 0, 500, 500}),
        window(18, 904, "", "nameless", {2500, 0, 500, 500}),
        window(19, 905, "Editor", "elsewhere", {0, 0, 500, 500}),
        window(20, 905, "Editor", "sticky", {0, 0, 500, 500}),
        window(21, 906, "Editor", "menu", {0, 0, 500, 500}),
    };
    // These lines address the rows by position, so a row inserted above shifts the flags onto
    // other windows. Index 3 is window 14, index 10 is window 21.
    list[3].type = WindowType::dock;
    list[4].skipTaskbar = true;
    list[5].ownWindow = true;
    list[1].minimized = true;
    list[7].instanceName.clear();
    list[8].desktop = 1;
    list[9].desktop = 1;
    // Windows 19 and 20 are both on desktop 1 while 0 is current; being sticky is what makes 20
    // count as on the active space.
    list[9].sticky = true;
    list[10].type = WindowType::menu;

    WPC::ListContext ctx;
    ctx.screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    ctx.currentDesktop = 0;
    ctx.ignoredBundleIDs = {"org.example.Ignored"};
    // Classes without an application return nothing, so "Editor" entries show the class as their
    // name; window 18, with no class either, ends up as "App".
    ctx.application = [](const QString &cls) -> std::optional<std::pair<QString, QString>> {
        if (cls == "Viewer") return std::make_pair(QString("org.example.Viewer"), QString("Image Viewer"));
        if (cls == "Ignored") return std::make_pair(QString("org.example.Ignored"), QString("Ignored"));
        return std::nullopt;
    };
    const auto entries = WPC::entriesFromWindowList(list, ctx);
    QStringList ids;
    for (const auto &e : entries) ids << e.id;
    // Five of eleven remain, in the order of the input: gone are the narrow window, the dock, the
    // taskbar skipper, our own, the ignored application and the menu.
    EXPECT_EQ(ids, (QStringList{"812-11", "812-12", "904-18", "905-19", "905-20"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].ownerName, "Image Viewer");
    EXPECT_EQ(entries[0].bundleID, QString("org.example.Viewer"));
    EXPECT_TRUE(entries[1].isMinimized);
    EXPECT_EQ(entries[1].title, "");
    EXPECT_EQ(entries[2].ownerName, "App");
    EXPECT_FALSE(entries[2].bundleID.has_value());
    // Its left edge at 2500 lies within the second screen, which spans 1920 to 3200.
    EXPECT_EQ(entries[2].screenIndex, 1);
    EXPECT_FALSE(entries[3].isOnActiveSpace);
    EXPECT_TRUE(entries[4].isOnActiveSpace);
    EXPECT_EQ(entries[3].ownerName, "Editor");

    // With the preference off, our own windows are offered too.
    ctx.excludeOwnApp = false;
    EXPECT_EQ(WPC::entriesFromWindowList(list, ctx).size(), 6u);

    // A huge title is cut; the entry stays.
    std::vector<WindowInfo> huge = {window(30, 1, "Big", QString(1 << 20, QLatin1Char('t')), {0, 0, 300, 300})};
    const auto big = WPC::entriesFromWindowList(huge, ctx);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].title.size(), WPC::kMaxTitleLength);
}

TEST(SwitcherList, ScreenIndex)
{
    const std::vector<QRectF> two = {{0, 0, 1000, 1000}, {1000, 0, 1000, 1000}};
    // Overlap decides as in bestDisplay, ties going to the lower index, but there is a fallback: a
    // window off every screen, or an empty list of screens, gives 0 and not an empty result.
    EXPECT_EQ(WPC::screenIndex(two, {900, 0, 300, 100}), 1);
    EXPECT_EQ(WPC::screenIndex(two, {900, 0, 200, 100}), 0);
    EXPECT_EQ(WPC::screenIndex(two, {5000, 0, 200, 100}), 0);
    EXPECT_EQ(WPC::screenIndex({}, {0, 0, 10, 10}), 0);
}

TEST(SwitcherIcons, WindowIconData)
{
    // An icon is its width, its height, then width × height ARGB pixels; several icons follow one
    // another without a separator, which is why join can simply append them.
    auto icon = [](uint32_t w, uint32_t h, uint32_t argb) {
        std::vector<uint32_t> d = {w, h};
        d.insert(d.end(), static_cast<size_t>(w) * h, argb);
        return d;
    };
    auto join = [](std::vector<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> out;
        for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const auto set = join({icon(16, 16, 0xFFFF0000), icon(48, 48, 0xFF00FF00), icon(128, 128, 0xFF0000FF)});
    // For 64 the 48 pixel icon is preferred to the 128 pixel one, for 120 the larger. The green
    // pixel shows that reading began at the right word, past the first icon's 2 + 256 words.
    const auto picked = pickWindowIcon(set.data(), set.size(), 64);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->size(), QSize(48, 48));
    EXPECT_EQ(QColor(picked->pixel(5, 5)), QColor(0, 255, 0));
    EXPECT_EQ(pickWindowIcon(set.data(), set.size(), 120)->size(), QSize(128, 128));

    struct Case {
        const char *name;
        std::vector<uint32_t> data;
    };
    // Sizes are checked against the words present before pixels are used: 4 × 4 needs 18 words and
    // has 17. In 32 bits 0xFFFFFFFF squared wraps to 1, so a product of that width would accept
    // the three pixels given.
    const std::vector<Case> bad = {
        {"declared 65535 square, two pixels", {65535, 65535, 0xFFFF0000, 0xFFFF0000}},
        {"short by one pixel", [&] { auto d = icon(4, 4, 0xFFFFFFFF); d.pop_back(); return d; }()},
        {"zero width", {0, 4}},
        {"one word", {4}},
        {"sizes overflowing", {0xFFFFFFFF, 0xFFFFFFFF, 1, 2, 3}},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pickWindowIcon(c.data.data(), c.data.size(), 64).has_value());
    }
    // A good icon followed by a forged one is still found.
    const auto goodThenForged = join({icon(32, 32, 0xFF112233), {65535, 65535, 1}});
    EXPECT_EQ(pickWindowIcon(goodThenForged.data(), goodThenForged.size(), 64)->size(), QSize(32, 32));
    EXPECT_FALSE(pickWindowIcon(nullptr, 10, 64).has_value());
}

TEST(SwitcherIcons, ApplicationsByWindowClass)
{
    DesktopApplication viewer;
    viewer.id = "org.example.Viewer.desktop";
    viewer.name = "Image Viewer";
    viewer.icon = "viewer";
    DesktopApplication term;
    term.id = "term.desktop";
    term.name = "Terminal";
    term.startupWMClass = "XTerm";
    const WindowPeekAppDirectory dir({viewer, term});
    // The returned bundleID is the desktop id without its ".desktop" ending. Case is ignored, for
    // the full id as well as for startupWMClass.
    EXPECT_EQ(dir.forWindowClass("viewer")->bundleID, "org.example.Viewer");
    EXPECT_EQ(dir.forWindowClass("org.example.viewer")->name, "Image Viewer");
    EXPECT_EQ(dir.forWindowClass("xterm")->bundleID, "term");
    EXPECT_FALSE(dir.forWindowClass("Other").has_value());
    // The viewer sets no startupWMClass, yet an empty class must not be taken as a match for it.
    EXPECT_FALSE(dir.forWindowClass("").has_value());
    EXPECT_EQ(dir.forBundleID("term")->name, "Terminal");
    // An icon name that climbs out through parent directories yields a null picture.
    EXPECT_TRUE(loadDesktopIcon("../../etc/passwd", 64).isNull());
}
