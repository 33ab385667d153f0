#include "modules/segmentation/SelfieSegmenter.h"

#include "modules/segmentation/SegmentationModels.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <opencv2/imgproc.hpp>

namespace {

constexpr qint64 kModelSizeCap = 16 << 20;

std::expected<TfliteNet, QString> netFrom(const QString &path, const char *pinnedSum)
{
    const QString unavailable = QStringLiteral("The person segmentation model isn’t installed (%1 is missing).").arg(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > kModelSizeCap || !file.open(QIODevice::ReadOnly))
        return std::unexpected(unavailable);
    const QByteArray bytes = file.readAll();
    // Only the model pinned is read: one cut short, replaced or put in the
    // other's place would give masks that find nobody, or the wrong parts.
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != pinnedSum)
        return std::unexpected(
            QStringLiteral("The person segmentation model %1 is damaged or not the one Vellumark was built with: "
                           "reinstall Vellumark.")
                .arg(path));
    const auto model = TfliteModel::read(bytes);
    if (!model) return std::unexpected(QStringLiteral("The person segmentation model %1 can’t be used: %2.").arg(path, model.error()));
    auto net = buildTfliteNet(*model);
    if (!net) return std::unexpected(QStringLiteral("The person segmentation model %1 can’t be used: %2.").arg(path, net.error()));
    if (net->inputChannels != 3) return std::unexpected(QStringLiteral("The person segmentation model %1 doesn’t take colour pictures.").arg(path));
    return net;
}

}  // namespace

SelfieSegmenter::SelfieSegmenter(TfliteNet landscape, TfliteNet square)
    : m_landscape(std::move(landscape)), m_square(std::move(square))
{
}

std::expected<std::unique_ptr<SelfieSegmenter>, QString> SelfieSegmenter::load(const QString &folder)
{
    // One core per engine: the recorder and an export each run one beside
    // the rest of their work, and OpenCV would otherwise spread every
    // picture over all cores.
    cv::setNumThreads(1);
    auto landscape = netFrom(QDir(folder).filePath(QLatin1StringView(segmentationmodels::landscapeFile)),
                             segmentationmodels::landscapeSum);
    if (!landscape) return std::unexpected(landscape.error());
    auto square = netFrom(QDir(folder).filePath(QLatin1StringView(segmentationmodels::squareFile)),
                          segmentationmodels::squareSum);
    if (!square) return std::unexpected(square.error());
    return std::unique_ptr<SelfieSegmenter>(new SelfieSegmenter(std::move(*landscape), std::move(*square)));
}

QImage SelfieSegmenter::personMask(const QImage &camera)
{
    if (camera.isNull()) return {};
    QImage converted;
    const QImage *picture = &camera;
    if (camera.format() != QImage::Format_RGB32 && camera.format() != QImage::Format_ARGB32 &&
        camera.format() != QImage::Format_ARGB32_Premultiplied) {
        converted = camera.convertToFormat(QImage::Format_RGB32);
        picture = &converted;
    }
    TfliteNet &model = usesLandscapeModel(camera.width(), camera.height()) ? m_landscape : m_square;
    const int w = model.inputWidth, h = model.inputHeight;
    // The picture stretched to the model's size, as the models were trained.
    const cv::Mat source(picture->height(), picture->width(), CV_8UC4, const_cast<uchar *>(picture->constBits()),
                         size_t(picture->bytesPerLine()));
    cv::resize(source, m_small, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    // Planar RGB in [0, 1]; the pixels are B, G, R, A in memory.
    const int dims[] = {1, 3, h, w};
    m_blob.create(4, dims, CV_32F);
    float *red = m_blob.ptr<float>(), *green = red + w * h, *blue = green + w * h;
    for (int y = 0; y < h; ++y) {
        const uchar *p = m_small.ptr<uchar>(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const int i = y * w + x;
            blue[i] = p[0] * (1.0f / 255);
            green[i] = p[1] * (1.0f / 255);
            red[i] = p[2] * (1.0f / 255);
        }
    }
    try {
        model.net.setInput(m_blob);
        model.net.forward(m_outputs, model.outputName);
    } catch (const cv::Exception &) {
        return {};
    }
    if (m_outputs.empty() || m_outputs[0].total() != size_t(w) * size_t(h)) return {};
    // The mask is handed out at the model's size: whoever draws with it
    // stretches it to what it draws, often far fewer pixels than the
    // camera's. It is written again next time only when the caller has let
    // go of it.
    if (m_mask.size() != QSize(w, h) || !m_mask.isDetached()) m_mask = QImage(QSize(w, h), QImage::Format_Grayscale8);
    if (m_mask.isNull()) return {};
    cv::Mat small(h, w, CV_8UC1, m_mask.bits(), size_t(m_mask.bytesPerLine()));
    cv::Mat(h, w, CV_32F, m_outputs[0].ptr<float>()).convertTo(small, CV_8U, 255.0);
    return m_mask;
}

PersonSegmenterLoad loadPersonSegmenter()
{
    auto engine = SelfieSegmenter::load(segmentationmodels::directory());
    if (!engine) return {nullptr, engine.error()};
    return {std::move(*engine), {}};
}
