#pragma once
// Voice notes as samples: any audio file decoded and resampled to 16 kHz mono,
// then cut to a length limit and raised in level when quiet.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

inline constexpr int VOICE_RATE = 16000;

// A decoded note: the first samples (up to the decoder's keep limit) and the
// count of every sample of the note, so its length is exact however long it is.
struct DecodedNote {
  std::vector<float> samples;  // s16 / 32768.0, 16 kHz, one channel
  std::uint64_t total = 0;
  double seconds() const { return static_cast<double>(total) / VOICE_RATE; }
};

// The note in the file at `path`, keeping at most `keep` samples (the rest are
// only counted); nothing when it could not be decoded (one warning logged) or
// gave no samples (nothing logged). Only local files of the containers voice
// notes come in are opened. Never throws.
std::optional<DecodedNote> decode_voice(
    const std::string& path, std::uint64_t keep = std::numeric_limits<std::uint64_t>::max());

// The first `max_secs` seconds of the note, levelled when quiet, and the length
// of the whole note in seconds.
std::pair<std::vector<float>, double> prepare_voice(DecodedNote note, std::int64_t max_secs);

// How many samples `prepare_voice` keeps under a limit of `max_secs`.
inline std::uint64_t voice_keep_samples(std::int64_t max_secs) {
  return max_secs <= 0 ? 0 : static_cast<std::uint64_t>(max_secs) * VOICE_RATE;
}

}  // namespace qv
