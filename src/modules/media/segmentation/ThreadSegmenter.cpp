// The compositor's engine of the calling thread, as the module's own exports
// and pictures reach it: the engine is at hand here, so nothing goes through
// the loader (the app's side opens the module for it instead).
#include "media/WebcamPiPSegmentation.h"
#include "modules/media/segmentation/SelfieSegmenter.h"

namespace WebcamPiPCompositor {

PersonSegmenter *moduleThreadSegmenter(QString *whyNot) { return enginePerThread(loadPersonSegmenter, whyNot); }

}  // namespace WebcamPiPCompositor
