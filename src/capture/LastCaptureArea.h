#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class SettingsStore;

inline const QString kLastCaptureAreaKey = QStringLiteral("vellumark.capture.lastArea.v1");

// The last area captured, for "Capture Previous Area": the rectangle in
// points with the origin at the display's top-left corner, the display and
// its scale at the time.
struct LastCaptureArea {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    uint32_t displayID = 0;
    double scale = 1;

    bool operator==(const LastCaptureArea &) const = default;

    // None when a number can't be written (NaN or infinite).
    std::optional<QByteArray> toJson() const;
    // None unless all six keys are there with numbers of the right kind.
    static std::optional<LastCaptureArea> fromJson(const QByteArray &json);

    static std::optional<LastCaptureArea> load(const SettingsStore &store);
    // Stores the area when it is at least 4 by 4 points; otherwise, or when
    // it can't be encoded, the stored area stays as it was.
    static void save(const LastCaptureArea &area, SettingsStore &store);
};
