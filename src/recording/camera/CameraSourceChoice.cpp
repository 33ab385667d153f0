#include "recording/camera/CameraSourceChoice.h"

#include "recording/camera/CameraCapture.h"
#include "recording/camera/CameraDevices.h"

#include <QDir>
#include <mutex>

namespace camerachoice {
namespace {
std::mutex g_lock;
std::optional<QString> g_pattern;
}  // namespace

bool useTestPattern(const QString &name)
{
    if (!CameraCapture::isTestPatternName(name)) return false;
    std::lock_guard lk(g_lock);
    g_pattern = name;
    return true;
}

std::optional<QString> testPattern()
{
    std::lock_guard lk(g_lock);
    return g_pattern;
}

std::unique_ptr<RecordingWebcamSource> makeCamera()
{
    if (const auto pattern = testPattern()) return CameraCapture::forTestPattern(*pattern);
    return CameraCapture::forDevices();
}

bool cameraOpens()
{
    if (testPattern()) return true;
    // Listing opens each node and asks what it does: a node this account
    // may not open, or one that captures nothing, doesn't count.
    return !cameradevices::list().empty();
}

bool cameraPresent()
{
    if (testPattern()) return true;
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files).isEmpty();
}

}  // namespace camerachoice
