/*
 * Turns PulseAudio's asynchronous recording into blocking calls. The threaded mainloop runs the
 * callbacks on its own thread, where they only signal; the calling thread sleeps on the mainloop
 * and, once woken, looks at the state itself. open() brings up the context and then the stream,
 * read() copies out of the stream's fragments, and interrupt() wakes a sleeping read from another
 * thread. The position in the current fragment outlives a read, so the next one carries on in the
 * middle of it.
 */
#include "platform/pulse/PulseRecordStream.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstring>

namespace {

// Wakes whoever waits on the mainloop: a state changed, sound arrived.
void wakeOnContext(pa_context *, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }
void wakeOnStream(pa_stream *, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }
void wakeOnRead(pa_stream *, size_t, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }

bool contextGone(pa_context *c)
{
    const pa_context_state_t s = pa_context_get_state(c);
    return s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
}

bool streamGone(pa_stream *s)
{
    const pa_stream_state_t st = pa_stream_get_state(s);
    return st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
}

}  // namespace

PulseRecordStream::~PulseRecordStream() { close(); }

// The wait gives up the lock while it sleeps and holds it again on return, so a change can't slip
// in between the test and the sleep. A signal says only that something happened, hence the loop.
// Failure is tested before ready(), since a dead connection would never become ready.
bool PulseRecordStream::waitUntilReady(bool (*ready)(PulseRecordStream &), int &error)
{
    // Mainloop locked.
    for (;;) {
        if (contextGone(m_context) || (m_stream && streamGone(m_stream))) {
            error = pa_context_errno(m_context);
            // A connection can end without an error being recorded, and a failure must not be
            // reported with the code for success.
            if (error == PA_OK) error = PA_ERR_CONNECTIONTERMINATED;
            return false;
        }
        if (ready(*this)) return true;
        pa_threaded_mainloop_wait(m_loop);
    }
}

std::optional<int> PulseRecordStream::open(const char *device, const char *streamName, const pa_sample_spec &spec,
                                           const pa_buffer_attr &attr)
{
    // Reopening starts from nothing. close() leaves the interrupted flag as it was, so it is
    // cleared here, or the first read after a stop would end at once.
    close();
    m_interrupted = false;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return PA_ERR_INTERNAL;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Vellumark");
    if (!m_context) {
        close();
        return PA_ERR_INTERNAL;
    }
    pa_context_set_state_callback(m_context, wakeOnContext, m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        const int error = pa_context_errno(m_context);
        close();
        return error;
    }
    // Locked before the loop's thread starts, so that thread can't run callbacks until the wait
    // below releases the lock.
    pa_threaded_mainloop_lock(m_loop);
    int error = PA_OK;
    // The lock must be released before close(), because stopping the loop joins its thread, which
    // needs the lock to finish. The code is kept in a local, set before this is called, since
    // close() destroys the context it came from.
    auto fail = [&] {
        pa_threaded_mainloop_unlock(m_loop);
        close();
        return error;
    };
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        error = PA_ERR_INTERNAL;
        return fail();
    }
    if (!waitUntilReady([](PulseRecordStream &s) { return pa_context_get_state(s.m_context) == PA_CONTEXT_READY; }, error))
        return fail();
    m_stream = pa_stream_new(m_context, streamName, &spec, nullptr);
    if (!m_stream) {
        error = pa_context_errno(m_context);
        return fail();
    }
    pa_stream_set_state_callback(m_stream, wakeOnStream, m_loop);
    pa_stream_set_read_callback(m_stream, wakeOnRead, m_loop);
    pa_stream_set_latency_update_callback(m_stream, wakeOnStream, m_loop);
    // The two timing flags keep the latency figure refreshed and estimated between updates, which
    // latencyUs() relies on. The third lets the server fit the source's latency to the requested
    // fragment size.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(m_stream, device, &attr, flags) < 0) {
        error = pa_context_errno(m_context);
        return fail();
    }
    if (!waitUntilReady([](PulseRecordStream &s) { return pa_stream_get_state(s.m_stream) == PA_STREAM_READY; }, error))
        return fail();
    pa_threaded_mainloop_unlock(m_loop);
    return std::nullopt;
}

