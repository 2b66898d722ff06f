// Voice notes decoded to 16 kHz mono samples, on files made with ffmpeg, and
// the cut and level step.
#include <gtest/gtest.h>

#include <cmath>

#include "bot/voice_fixture.hpp"

namespace {

using qv::DecodedNote;

class VoiceAudioTest : public qvtest::VoiceFixture {
 protected:
  std::string warning_text() {
    auto log = voice_log();
    EXPECT_EQ(log.size(), 1u);
    if (log.empty()) return "<none>";
    const std::string head = "warn: Own audio decoding failed (";
    const std::string tail = "); trying faster-whisper's decoder";
    const std::string& m = log[0];
    EXPECT_EQ(m.rfind(head, 0), 0u) << m;
    EXPECT_GE(m.size(), head.size() + tail.size());
    EXPECT_EQ(m.substr(m.size() - tail.size()), tail);
    return m.substr(head.size(), m.size() - head.size() - tail.size());
  }
  // Uses the magnitude, so a wave whose deepest swing is negative counts in full; an empty list
  // gives 0.
  static float peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
  }
};

TEST_F(VoiceAudioTest, StereoFortyEightKilohertzBecomesSixteenKilohertzMono) {
  auto p = audio("st.ogg", qvtest::sine_args(3, 48000, 2) + " -c:a libopus");
  auto note = qv::decode_voice(p.string());
  ASSERT_TRUE(note);
  // 3 s at 16000 samples a second make 48000; the 400 allowed either way are 25 ms.
  EXPECT_NEAR(static_cast<double>(note->samples.size()), 48000, 400);
  EXPECT_NEAR(note->seconds(), 3.0, 0.03);
  // The tone is made with a peak of 0.5, so channels that cancelled each other would fall below
  // the lower bound and a mix driven to full scale would break the upper one.
  EXPECT_GT(peak(note->samples), 0.2f);  // the two channels mixed down
  EXPECT_LT(peak(note->samples), 1.0f);
  EXPECT_TRUE(voice_log().empty());
}

TEST_F(VoiceAudioTest, OnlyTheFirstAudioStreamIsHeard) {
  // Video before audio; then two audio streams, a loud one first.
  auto video = audio("v.mkv", "-f lavfi -i color=c=black:s=32x32:d=2 " + qvtest::sine_args(2) +
                                  " -map 0:v -map 1:a -c:v mpeg4 -c:a flac");
  auto note = qv::decode_voice(video.string());
  ASSERT_TRUE(note);
  EXPECT_NEAR(note->seconds(), 2.0, 0.03);

  auto two =
      audio("two.mka", qvtest::sine_args(1, 16000, 1, 0.5) + " " +
                           qvtest::sine_args(4, 16000, 1, 0.01) + " -map 0:a -map 1:a -c:a flac");
  note = qv::decode_voice(two.string());
  ASSERT_TRUE(note);
  // Length and loudness both tell which stream was decoded: the first is 1 s long at a peak of
  // 0.5, the second 4 s at 0.01.
  EXPECT_NEAR(note->seconds(), 1.0, 0.03);
  EXPECT_GT(peak(note->samples), 0.3f);
}

TEST_F(VoiceAudioTest, SpokenWordsFromASpeechSynthesizer) {
  auto p = tmp.path() / "spoken.wav";
  std::string cmd = "espeak-ng -v en -w '" + p.string() + "' 'menu number two please' 2>/dev/null";
  // Needs espeak-ng on the machine. A non-zero exit ends the test here, before a file that may not
  // exist is decoded.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto note = qv::decode_voice(p.string());
  ASSERT_TRUE(note);
  // The bounds are wide because the exact length of the phrase is up to the synthesizer.
  EXPECT_GT(note->seconds(), 0.8);
  EXPECT_LT(note->seconds(), 4.0);
  EXPECT_GT(peak(note->samples), 0.05f);
}

TEST_F(VoiceAudioTest, OddRatesAndManyChannels) {
  // 11025 Hz is no whole fraction of 16000: 22050 frames in six channels have to become about
  // 32000 single samples for the length to stay at 2 s.
  auto p = audio("odd.wav", qvtest::sine_args(2, 11025, 6));
  auto note = qv::decode_voice(p.string());
  ASSERT_TRUE(note);
  EXPECT_NEAR(note->seconds(), 2.0, 0.03);
}

