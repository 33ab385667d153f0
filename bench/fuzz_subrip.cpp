// libFuzzer target for the SubRip reader: any bytes, decoded as a user's
// file would be, must parse without a crash, a hang or an inconsistent cue,
// and whatever was read must write back and read again.
// Build and run on demand with bench/fuzz_subrip.sh (clang's libFuzzer).
#include "shared/SubtitleProject.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto cues = SubtitleProject::parseSRT(SubtitleProject::decodeSRTBytes(bytes));
    for (const SubtitleCue &c : cues)
        if (!(c.start >= 0) || !(c.end >= c.start) || c.text.isEmpty()) std::abort();
    const QString written = SubtitleProject::srtText(cues);
    const auto again = SubtitleProject::parseSRT(written);
    if (again.size() > cues.size()) std::abort();
    return 0;
}
