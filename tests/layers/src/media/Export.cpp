#include "modules/media/api/Reader.h"
#include "modules/media/clips/Reader.h"
extern "C" {
#include <libswscale/swscale.h>
}
#include <tesseract/baseapi.h>
