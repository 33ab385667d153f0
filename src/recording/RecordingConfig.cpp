/*
 * Turns the recording options into JSON and back, and works out the frame rate and picture size
 * that follow from them. save() writes the toJson() form under one settings key; load() lays the
 * stored object over a full set of defaults before handing it to the strict fromJson(), so the
 * strictness falls on wrong types and unknown names rather than on absent keys. A field added to
 * the struct has to be added to both toJson() and fromJson(), or it is lost between save and load.
 */
#include "recording/RecordingConfig.h"

#include "platform/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <limits>

QString rawValue(RecordingMode m)
{
    switch (m) {
    case RecordingMode::area: return QStringLiteral("area");
    case RecordingMode::window: return QStringLiteral("window");
    case RecordingMode::display: return QStringLiteral("display");
    }
    // Reached only by a value outside the enum; the null string matches none of the stored names.
    return {};
}

// Searches by way of rawValue(), so the spellings live in one place. The match is exact, case
// included: "Area" gives nothing. A new mode must also join the list in the loop, or it can be
// saved but not read back.
std::optional<RecordingMode> recordingModeFromRaw(const QString &raw)
{
    for (auto m : {RecordingMode::area, RecordingMode::window, RecordingMode::display})
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

QString rawValue(RecordingQuality q)
{
    switch (q) {
    case RecordingQuality::economy: return QStringLiteral("economy");
    case RecordingQuality::balanced: return QStringLiteral("balanced");
    case RecordingQuality::high: return QStringLiteral("high");
    }
    return {};
}

std::optional<RecordingQuality> recordingQualityFromRaw(const QString &raw)
{
    for (auto q : {RecordingQuality::economy, RecordingQuality::balanced, RecordingQuality::high})
        if (rawValue(q) == raw) return q;
    return std::nullopt;
}

namespace RecordingQualityInfo {
// Nothing means no cap, which cappedOutputSize() takes as leaving the size alone apart from making
// it even.
std::optional<int> maxLongSide(RecordingQuality q)
{
    switch (q) {
    case RecordingQuality::economy: return 1280;
    case RecordingQuality::balanced: return 1920;
    case RecordingQuality::high: return std::nullopt;
    }
    return std::nullopt;
}

double bitrateFactor(RecordingQuality q)
{
    switch (q) {
    case RecordingQuality::economy: return 0.5;
    case RecordingQuality::balanced: return 1.0;
    case RecordingQuality::high: return 2.0;
    }
    return 1.0;
}

int defaultFPS(RecordingQuality q)
{
    switch (q) {
    case RecordingQuality::economy: return 15;
    case RecordingQuality::balanced: return 30;
    case RecordingQuality::high: return 60;
    }
    return 30;
}
}  // namespace RecordingQualityInfo

int64_t RecordingConfig::effectiveFPS() const
{
    // Zero and negative rates count as unset. An fps of 120 gives 60, and an fps of 0 with the
    // economy quality gives 15.
    if (fps >= 1) return std::min<int64_t>(fps, 60);
    return RecordingQualityInfo::defaultFPS(quality);
}

QJsonObject RecordingConfig::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("mode")] = rawValue(mode);
    o[QStringLiteral("quality")] = rawValue(quality);
    o[QStringLiteral("fps")] = static_cast<qint64>(fps);
    o[QStringLiteral("showCursor")] = showCursor;
    o[QStringLiteral("highlightClicks")] = highlightClicks;
    o[QStringLiteral("showKeystrokes")] = showKeystrokes;
    o[QStringLiteral("keystrokesModifiersOnly")] = keystrokesModifiersOnly;
    o[QStringLiteral("webcamEnabled")] = webcamEnabled;
    o[QStringLiteral("subtitlesEnabled")] = subtitlesEnabled;
    o[QStringLiteral("microphoneEnabled")] = microphoneEnabled;
    o[QStringLiteral("systemAudioEnabled")] = systemAudioEnabled;
    o[QStringLiteral("micGain")] = micGain;
    o[QStringLiteral("systemGain")] = systemGain;
    o[QStringLiteral("countdownSeconds")] = static_cast<qint64>(countdownSeconds);
    o[QStringLiteral("autoDoNotDisturb")] = autoDoNotDisturb;
    o[QStringLiteral("hideDesktopIcons")] = hideDesktopIcons;
    o[QStringLiteral("webcamCorner")] = webcamCorner;
    o[QStringLiteral("webcamSize")] = webcamSize;
    // Left out when no device is chosen; fromJson() reads the absent key back as no device.
    if (webcamDeviceID) o[QStringLiteral("webcamDeviceID")] = *webcamDeviceID;
    o[QStringLiteral("webcamMirror")] = webcamMirror;
    o[QStringLiteral("webcamShape")] = webcamShape;
    o[QStringLiteral("webcamBackground")] = webcamBackground;
    o[QStringLiteral("webcamBackgroundColorHex")] = webcamBackgroundColorHex;
    o[QStringLiteral("webcamBlurRadius")] = webcamBlurRadius;
    o[QStringLiteral("webcamOpacity")] = webcamOpacity;
    o[QStringLiteral("webcamBorderWidth")] = webcamBorderWidth;
    o[QStringLiteral("webcamMargin")] = webcamMargin;
    o[QStringLiteral("webcamLivePreview")] = webcamLivePreview;
    o[QStringLiteral("webcamSaveSidecar")] = webcamSaveSidecar;
    o[QStringLiteral("webcamPlacement")] = webcamPlacement;
    return o;
}

