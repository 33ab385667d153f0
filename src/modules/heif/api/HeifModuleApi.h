#pragma once
#include "modules/heif/api/ModuleInterface.h"
#include "modules/host/Module.h"
#include "shared/HeifPictures.h"

// libheif, in vellumark-heif.so: HEIC pictures are read without FFmpeg, and
// without libheif only they are lost. Nothing outside the module includes
// its headers.
inline constexpr modules::Module<HeifPictures> heifModule{"heif", VELLUMARK_HEIF_MODULE_INTERFACE};
