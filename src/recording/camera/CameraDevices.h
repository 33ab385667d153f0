#pragma once
#include <QString>
#include <optional>
#include <vector>

// The cameras of this computer: video4linux2 character devices under /dev
// that report video capture (a device node for metadata or output only is
// left out).
struct CameraDevice {
    QString id;    // the device path, e.g. "/dev/video0"
    QString name;  // the driver's card name
    bool operator==(const CameraDevice &) const = default;
};

namespace cameradevices {

// Reads `folder` (only "/dev" in the program) for video* nodes, in name order.
std::vector<CameraDevice> list(const QString &folder = QStringLiteral("/dev"));

// True for a path under /dev/ that names a character device (symbolic links
// resolved, so a link can't lead elsewhere).
bool isDeviceNode(const QString &path);

// The camera to open: the listed device whose id equals `id`; without an id,
// or when none matches, the first listed device; nothing for an empty list.
std::optional<CameraDevice> find(const std::optional<QString> &id, const std::vector<CameraDevice> &devices);

}  // namespace cameradevices
