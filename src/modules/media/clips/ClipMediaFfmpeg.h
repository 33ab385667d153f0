#pragma once
#include "modules/media/api/ClipMedia.h"

class ClipMediaFfmpeg final : public ClipMedia {
};