namespace {

// Strict field readers: a missing key or a value of another type fails the
// whole decode, as the stored form demands.
struct Reader {
    // Held by reference, so the object must outlive the reader.
    const QJsonObject &o;
    // Goes from true to false and never back, so a single check after the last read covers all
    // fields. Reads after a fault still return a plain value, which is dropped along with the
    // rest.
    bool ok = true;

    QJsonValue need(const char *key)
    {
        const auto v = o.value(QLatin1String(key));
        if (v.isUndefined()) ok = false;
        return v;
    }
    bool boolean(const char *key)
    {
        const auto v = need(key);
        if (!v.isBool()) ok = false;
        return v.toBool();
    }
    double number(const char *key)
    {
        const auto v = need(key);
        if (!v.isDouble()) ok = false;
        return v.toDouble();
    }
    int64_t integer(const char *key)
    {
        const auto v = need(key);
        // Anything but a number reads as 0 here, which would pass the range test; the type check
        // is what rejects it.
        const double d = v.toDouble();
        // Whole numbers only, and within a 64-bit integer.
        if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) {
            ok = false;
            return 0;
        }
        // Asks the JSON value for its integer instead of casting d: above 2^53 a double can't hold
        // each whole number, so 9007199254740993 would come out one lower.
        return v.toInteger(static_cast<qint64>(d));
    }
    QString string(const char *key)
    {
        const auto v = need(key);
        if (!v.isString()) ok = false;
        return v.toString();
    }
};

}  // namespace

