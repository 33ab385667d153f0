#pragma once
#include "shared/WebcamPiPLayout.h"

#include <QImage>
#include <QRectF>
#include <optional>

namespace WebcamPiPCompositor {

// The background treatments of the camera picture, given where the person
// is: blurred at the style's radius in camera pixels, one solid colour, or
// transparent. The frame-sized buffers are kept from one picture to the
// next (allocating them anew each time costs several times the work
// itself), so one treatment serves one thread.
class BackgroundTreatment {
public:
    // The camera picture with everything outside the person replaced;
    // nothing for the style `none`, a null picture or a null mask. A mask of
    // another size than the picture is stretched to it.
    std::optional<QImage> apply(const QImage &camera, const QImage &mask, const Style &style);
    // The same for the part `source` of the picture (camera pixels) shown at
    // `size`: what a bubble of that size shows, treated at its own pixels
    // rather than the camera's. The blur keeps its radius in camera pixels.
    std::optional<QImage> apply(const QImage &camera, const QImage &mask, const QRectF &source, QSize size,
                                const Style &style);

    // The picture blurred at about `radius` pixels of standard deviation:
    // shrunk, box-blurred three times (close to a Gaussian) and grown again.
    void blur(const QImage &picture, double radius, QImage &into);

private:
    QImage m_small, m_pass, m_background, m_out, m_scaledMask, m_scaledCamera;
};

}  // namespace WebcamPiPCompositor
