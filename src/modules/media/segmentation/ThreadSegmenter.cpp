// The compositor's engine of the calling thread, as the module's own exports
// and pictures reach it: the engine is at hand here, so nothing goes through
// the loader (the app's side opens the module for it instead).
#include "media/WebcamPiPSegmentation.h"
#include "modules/media/segmentation/SelfieSegmenter.h"

#include <memory>

namespace WebcamPiPCompositor {

PersonSegmenter *moduleThreadSegmenter(QString *whyNot)
{
    thread_local struct {
        bool tried = false;
        std::unique_ptr<PersonSegmenter> engine;
        QString whyNot;
    } slot;
    if (!slot.tried) {
        slot.tried = true;
        PersonSegmenterLoad load = loadPersonSegmenter();
        slot.engine = std::move(load.engine);
        slot.whyNot = load.whyNot;
    }
    if (whyNot) *whyNot = slot.whyNot;
    return slot.engine.get();
}

}  // namespace WebcamPiPCompositor
