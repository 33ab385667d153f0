#pragma once
#include "media/WebcamPiPLayout.h"

#include <QImage>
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

    // The picture blurred at about `radius` pixels of standard deviation:
    // shrunk, box-blurred three times (close to a Gaussian) and grown again.
    void blur(const QImage &picture, double radius, QImage &into);

private:
    QImage m_small, m_pass, m_background, m_out, m_scaledMask;
};

}  // namespace WebcamPiPCompositor
