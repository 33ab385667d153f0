/*
 * Gives the rest of the program the media module's clip interface, or the sentence that explains
 * its absence.
 */
#include "media/ClipMediaAccess.h"

#include "modules/media/api/MediaModuleApi.h"

const ClipMedia *clipMedia(const QString &feature, QString *why)
{
    modules::ModuleFailure failure;
    const MediaModuleApi *api = mediaModule.api(&failure);
    if (!api) {
        if (why) *why = failure.sentenceFor(feature);
        return nullptr;
    }
    return &api->clips();
}

QString clipMediaUnavailableSentence(const QString &feature)
{
    const modules::ModuleLoad *load = mediaModule.peek();
    // A null load means that nobody has tried the module yet, which gives an empty string just as
    // a successful load does.
    return load && !load->api ? load->failure.sentenceFor(feature) : QString();
}
