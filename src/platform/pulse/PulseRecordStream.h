#pragma once
#include <pulse/def.h>
#include <pulse/sample.h>

#include <cstddef>
#include <cstdint>
#include <optional>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// A record stream on the sound server, read block by block as a blocking
// read would, except that a read waiting for sound ends the moment another
// thread calls interrupt(). A source that goes quiet without an error (a
// pipe nobody writes to, a stalled USB or network microphone) never holds
// up whoever ends the capture.
class PulseRecordStream {
public:
    PulseRecordStream() = default;
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // Connects to the server and opens the source (the default one when
    // `device` is null). Nothing, or the server's error code.
    std::optional<int> open(const char *device, const char *streamName, const pa_sample_spec &spec,
                            const pa_buffer_attr &attr);
    enum class Read { ok, interrupted, failed };
    // Fills `bytes` bytes of `data`, waiting for the source as long as it
    // takes, or until interrupt(). `error` holds the server's code on failure;
    // `waited` says whether the sound was not all there yet.
    Read read(void *data, size_t bytes, int &error, bool &waited);
    // The server's latency of the data not yet read, in microseconds.
    int64_t latencyUs();
    // Ends the read under way and every later one (any thread).
    void interrupt();
    // Disconnects and frees everything; no read may be under way.
    void close();

private:
    bool waitUntilReady(bool (*ready)(PulseRecordStream &), int &error);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    // Guarded by the mainloop's lock.
    bool m_interrupted = false;
    const void *m_fragment = nullptr;  // the fragment being read, peeked
    size_t m_fragmentLength = 0;
    size_t m_fragmentIndex = 0;        // bytes of it already read
};
