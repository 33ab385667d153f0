#pragma once
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

class SettingsStore;

// The kind of target a recording captures.
enum class RecordingMode { area, window, display };

// Quality presets: a cap on the longer side, a bit-rate factor and the frame
// rate used when no frame rate is set.
enum class RecordingQuality { economy, balanced, high };

QString rawValue(RecordingMode m);
std::optional<RecordingMode> recordingModeFromRaw(const QString &raw);
QString rawValue(RecordingQuality q);
std::optional<RecordingQuality> recordingQualityFromRaw(const QString &raw);

namespace RecordingQualityInfo {
std::optional<int> maxLongSide(RecordingQuality q);
double bitrateFactor(RecordingQuality q);
int defaultFPS(RecordingQuality q);
}  // namespace RecordingQualityInfo

inline const QString kRecordingConfigKey = QStringLiteral("vellumark.recordingConfig");

// Every recording option the user can set. A plain value: the coordinator
// owns the stored one, each recording works on its own copy.
struct RecordingConfig {
    RecordingMode mode = RecordingMode::display;
    RecordingQuality quality = RecordingQuality::balanced;
    int64_t fps = 30;
    bool showCursor = true;
    bool highlightClicks = false;
    bool showKeystrokes = false;
    bool keystrokesModifiersOnly = true;
    bool webcamEnabled = false;
    bool subtitlesEnabled = false;
    bool microphoneEnabled = false;
    bool systemAudioEnabled = false;
    double micGain = 1.0;
    double systemGain = 1.0;
    int64_t countdownSeconds = 3;
    bool autoDoNotDisturb = false;
    bool hideDesktopIcons = false;
    QString webcamCorner = QStringLiteral("bottomTrailing");
    QString webcamSize = QStringLiteral("medium");
    std::optional<QString> webcamDeviceID;
    bool webcamMirror = true;
    QString webcamShape = QStringLiteral("roundedRect");
    QString webcamBackground = QStringLiteral("none");
    QString webcamBackgroundColorHex = QStringLiteral("1F2937");
    double webcamBlurRadius = 12;
    double webcamOpacity = 1.0;
    double webcamBorderWidth = 2;
    double webcamMargin = 16;
    bool webcamLivePreview = true;
    bool webcamSaveSidecar = false;
    QString webcamPlacement = QStringLiteral("duringRecording");

    bool operator==(const RecordingConfig &) const = default;

    // The frame rate every recording step uses: fps when 1 or more (at most
    // 60), else the quality's default.
    int64_t effectiveFPS() const;

    QJsonObject toJson() const;
    // Strict: every key but webcamDeviceID must be there with the right type.
    static std::optional<RecordingConfig> fromJson(const QJsonObject &object);

    // The stored record merged over the defaults; any fault gives the defaults.
    static RecordingConfig load(const SettingsStore &defaults);
    void save(SettingsStore &defaults) const;
};

// Two even whole numbers of at least 2 each.
QSize evenPixelSize(double width, double height);
// The size a recording is written at, the longer side capped when a cap is given.
QSize cappedOutputSize(std::optional<int> cap, double width, double height);
