/*
 * Finds cameras by filtering a folder's video* nodes twice: the path must resolve to a character
 * device under /dev/, and the driver must then report streaming video capture. The path check
 * comes first, so nothing else is ever opened. The resulting list is what find chooses from.
 */
#include "recording/camera/CameraDevices.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cameradevices {
namespace {

// The card name when the node is a video capture device, else nothing.
std::optional<QString> captureCardName(const QString &path)
{
    // Opening without blocking keeps a busy driver from holding up the listing; a node that can't
    // be opened for reading and writing is simply not listed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    // A multi-node driver reports what this node does in device_caps.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return std::nullopt;
    // The card field has a fixed size, so the length is bounded in case no terminating zero fits.
    const auto *card = reinterpret_cast<const char *>(cap.card);
    return QString::fromUtf8(card, int(strnlen(card, sizeof cap.card)));
}

}  // namespace

bool isDeviceNode(const QString &path)
{
    if (!path.startsWith(QLatin1String("/dev/"))) return false;
    // Resolving also removes "..", so "/dev/../etc/x" fails the second prefix test; a missing file
    // or dangling link gives an empty string and fails it too.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.startsWith(QLatin1String("/dev/"))) return false;
    struct stat st{};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0) return false;
    return S_ISCHR(st.st_mode);
}

std::vector<CameraDevice> list(const QString &folder)
{
    std::vector<CameraDevice> devices;
    QDir dir(folder);
    // Qt lists device nodes as system files, so without QDir::System none would show up.
    QStringList names = dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    // video2 before video10.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (!isDeviceNode(path)) continue;
        if (auto card = captureCardName(path)) devices.push_back({path, *card});
    }
    return devices;
}

std::optional<CameraDevice> find(const std::optional<QString> &id, const std::vector<CameraDevice> &devices)
{
    if (id) {
        for (const CameraDevice &d : devices)
            if (d.id == *id) return d;
    }
    if (devices.empty()) return std::nullopt;
    return devices.front();
}

}  // namespace cameradevices
