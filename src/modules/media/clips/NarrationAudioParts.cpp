/*
 * Splits a narration into overlapping stretches, encodes them at the same time and joins their
 * packets into one stream. encode() first passes the stream's description to `begin`, then plans
 * the parts and runs the first on the calling thread, where its packets are written at once. The
 * other parts run on threads of their own and hold their packets until these are joined. Each
 * run() reads its slice through a mix into an encoder, and a shared `failed` flag stops the rest
 * when one part fails.
 */
#include "modules/media/clips/NarrationAudioParts.h"

#include "modules/media/clips/NarrationAudioMix.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <sched.h>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace NarrationAudioParts {

namespace {

constexpr long long kFrame = NarrationAudioEncoder::kFrameSize;
// Sound an encoder takes in before its part, for its model of the sound to
// settle, and after it, for the last frames' look ahead.
constexpr long long kLeadIn = 16 * kFrame;
constexpr long long kLeadOut = 4 * kFrame;
// 15 s is 720000 samples.
constexpr long long kShortestPart = 15LL * NarrationAudioEncoder::kSampleRate;
constexpr int kMostParts = 8;

// The threads keep pointers to their parts, so a part must stay at its address while they run.
// `fed` is atomic because the calling thread reads it meanwhile; `outcome` and `packets` of a
// threaded part are read after the join.
struct Part {
    long long feedFrom = 0, feedTo = 0;          // narration samples the encoder takes
    // The defaults leave the narration's two outer ends open, so no packet there is dropped for
    // its time.
    long long keepFrom = LLONG_MIN, keepTo = LLONG_MAX;  // packet times kept
    std::atomic<long long> fed{0};
    Outcome outcome = Outcome::failed;
    std::vector<AVPacket *> packets;  // held until the parts before are written

    ~Part()
    {
        for (AVPacket *p : packets) av_packet_free(&p);
    }
};

// The source's time line for narration samples [from, to).
NarrationAudioSource::Pieces slice(const NarrationAudioSource::Pieces &pieces, long long from, long long to)
{
    NarrationAudioSource::Pieces out;
    long long at = 0;  // narration time of the current piece's start
    for (const auto &[start, end] : pieces) {
        // For pieces [1000, 3000) and [5000, 9000), the slice [1500, 4000) gives [2500, 3000) and
        // [5000, 7000). A piece outside the slice has b <= a and is left out.
        const long long a = std::max(from, at), b = std::min(to, at + (end - start));
        if (b > a) out.emplace_back(start + (a - at), start + (b - at));
        at += end - start;
    }
    return out;
}

long long total(const NarrationAudioSource::Pieces &pieces)
{
    long long n = 0;
    for (const auto &[start, end] : pieces) n += end - start;
    return n;
}

bool stopped(const std::atomic<bool> *cancel, const std::atomic<bool> &failed)
{
    return (cancel && cancel->load()) || failed.load();
}

// Encodes one part, handing the packets it keeps to `keep`.
Outcome run(const Work &work, Part &part, const NarrationAudioEncoder::PacketSink &keep,
            const std::function<void()> &stepped, const std::atomic<bool> *cancel, const std::atomic<bool> &failed)
{
    auto mix = NarrationAudioMix::open(work.path, work.streams, work.channels, slice(work.pieces, part.feedFrom, part.feedTo));
    auto encoder = NarrationAudioEncoder::open(work.channels, part.feedFrom, [&](AVPacket *packet) {
        // A packet outside the part is dropped but still answers true, since false would stop the
        // encoder.
        return packet->pts < part.keepFrom || packet->pts >= part.keepTo || keep(packet);
    });
    if (!mix || !encoder) return Outcome::failed;
    const NarrationAudioSource::Sink sink = [&](const float *const *planes, int n) {
        // Lead-in and lead-out count too, matching the total that encode() divides by.
        part.fed += n;
        return encoder->push(planes, n);
    };
    for (;;) {
        // A part stopped by another part's failure also reports cancelled here; encode() tells the
        // two apart.
        if (stopped(cancel, failed)) return Outcome::cancelled;
        const auto step = mix->step(sink);
        if (step == NarrationAudioMix::Step::failed) return Outcome::failed;
        if (step == NarrationAudioMix::Step::done) break;
        if (stepped) stepped();
    }
    return encoder->finish() ? Outcome::written : Outcome::failed;
}

}  // namespace

