#include "modules/ocr/TesseractTextRecognizer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/capi.h>

// Tesseract parallelises with OpenMP, whose threads spin while they wait: on
// a busy machine that turns a second of work into minutes. With dynamic
// adjustment the runtime gives a recognition only as many threads as there
// are idle cores.
extern "C" void omp_set_dynamic(int);

namespace {

// Tesseract reads text best when letters are some 20 pixels or more high:
// pictures lower than this are enlarged first.
constexpr int kSmallCropHeight = 100;
constexpr int kMaxUpscale = 4;

// Loading a language's model takes a while, so each worker thread keeps its
// engine for the languages it was last asked for. None when a model can't be
// loaded.
tesseract::TessBaseAPI *threadEngine(const QStringList &languages)
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    thread_local QString loaded;
    thread_local bool failed = false;
    const QString wanted = languages.join(QLatin1Char('+'));
    if (wanted != loaded) {
        engine.reset();
        failed = false;
        loaded = wanted;
    }
    if (engine || failed) return engine.get();
    omp_set_dynamic(1);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (wanted.isEmpty() || api->Init(nullptr, wanted.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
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

}  // namespace

std::expected<std::vector<RecognizedLine>, RecognitionFailure>
TesseractTextRecognizer::recognize(const QImage &picture, const QStringList &languages) const
{
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) return std::vector<RecognizedLine>{};
    tesseract::TessBaseAPI *api = threadEngine(languages);
    if (!api) return std::unexpected(RecognitionFailure::engineUnavailable);
    const QImage grey = prepared(picture);
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api->SetSourceResolution(96);  // a screen's, so no estimate is needed
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return std::unexpected(RecognitionFailure::recognitionFailed);
    }
    std::vector<RecognizedLine> lines;
    // Through Tesseract's C functions: the iterator's class (and its vtable)
    // stays inside the library.
    const std::unique_ptr<TessResultIterator, void (*)(TessResultIterator *)> it(TessBaseAPIGetIterator(api),
                                                                                 &TessResultIteratorDelete);
    if (it) {
        do {
            const std::unique_ptr<char, void (*)(const char *)> utf8(TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_TEXTLINE),
                                                                     &TessDeleteText);
            if (!utf8) continue;
            const QString line = QString::fromUtf8(utf8.get()).trimmed();
            if (line.isEmpty()) continue;
            const float confidence =
                std::clamp(TessResultIteratorConfidence(it.get(), tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
            lines.push_back({line, confidence});
        } while (TessResultIteratorNext(it.get(), tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return lines;
}
