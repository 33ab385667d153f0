#pragma once

// The one source that feeds a recording's audio track.
enum class RecordingAudioPolicy { none, systemOnly, microphoneOnly };
