/*
 * Asks the sound server whether it has a source other than the monitors of its outputs. A private
 * mainloop is stepped by hand in the calling thread: the context connects, the source list is
 * requested once when it is ready, and the callback notes what it finds. A server that can't be
 * reached gives the same answer as one without a microphone.
 */
#include "platform/AudioCapture.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <unistd.h>

namespace {

struct SourceQuery {
    bool done = false;
    bool found = false;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *q = static_cast<SourceQuery *>(userdata);
    // The closing call carries no source: eol is positive at the end of the list and negative on
    // an error, and both end the wait.
    if (eol != 0) {
        q->done = true;
        return;
    }
    // A monitor of an output is system audio, not a microphone.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX) q->found = true;
}

}  // namespace

bool pulseMicrophoneAvailable()
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Vellumark permission check");
    SourceQuery query;
    bool listed = false;
    // Without autospawn, asking the question never starts a sound server.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!query.done && std::chrono::steady_clock::now() < deadline) {
            // The step doesn't block, so the deadline is tested on each turn even if the server
            // stays silent; the short sleep below keeps the loop from spinning.
            if (pa_mainloop_iterate(loop, 0, nullptr) < 0) break;
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            if (state == PA_CONTEXT_READY && !listed) {
                listed = true;
                if (pa_operation *op = pa_context_get_source_info_list(context, onSourceInfo, &query))
                    pa_operation_unref(op);
            }
            if (!query.done) ::usleep(2000);
        }
        pa_context_disconnect(context);
    }
    // The context works through the loop's API table, so it is released before the loop.
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return query.found;
}