std::optional<RecordingConfig> RecordingConfig::fromJson(const QJsonObject &object)
{
    Reader r{object};
    RecordingConfig c;
    const auto mode = recordingModeFromRaw(r.string("mode"));
    const auto quality = recordingQualityFromRaw(r.string("quality"));
    // Checked ahead of the other fields because both are dereferenced next. An unknown name fails
    // the decode just as a missing key does.
    if (!mode || !quality) return std::nullopt;
    c.mode = *mode;
    c.quality = *quality;
    c.fps = r.integer("fps");
    c.showCursor = r.boolean("showCursor");
    c.highlightClicks = r.boolean("highlightClicks");
    c.showKeystrokes = r.boolean("showKeystrokes");
    c.keystrokesModifiersOnly = r.boolean("keystrokesModifiersOnly");
    c.webcamEnabled = r.boolean("webcamEnabled");
    c.subtitlesEnabled = r.boolean("subtitlesEnabled");
    c.microphoneEnabled = r.boolean("microphoneEnabled");
    c.systemAudioEnabled = r.boolean("systemAudioEnabled");
    c.micGain = r.number("micGain");
    c.systemGain = r.number("systemGain");
    c.countdownSeconds = r.integer("countdownSeconds");
    c.autoDoNotDisturb = r.boolean("autoDoNotDisturb");
    c.hideDesktopIcons = r.boolean("hideDesktopIcons");
    c.webcamCorner = r.string("webcamCorner");
    c.webcamSize = r.string("webcamSize");
    // Bypasses the reader, as this key may be absent. Absent and null both mean no device; any
    // other type that isn't a string fails the decode.
    const auto device = object.value(QLatin1String("webcamDeviceID"));
    if (device.isString())
        c.webcamDeviceID = device.toString();
    else if (!device.isUndefined() && !device.isNull())
        return std::nullopt;
    c.webcamMirror = r.boolean("webcamMirror");
    c.webcamShape = r.string("webcamShape");
    c.webcamBackground = r.string("webcamBackground");
    c.webcamBackgroundColorHex = r.string("webcamBackgroundColorHex");
    c.webcamBlurRadius = r.number("webcamBlurRadius");
    c.webcamOpacity = r.number("webcamOpacity");
    c.webcamBorderWidth = r.number("webcamBorderWidth");
    c.webcamMargin = r.number("webcamMargin");
    c.webcamLivePreview = r.boolean("webcamLivePreview");
    c.webcamSaveSidecar = r.boolean("webcamSaveSidecar");
    c.webcamPlacement = r.string("webcamPlacement");
    if (!r.ok) return std::nullopt;
    return c;
}

RecordingConfig RecordingConfig::load(const SettingsStore &defaults)
{
    const auto data = defaults.data(kRecordingConfigKey);
    if (!data) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    // Starting from the defaults supplies the keys a stored record lacks: a stored {"fps":60}
    // loads as 60 frames a second with everything else at its default.
    QJsonObject merged = RecordingConfig{}.toJson();
    const QJsonObject stored = doc.object();
    // Stored values win even when their type is wrong, so one bad field, such as a null fps, makes
    // fromJson() refuse the merged object and the whole record falls back to defaults. Keys that
    // fromJson() doesn't know are carried along and ignored.
    for (auto it = stored.begin(); it != stored.end(); ++it) merged.insert(it.key(), it.value());
    return fromJson(merged).value_or(RecordingConfig{});
}

void RecordingConfig::save(SettingsStore &defaults) const
{
    defaults.setData(kRecordingConfigKey, QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

QSize evenPixelSize(double width, double height)
{
    auto side = [](double v) {
        const double r = std::round(v);  // halves away from zero
        // Written as a negated comparison so that NaN, which compares false with everything, also
        // ends up as 2.
        if (!(r >= 2)) return 2;
        const auto n = static_cast<long long>(r);
        // Drops an odd side to the even number below, after rounding: 1080.5 rounds to 1081 and
        // gives 1080.
        return static_cast<int>(n - (n % 2));
    };
    return QSize(side(width), side(height));
}

QSize cappedOutputSize(std::optional<int> cap, double width, double height)
{
    // A cap under 2 is treated as no cap, since no side may be smaller than 2.
    if (cap && *cap >= 2) {
        const double w1 = width <= 1 ? 1 : width;
        const double h1 = height <= 1 ? 1 : height;
        const double longSide = std::max(w1, h1);
        // Shrinks only: a picture at or under the cap keeps its size, apart from the rounding to
        // even sides.
        if (longSide > *cap) {
            // One factor for both sides keeps the proportions, up to the rounding. With a cap of
            // 1920, 3440 by 1440 is scaled by about 0.558 to 1920 by 803.7, which becomes 1920 by
            // 804.
            const double s = *cap / longSide;
            return evenPixelSize(w1 * s, h1 * s);
        }
    }
    return evenPixelSize(width, height);
}
