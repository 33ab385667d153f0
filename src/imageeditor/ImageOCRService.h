#pragma once
#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QString>
#include <expected>
#include <optional>

// On-device text recognition (English), through the OCR module.
namespace ImageOCRService {

struct Result {
    QString text;            // lines in reading order joined by "\n"
    float confidence = 0;    // the best line's, 0…1; 0 without lines
    bool operator==(const Result &) const = default;
};

struct Error {
    enum class Kind { engineUnavailable, recognitionFailed, moduleUnavailable };
    Kind kind = Kind::recognitionFailed;
    QString why;  // moduleUnavailable: what the user is told, naming what is missing
};

// What the editor's status line says for a failure: "OCR failed", or why
// text recognition can't run on this computer at all.
QString failureText(const Error &error);

// Recognises the whole image, or the part of it inside `rect` (image pixels,
// top-left origin) clamped to the image. A rectangle narrower or lower than
// 2 pixels after clamping gives an empty result. Runs on a worker thread.
QFuture<std::expected<Result, Error>> recognizeText(const QImage &image, const std::optional<QRectF> &rect = std::nullopt);

// The same, on the calling thread.
std::expected<Result, Error> recognizeTextNow(const QImage &image, const std::optional<QRectF> &rect = std::nullopt);

// The recognition proper of a whole bitmap; blocks, and opens the OCR module
// the first time.
std::expected<Result, Error> performRecognition(const QImage &bitmap);

}  // namespace ImageOCRService
