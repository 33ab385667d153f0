#include "imageeditor/ImageOCRService.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/capi.h>

// Tesseract parallelises with OpenMP, whose threads spin while they wait: on
// a busy machine that turns a second of work into minutes. With dynamic
// adjustment the runtime gives a recognition only as many threads as there
// are idle cores.
extern "C" void omp_set_dynamic(int);

namespace ImageOCRService {

namespace {

// Tesseract reads text best when letters are some 20 pixels or more high:
// crops lower than this are enlarged first.
constexpr int kSmallCropHeight = 100;
constexpr int kMaxUpscale = 4;

// Loading the English model takes a while, so each worker thread keeps its
// engine. None when the model can't be loaded.
tesseract::TessBaseAPI *threadEngine()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    thread_local bool failed = false;
    if (engine || failed) return engine.get();
    omp_set_dynamic(1);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        failed = true;
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    engine = std::move(api);
    return engine.get();
}

// Grey, on white where the picture is transparent, enlarged when small.
QImage prepared(const QImage &bitmap)
{
    QImage flat(bitmap.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, bitmap);
    }
    QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    if (grey.height() < kSmallCropHeight) {
        const int factor = std::min(kMaxUpscale, int(std::ceil(double(kSmallCropHeight) / grey.height())));
        grey = grey.scaled(grey.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return grey;
}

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

std::expected<Result, Error> performRecognition(const QImage &bitmap)
{
    if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) return Result{};
    tesseract::TessBaseAPI *api = threadEngine();
    if (!api) return std::unexpected(Error::engineUnavailable);
    const QImage grey = prepared(bitmap);
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api->SetSourceResolution(96);  // a screen's, so no estimate is needed
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return std::unexpected(Error::recognitionFailed);
    }
    Result result;
    QStringList lines;
    // Through Tesseract's C functions: the iterator's class (and its vtable)
    // stays inside the library, which the app opens only on first use.
    const std::unique_ptr<TessResultIterator, void (*)(TessResultIterator *)> it(TessBaseAPIGetIterator(api),
                                                                                 &TessResultIteratorDelete);
    if (it) {
        do {
            const std::unique_ptr<char, void (*)(const char *)> utf8(TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_TEXTLINE),
                                                                     &TessDeleteText);
            if (!utf8) continue;
            const QString line = QString::fromUtf8(utf8.get()).trimmed();
            if (line.isEmpty()) continue;
            lines << line;
            const float confidence =
                std::clamp(TessResultIteratorConfidence(it.get(), tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
            result.confidence = std::max(result.confidence, confidence);
        } while (TessResultIteratorNext(it.get(), tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    result.text = lines.join(QLatin1Char('\n'));
    if (lines.isEmpty()) result.confidence = 0;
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
    return QtConcurrent::run([image, rect] { return recognizeTextNow(image, rect); });
}

}  // namespace ImageOCRService
