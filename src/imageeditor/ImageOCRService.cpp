/*
 * Crops an image if asked and passes it to the OCR module. recognizeText() runs recognizeTextNow()
 * on a worker thread, which crops and then calls performRecognition(). An empty image or too small
 * an area counts as success with empty text; errors are kept for a module or engine that fails.
 */
#include "imageeditor/ImageOCRService.h"

#include "modules/ocr/api/OcrModuleApi.h"
#include "platform/Log.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace ImageOCRService {

namespace {

const QStringList kLanguages{QStringLiteral("eng")};

// In an image of 100 × 50, a rectangle from (10.4, -3) to (20.2, 8.5) grows to (10, -3) and (21,
// 9), is clamped to (10, 0), and yields 11 × 9 pixels. One wholly outside collapses to nothing and
// gives none.
std::optional<QImage> cropped(const QImage &image, const std::optional<QRectF> &rect)
{
    if (!rect) return image;
    // Edges move outward to whole pixels, then the rectangle is clamped in.
    const QRectF r = rect->normalized();
    const int left = int(std::floor(r.left())), top = int(std::floor(r.top()));
    const int right = int(std::ceil(r.right())), bottom = int(std::ceil(r.bottom()));
    const int x0 = std::clamp(left, 0, image.width()), y0 = std::clamp(top, 0, image.height());
    const int x1 = std::clamp(right, 0, image.width()), y1 = std::clamp(bottom, 0, image.height());
    if (x1 - x0 < 2 || y1 - y0 < 2) return std::nullopt;
    return image.copy(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

QString failureText(const Error &error)
{
    return error.kind == Error::Kind::moduleUnavailable && !error.why.isEmpty() ? error.why : QStringLiteral("OCR failed");
}

std::expected<Result, Error> performRecognition(const QImage &bitmap)
{
    // Comes before the module is asked for, so an empty image succeeds even where OCR isn't
    // available.
    if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) return Result{};
    modules::ModuleFailure why;
    const OcrModuleApi *ocr = ocrModule.api(&why);
    if (!ocr) {
        const QString sentence = why.sentenceFor(QStringLiteral("Text recognition"));
        qCWarning(lcApp).noquote() << sentence;
        return std::unexpected(Error{Error::Kind::moduleUnavailable, sentence});
    }
    const auto lines = ocr->recognize(bitmap, kLanguages);
    if (!lines) {
        // No sentence is given here, so failureText() falls back to "OCR failed".
        return std::unexpected(Error{lines.error() == RecognitionFailure::engineUnavailable ? Error::Kind::engineUnavailable
                                                                                          : Error::Kind::recognitionFailed,
                                     {}});
    }
    Result result;
    QStringList texts;
    for (const RecognizedLine &line : *lines) {
        texts << line.text;
        result.confidence = std::max(result.confidence, line.confidence);
    }
    result.text = texts.join(QLatin1Char('\n'));
    return result;
}

std::expected<Result, Error> recognizeTextNow(const QImage &image, const std::optional<QRectF> &rect)
{
    if (image.isNull()) return Result{};
    const auto part = cropped(image, rect);
    if (!part) return Result{};
    return performRecognition(*part);
}

QFuture<std::expected<Result, Error>> recognizeText(const QImage &image, const std::optional<QRectF> &rect)
{
    // Captured by value, so the caller's image and rectangle may go away before the worker runs.
    return QtConcurrent::run([image, rect] { return recognizeTextNow(image, rect); });
}

}  // namespace ImageOCRService
