#!/usr/bin/env bash
# Builds the SubRip reader's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) and runs it, by default for 60 seconds.
# Usage: bench/fuzz_subrip.sh [seconds]     (on demand, never in CI)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${VELLUMARK_BUILD_DIR:-$root/build}/fuzz"
seconds="${1:-60}"
mkdir -p "$out/corpus"
sources=(
  "$root/bench/fuzz_subrip.cpp"
  "$root/src/media/SubRip.cpp" "$root/src/media/SubtitleProject.cpp" "$root/src/media/SubtitleCue.cpp"
  "$root/src/media/SubtitleWrapping.cpp" "$root/src/media/ClipProject.cpp" "$root/src/media/ClipCutout.cpp"
  "$root/src/capture/JsonText.cpp"
)
# clang 14 reports concepts one revision short of what libstdc++ 12 asks before
# it offers std::expected; the subset our headers use works with clang 14.
# shellcheck disable=SC2046
clang++ -std=c++2b -Wno-builtin-macro-redefined -U__cpp_concepts -D__cpp_concepts=202002L -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" $(pkg-config --cflags Qt6Core) "${sources[@]}" $(pkg-config --libs Qt6Core) -o "$out/fuzz_subrip"
# Seeds: a few well-formed and awkward files.
printf '1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03.000 --> 00:00:04,000\nWorld\n' > "$out/corpus/plain.srt"
printf '\xef\xbb\xbf00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n' > "$out/corpus/bom-crlf.srt"
printf '\xff\xfe1\x00\n\x000\x00:\x000\x00:\x001\x00 \x00-\x00-\x00>\x00 \x000\x00:\x000\x00:\x002\x00\n\x00A\x00' > "$out/corpus/utf16.srt"
"$out/fuzz_subrip" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536 "$out/corpus"
