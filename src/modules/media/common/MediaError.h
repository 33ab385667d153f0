#pragma once
#include "shared/CaptureErrors.h"

// A media-library failure in the form the error sentences expect.
SystemError mediaError(int averror, const QString &what);
