/*
 * Holds the bodies of the key grabber, capturer and alert doubles. Their calls are noted in public
 * lists, and the answers come from fields the test has set beforehand. The captures log before
 * they look at failWith, so a failed capture still appears in calls.
 */
#include "fakes/CoordinatorFakes.h"

#include <QPainter>

std::expected<void, KeyGrabError> FakeKeyGrabber::grab(uint32_t keyCode, uint16_t modifiers)
{
    if (heldElsewhere(keyCode, modifiers)) return std::unexpected(KeyGrabError::unavailable);
    // Reached only when nobody else holds the pair, so a refused grab leaves no entry; a repeated
    // grab adds a second one.
    grabs.emplace_back(keyCode, modifiers);
    return {};
}

void FakeKeyGrabber::ungrab(uint32_t keyCode, uint16_t modifiers)
{
    // Removes every equal entry, so one ungrab undoes repeated grabs of the same pair.
    std::erase(grabs, std::pair{keyCode, modifiers});
}

QHash<QString, uint32_t> FakeKeyGrabber::layoutKeyCodes() const
{
    QHash<QString, uint32_t> map;
    const QString keys = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    // Codes follow the string's order: "a" is 10, "z" 35, "0" 36 and "9" 45.
    for (int i = 0; i < keys.size(); ++i) map.insert(keys.mid(i, 1), uint32_t(10 + i));
    return map;
}

QImage FakeCapturer::patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The colour depends on the position, so shifted or cropped pictures can be told apart: pixel
    // (1, 2) has red 7, green 26, blue 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255));
    return image;
}

CaptureResult<QImage> FakeCapturer::captureDisplay(uint32_t displayId)
{
    std::lock_guard guard(lock);
    calls << QStringLiteral("display %1").arg(displayId);
    if (failWith) return std::unexpected(*failWith);
    return patternImage(displaySize.width(), displaySize.height());
}

CaptureResult<QImage> FakeCapturer::captureArea(const QRectF &rect, uint32_t displayId, double scale)
{
    std::lock_guard guard(lock);
    calls << QStringLiteral("area %1,%2 %3x%4 on %5 @%6")
                 .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).arg(displayId).arg(scale);
    if (failWith) return std::unexpected(*failWith);
    // The size is in pixels, cut to whole numbers: 300x200 at scale 2 gives 600x400.
    return patternImage(int(rect.width() * scale), int(rect.height() * scale));
}

CaptureResult<QImage> FakeCapturer::captureWindow(uint32_t windowId)
{
    std::lock_guard guard(lock);
    calls << QStringLiteral("window %1").arg(windowId);
    if (failWith) return std::unexpected(*failWith);
    return patternImage(40, 30);
}

PermissionAlertChoice FakeAlerts::present(const QString &message, const QString &informativeText,
                                          const std::vector<PermissionAlertChoice> &offered)
{
    choices.push_back(offered);
    titles << message;
    messages << informativeText;
    return answer;
}
