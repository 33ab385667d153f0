#pragma once

namespace ClipAudioExporter {

// Why the sound of an edited clip could not be written.
enum class ExportError {
    noAudioTrack,  // the source has no sound stream
    exportFailed,  // reading, encoding or writing failed
    // The cuts leave nothing of the trim range: there is no sound of the
    // edited clip to write (the removed sound is never used instead).
    tooShort,
    cancelled,
    diskFull,          // writing failed because the disk or the quota is full
    mediaUnavailable,  // the media module can't be opened on this computer
};

// Below this the narration would be a click: a shorter single span is
// lengthened to it.
inline constexpr double kShortestExport = 0.05;

}  // namespace ClipAudioExporter

// Why speech captions could not be made.
enum class SubtitleSpeechError {
    recognizerUnavailable,  // no recogniser for the language
    notAuthorized,          // kept for the stored error set; recognition here needs no permission
    noSpeech,               // recognition ran but found no word
    failed,                 // the recogniser or the reading of the audio failed
    cancelled,              // the user stopped the run
    modelMissing,           // the language has a recogniser, but its model isn't installed
};