TEST_F(VoiceAudioTest, FailuresGiveOneWarningAndNoSamples) {
  // Each row makes its own file inside the loop and judges the reason taken from the warning. The
  // decoder's wording is pinned only for the missing file and for the video without sound, where
  // the reason is empty.
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"no audio stream",
       [&] {
         return audio("silent-video.mkv", "-f lavfi -i color=c=black:s=32x32:d=1 -c:v mpeg4");
       },
       [](const std::string& t) { EXPECT_EQ(t, ""); }},
      {"text named .ogg",
       [&] {
         auto p = tmp.path() / "t.ogg";
         qvtest::write_file(p, "hello, this is not a voice note\n");
         return p;
       },
       [](const std::string& t) { EXPECT_FALSE(t.empty()); }},
      {"empty file",
       [&] {
         auto p = tmp.path() / "empty.ogg";
         qvtest::write_file(p, "");
         return p;
       },
       [](const std::string& t) { EXPECT_FALSE(t.empty()); }},
      {"missing file", [&] { return tmp.path() / "gone.ogg"; },
       [](const std::string& t) { EXPECT_EQ(t, "No such file or directory"); }},
      {"concat playlist",
       [&] {
         // The list names a real, decodable file, so a decoder that followed the list would return
         // a second of sound. The row expects a failure instead.
         auto inner = audio("inner.wav", qvtest::sine_args(1));
         auto p = tmp.path() / "list.ogg";
         qvtest::write_file(p, "ffconcat version 1.0\nfile '" + inner.string() + "'\n");
         return p;
       },
       [](const std::string& t) { EXPECT_FALSE(t.empty()); }},
      {"playlist of addresses",
       [&] {
         // The list has a playlist's own extension and points to an address on this machine; this
         // too must end in a warning and no note.
         auto p = tmp.path() / "list.m3u8";
         qvtest::write_file(p, "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/x.wav\n");
         return p;
       },
       [](const std::string& t) { EXPECT_FALSE(t.empty()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = c.make();
    // Moved after the file is made and before it is decoded, because warning_text() accepts
    // exactly one entry and the previous row left its own.
    mark = qv::log_book().last_id();
    EXPECT_FALSE(qv::decode_voice(p.string()));
    c.check(warning_text());
  }
}

// Two outcomes are accepted for a file cut in the middle: a shorter note, or no note together with
// a reason in the log. Which of them comes up may differ between the two formats.
TEST_F(VoiceAudioTest, ACutShortFileGivesAtMostWhatItHolds) {
  for (const char* name : {"cut.wav", "cut.ogg"}) {
    SCOPED_TRACE(name);
    auto p = audio(name, qvtest::sine_args(4));
    // Half of a 4 s tone holds about 2 s, so the limit of 2.5 s below fails a decoder that fills
    // in the lost part or reports the length from before the cut.
    std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2 + 1);
    mark = qv::log_book().last_id();
    auto note = qv::decode_voice(p.string());
    if (note)
      EXPECT_LT(note->seconds(), 2.5);
    else
      EXPECT_FALSE(warning_text().empty());
  }
}

TEST_F(VoiceAudioTest, KeepsOnlyTheAskedSamplesButCountsThemAll) {
  auto p = audio("n10.ogg", qvtest::sine_args(10) + " -c:a libopus");
  // The second argument limits the samples kept, not the samples counted: 16000 are kept, which is
  // 1 s, while seconds() still tells 10 s.
  auto note = qv::decode_voice(p.string(), 16000);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->samples.size(), 16000u);
  EXPECT_NEAR(note->seconds(), 10.0, 0.03);
  // A limit of 0 keeps nothing; it does not mean "no limit". The total must come out the same as
  // with the other limit.
  auto counted = qv::decode_voice(p.string(), 0);
  ASSERT_TRUE(counted);
  EXPECT_TRUE(counted->samples.empty());
  EXPECT_EQ(counted->total, note->total);
}

// The gains expected here fit lifting the peak to 0.9 by a factor of at most 20: 0.1 gives 9, and
// 0.01 would give 90 but is held to 20. Peaks of 0.5 and 0.6 are left as they are, and so are near
// silence at 0.0005 and pure silence.
TEST(VoicePrepare, CutsAndLevels) {
  struct Case {
    float peak;
    float gain;
  } cases[] = {{0.1f, 9.0f}, {0.01f, 20.0f},  {0.5f, 1.0f},
               {0.6f, 1.0f}, {0.0005f, 1.0f}, {0.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peak);
    DecodedNote n;
    // The loudest sample is negative, so a peak search that ignores the sign would find only half
    // the peak and choose a wrong gain.
    n.samples = {0.0f, c.peak / 2, -c.peak, c.peak / 4};
    n.total = n.samples.size();
    auto [out, secs] = qv::prepare_voice(n, 60);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[2], -c.peak * c.gain);
    EXPECT_FLOAT_EQ(out[1], c.peak / 2 * c.gain);
    EXPECT_DOUBLE_EQ(secs, 4 / 16000.0);
  }
  DecodedNote long_note;
  // 90 s of samples against a limit of 60 s: 60 * 16000 = 960000 remain, but the length returned
  // is still that of the whole note.
  long_note.samples.assign(90 * 16000, 0.7f);
  long_note.total = long_note.samples.size();
  auto [cut, secs] = qv::prepare_voice(std::move(long_note), 60);
  EXPECT_EQ(cut.size(), 960000u);
  EXPECT_DOUBLE_EQ(secs, 90.0);
  // A note without samples has no peak to divide by; it gives an empty list and a length of zero.
  auto [none, zero] = qv::prepare_voice(DecodedNote{}, 60);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(zero, 0.0);
}

}  // namespace
