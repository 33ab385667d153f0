#pragma once
#include "modules/media/api/RecordingMedia.h"

class RecordingMediaFfmpeg final : public RecordingMedia {
};
