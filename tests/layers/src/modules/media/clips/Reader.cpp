#include "modules/media/api/Reader.h"
extern "C" {
#include <libavformat/avformat.h>
}