int partsFor(long long samples)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity can't be read, one processor is assumed.
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    // 40 s is 1920000 samples, room for 2 parts even on 4 processors; 10 s gives 0, raised to 1.
    return int(std::clamp<long long>(std::min<long long>(processors, samples / kShortestPart), 1, kMostParts));
}

Outcome encode(const Work &work, int parts, const std::function<bool(const AVCodecParameters *)> &begin,
               const NarrationAudioEncoder::PacketSink &write, const std::function<void(double)> &onProgress,
               const std::atomic<bool> *cancel)
{
    const long long length = total(work.pieces);
    parts = std::max(1, parts);
    {
        // Every encoder of this channel count describes its stream alike.
        AVCodecParameters *parameters = avcodec_parameters_alloc();
        // This encoder gets no sound; it is opened just for its description.
        auto probe = NarrationAudioEncoder::open(work.channels, 0, [](AVPacket *) { return true; });
        const bool described = parameters && probe && probe->describe(parameters) && begin(parameters);
        // The description is freed here, so `begin` must copy what it wants to keep.
        avcodec_parameters_free(&parameters);
        if (!described) return Outcome::failed;
    }
    std::vector<std::unique_ptr<Part>> plan;
    for (int k = 0; k < parts; ++k) {
        auto part = std::make_unique<Part>();
        // Seams fall on frame boundaries of the narration's time line.
        const long long from = k * (length / parts) / kFrame * kFrame;
        // With 1500000 samples in 2 parts, the seam at 750000 moves down to 749568, which is 732
        // frames. The first part is fed [0, 753664) and the second [733184, 1500000). The lead-in
        // is whole frames, so both encoders cut frames on the same grid.
        const long long to = k + 1 == parts ? length : (k + 1) * (length / parts) / kFrame * kFrame;
        part->feedFrom = std::max(0LL, from - (k ? kLeadIn : 0));
        part->feedTo = k + 1 == parts ? length : std::min(length, to + kLeadOut);
        if (k) part->keepFrom = from;
        if (k + 1 < parts) part->keepTo = to;
        plan.push_back(std::move(part));
    }
    long long fedInAll = 0;
    for (const auto &p : plan) fedInAll += p->feedTo - p->feedFrom;

    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (size_t k = 1; k < plan.size(); ++k) {
        // `part` is captured by value because k moves on; what is captured by reference lives
        // until the join below.
        threads.emplace_back([&, part = plan[k].get()] {
            part->outcome = run(
                work, *part,
                [part](AVPacket *packet) {
                    // The encoder releases its packet once this returns, so the part keeps a
                    // reference of its own.
                    AVPacket *copy = av_packet_clone(packet);
                    if (copy) part->packets.push_back(copy);
                    return copy != nullptr;
                },
                {}, cancel, failed);
            if (part->outcome == Outcome::failed) failed = true;
        });
    }
    // The first part runs here, writing as it goes and telling the progress of all.
    double reported = 0;
    const auto stepped = [&] {
        long long fed = 0;
        for (const auto &p : plan) fed += p->fed.load();
        const double part = fedInAll > 0 ? double(fed) / double(fedInAll) : 1.0;
        // Reports come at least 0.01 apart: after one at 0.012, the next waits for 0.022.
        if (onProgress && part >= reported + 0.01) {
            reported = std::min(part, 1.0);
            onProgress(reported);
        }
    };
    plan[0]->outcome = run(work, *plan[0], write, stepped, cancel, failed);
    if (plan[0]->outcome == Outcome::failed) failed = true;
    // Outcomes and held packets may be read from here on, as no thread is still changing them.
    for (std::thread &t : threads) t.join();

    // If the second part failed and the first stopped because of it, the first says cancelled, but
    // `failed` makes the result a failure.
    for (const auto &p : plan)
        if (p->outcome != Outcome::written) return p->outcome == Outcome::failed || failed ? Outcome::failed : Outcome::cancelled;
    // The first part's packets are already written, so going through the others in plan order
    // keeps the times rising.
    for (size_t k = 1; k < plan.size(); ++k)
        for (AVPacket *packet : plan[k]->packets)
            if (!write(packet)) return Outcome::failed;
    return Outcome::written;
}

}  // namespace NarrationAudioParts
