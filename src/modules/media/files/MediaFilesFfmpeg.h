#pragma once
#include "modules/media/api/MediaFiles.h"

class MediaFilesFfmpeg final : public MediaFiles {
};
