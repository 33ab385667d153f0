#pragma once
#include "shared/PersonSegmenter.h"
#include "modules/segmentation/TfliteNetBuilder.h"

#include <expected>
#include <opencv2/core.hpp>
#include <vector>

// The selfie segmentation models on OpenCV: the landscape model for wide
// cameras, the square one for 4:3 and portrait pictures. Every buffer is
// kept from one picture to the next: allocating the frame-sized ones anew
// costs more than the network.
class SelfieSegmenter final : public PersonSegmenter {
public:
    // Reads both models from `folder`; the reason, worded for the user, when
    // one is missing or can't be used.
    static std::expected<std::unique_ptr<SelfieSegmenter>, QString> load(const QString &folder);

    QImage personMask(const QImage &camera) override;

    // Which model a picture of this size goes to.
    static bool usesLandscapeModel(int width, int height) { return height > 0 && width * 2 >= height * 3; }

private:
    SelfieSegmenter(TfliteNet landscape, TfliteNet square);

    TfliteNet m_landscape, m_square;
    cv::Mat m_small, m_blob;
    std::vector<cv::Mat> m_outputs;
    QImage m_mask;
};

// An engine with the installed models, or why there is none.
PersonSegmenterLoad loadPersonSegmenter();
