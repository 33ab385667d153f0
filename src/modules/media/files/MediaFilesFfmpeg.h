#pragma once
#include "modules/media/api/MediaFiles.h"

class MediaFilesFfmpeg final : public MediaFiles {
public:
    std::optional<QImage> firstPicture(const QString &path, int maxSide) const override;
    std::expected<double, MediaFileError> importableLength(const QString &path) const override;
};
