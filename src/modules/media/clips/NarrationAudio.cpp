/*
 * Exports the kept spans of a recording's sound as one audio file. The spans become sample ranges
 * in a Work description, NarrationAudioParts::encode() works through them with the begin, write
 * and progress callbacks, and the packets go into a temporary file that replaces the destination
 * only at the end. Once that file exists, an early return destroys its owner and so removes it.
 */
#include "modules/media/clips/NarrationAudio.h"

#include "modules/media/clips/ExportTemporaryFile.h"
#include "modules/media/clips/NarrationAudioFile.h"
#include "modules/media/clips/NarrationAudioParts.h"

#include <algorithm>
#include <cmath>

namespace NarrationAudio {

using ClipAudioExporter::ExportError;
using ClipAudioExporter::kShortestExport;

std::expected<void, ExportError> exportM4A(const QString &source, const QString &destination, const ClipProject &project,
                                           const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel)
{
    std::vector<NarrationAudioSource::Stream> streams = NarrationAudioSource::soundStreams(source);
    if (streams.empty()) return std::unexpected(ExportError::noAudioTrack);
    std::vector<ClipProject::Segment> segments = project.keptSegments();
    if (segments.empty()) return std::unexpected(ExportError::tooShort);
    // Only a lone span is stretched to the shortest length, forward from its start.
    if (segments.size() == 1 && segments[0].end - segments[0].start < kShortestExport)
        segments[0].end = segments[0].start + kShortestExport;
    // One span is the whole file's sound, every stream heard together;
    // spliced spans take the first stream alone.
    if (segments.size() > 1) streams.resize(1);

    NarrationAudioParts::Work work;
    work.path = source;
    for (const auto &s : streams) work.streams.push_back(s.index);
    // Mono sources give a mono narration: a second channel would only
    // repeat the first, at twice the encoding work.
    const bool mono = std::all_of(streams.begin(), streams.end(), [](const auto &s) { return s.channels == 1; });
    work.channels = mono ? 1 : 2;
    constexpr int rate = NarrationAudioEncoder::kSampleRate;
    for (const auto &s : segments) {
        // Both ends are rounded on the same sample grid, so spans that touch in time share a
        // boundary with no gap or overlap.
        const long long from = std::llround(s.start * rate), to = std::llround(s.end * rate);
        if (to - from <= std::llround(0.001 * rate)) break;
        work.pieces.emplace_back(from, to);
    }
    if (work.pieces.empty()) return std::unexpected(ExportError::tooShort);
    if (onProgress) onProgress(0.05);

    // A full disk is named as such; the temporary file goes either way.
    const auto failure = [](const AnyCaptureError &error) {
        return std::unexpected(isDiskFullError(error) ? ExportError::diskFull : ExportError::exportFailed);
    };
    auto temporary = ExportTemporaryFile::create(destination);
    if (!temporary) return failure(exportWriteFailure(temporary.error()));
    std::unique_ptr<NarrationAudioFile> file;
    // Kept outside the callback because after a failed open there is no file object to ask for its
    // error.
    int openError = 0;
    const auto begin = [&](const AVCodecParameters *parameters) {
        auto opened = NarrationAudioFile::open(temporary->path(), parameters);
        if (!opened) {
            openError = opened.error();
            return false;
        }
        file = std::move(*opened);
        return true;
    };
    // file is null until begin has succeeded, so no packet may arrive before that.
    const auto write = [&](AVPacket *packet) { return file->write(packet); };
    const auto encoded = [&](double part) {
        // Encoding fills the progress from 0.05 to 0.90; half way through it reports 0.475.
        if (onProgress) onProgress(0.05 + 0.85 * part);
    };
    long long samples = 0;
    // Pieces of 0 to 48000 and 96000 to 120000 give 72000 samples, the total from which the number
    // of parts is chosen.
    for (const auto &[from, to] : work.pieces) samples += to - from;
    const auto outcome = NarrationAudioParts::encode(work, NarrationAudioParts::partsFor(samples), begin, write, encoded, cancel);
    if (outcome == NarrationAudioParts::Outcome::cancelled) return std::unexpected(ExportError::cancelled);
    // finish() runs only if encoding didn't fail. A code of 0 means that no file step was at
    // fault, and the general error is returned.
    if (outcome == NarrationAudioParts::Outcome::failed || !file->finish()) {
        const int fileError = file ? file->error() : openError;
        return fileError ? failure(exportWriteFailure(fileError)) : std::unexpected(ExportError::exportFailed);
    }
    // The last point at which cancelling leaves the old destination untouched.
    if (cancel && cancel->load()) return std::unexpected(ExportError::cancelled);
    if (auto delivered = temporary->deliver(); !delivered) return failure(exportWriteFailure(delivered.error()));
    if (onProgress) onProgress(1.0);
    return {};
}

}  // namespace NarrationAudio