PulseRecordStream::Read PulseRecordStream::read(void *data, size_t bytes, int &error, bool &waited)
{
    waited = false;
    if (!m_stream) {
        error = PA_ERR_BADSTATE;
        return Read::failed;
    }
    auto *out = static_cast<char *>(data);
    pa_threaded_mainloop_lock(m_loop);
    Read outcome = Read::ok;
    while (bytes > 0) {
        // Tested before each copy, so an interrupted read stops even when sound is ready. Bytes
        // already copied are consumed, and the buffer is left partly filled.
        if (m_interrupted) {
            outcome = Read::interrupted;
            break;
        }
        if (contextGone(m_context) || streamGone(m_stream)) {
            error = pa_context_errno(m_context);
            if (error == PA_OK) error = PA_ERR_CONNECTIONTERMINATED;
            outcome = Read::failed;
            break;
        }
        if (!m_fragment) {
            size_t length = 0;
            // Peeking has three outcomes: no length when the buffer is empty, a length without
            // data for a hole, and both for a real fragment. The last two must be dropped to move
            // on; an empty buffer must not be.
            if (pa_stream_peek(m_stream, &m_fragment, &length) < 0) {
                error = pa_context_errno(m_context);
                outcome = Read::failed;
                break;
            }
            if (length == 0) {
                // Nothing yet: woken by the next fragment, a state change or interrupt().
                waited = true;
                pa_threaded_mainloop_wait(m_loop);
                continue;
            }
            if (!m_fragment) {
                // A hole in the stream: nothing to read there.
                pa_stream_drop(m_stream);
                continue;
            }
            m_fragmentLength = length;
            m_fragmentIndex = 0;
        }
        // A request and a fragment need not match. For 3840 bytes with 3000 left in the fragment,
        // the first pass copies 3000 and drops it, the next copies 840 from a new one, and the
        // following read starts at index 840.
        const size_t n = std::min(bytes, m_fragmentLength - m_fragmentIndex);
        std::memcpy(out, static_cast<const char *>(m_fragment) + m_fragmentIndex, n);
        out += n;
        bytes -= n;
        m_fragmentIndex += n;
        if (m_fragmentIndex == m_fragmentLength) {
            pa_stream_drop(m_stream);
            m_fragment = nullptr;
            m_fragmentLength = m_fragmentIndex = 0;
        }
    }
    pa_threaded_mainloop_unlock(m_loop);
    return outcome;
}

int64_t PulseRecordStream::latencyUs()
{
    if (!m_stream) return 0;
    pa_threaded_mainloop_lock(m_loop);
    pa_usec_t latency = 0;
    int negative = 0;
    int64_t result = 0;
    // Until the first timing data arrives the query fails, and the result stays 0; a negative
    // latency is also given as 0.
    if (pa_stream_get_latency(m_stream, &latency, &negative) >= 0 && !negative) {
        // The fragment being read counts in the server's figure as a whole:
        // what of it was read already is no longer waiting.
        const pa_usec_t read = pa_bytes_to_usec(m_fragmentIndex, pa_stream_get_sample_spec(m_stream));
        // With 25000 us reported and 1920 bytes read at 48000 Hz stereo float (5000 us), 20000 us
        // remain. The comparison keeps the unsigned subtraction from wrapping.
        result = latency > read ? static_cast<int64_t>(latency - read) : 0;
    }
    pa_threaded_mainloop_unlock(m_loop);
    return result;
}

void PulseRecordStream::interrupt()
{
    // The loop pointer is read before the lock can be taken, so this must not overlap open() or
    // close().
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    // Set under the lock: a read is then either before its test of the flag or already asleep, and
    // can't miss the signal.
    m_interrupted = true;
    pa_threaded_mainloop_signal(m_loop, 0);
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseRecordStream::close()
{
    // Once the loop's thread is joined no callback can run, so the rest needs no lock. Each part
    // is tested for null because open() also comes here half way through. The caller must not hold
    // the lock.
    if (m_loop) pa_threaded_mainloop_stop(m_loop);
    if (m_stream) {
        // Disconnecting changes the state, which would otherwise call back into the loop.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    m_stream = nullptr;
    // The fragment pointed into the stream's own memory, which is gone with it.
    m_fragment = nullptr;
    m_fragmentLength = m_fragmentIndex = 0;
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    m_context = nullptr;
    // Freed last, as the stream and context were built on its API.
    if (m_loop) pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}
