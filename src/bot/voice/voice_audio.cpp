/*
 * Decodes a voice note with FFmpeg and resamples it to 16 kHz mono, then trims and levels it.
 * Packets go from the demuxer to the codec, decoded frames go through the resampler, and a
 * Collector stores the first samples while counting them all. Errors inside travel as exceptions,
 * which decode_voice() turns into one warning and an empty result. prepare_voice() works on the
 * finished note and needs no FFmpeg state.
 */
#include "bot/voice/voice_audio.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "base/log.hpp"

namespace qv {

namespace {

// A note sent by a customer must not make the program read other files or
// URLs (playlists, concat lists, HLS): local files only, and only the
// containers voice notes come in.
constexpr const char* kProtocols = "file";
constexpr const char* kFormats = "ogg,matroska,webm,mov,mp4,m4a,3gp,mp3,wav,aac,flac";

std::string av_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// FFmpeg reports errors as negative codes; zero and positive results, such as sample counts, pass.
void check(int rc) {
  if (rc < 0) throw std::runtime_error(av_text(rc));
}

// The library's free functions take the address of a pointer so that they can null it. Here, as in
// the deleters below, that is the local copy, which is enough because unique_ptr has already let
// go of its own.
struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFree {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Keeps the first `keep` samples, counts every one.
struct Collector {
  DecodedNote note;
  std::uint64_t keep;
  void add(const int16_t* s, int n) {
    if (n <= 0) return;
    note.total += static_cast<std::uint64_t>(n);
    // The room falls to 0 once keep is reached, while total goes on. With keep 16000, 15900 stored
    // and 320 arriving, 100 are stored and 320 counted.
    std::uint64_t room = note.samples.size() < keep ? keep - note.samples.size() : 0;
    auto take = static_cast<int>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(n)));
    for (int i = 0; i < take; ++i) note.samples.push_back(static_cast<float>(s[i]) / 32768.0f);
  }
};

// Holds the FFmpeg state for one file. The constructor opens it, and run() works once, since it
// reads to the end and moves the note out.
class Decoder {
 public:
  Decoder(const std::string& path, std::uint64_t keep) {
    col_.keep = keep;
    open(path);
  }

  DecodedNote run() {
    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!pkt || !frame) throw std::runtime_error(av_text(AVERROR(ENOMEM)));
    for (;;) {
      int rc = av_read_frame(fmt_.get(), pkt.get());
      if (rc == AVERROR_EOF) break;
      check(rc);
      if (pkt->stream_index == stream_) {
        rc = avcodec_send_packet(dec_.get(), pkt.get());
        av_packet_unref(pkt.get());
        if (rc != AVERROR(EAGAIN)) check(rc);
        // Each packet's frames are taken out at once, which leaves the codec room for the next
        // packet.
        drain(frame.get());
      } else {
        av_packet_unref(pkt.get());
      }
    }
    // The order matters: frames the codec held back must reach the resampler before that is
    // emptied in turn.
    check(avcodec_send_packet(dec_.get(), nullptr));  // flush the decoder
    drain(frame.get());
    resample(nullptr);  // and the resampler
    return std::move(col_.note);
  }

 private:
  void open(const std::string& path) {
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", kProtocols, 0);
    av_dict_set(&opts, "format_whitelist", kFormats, 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::runtime_error(av_text(AVERROR(ENOMEM)));
    // The context frees these strings itself, so they must come from FFmpeg's allocator.
    raw->protocol_whitelist = av_strdup(kProtocols);
    raw->format_whitelist = av_strdup(kFormats);
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, &opts);
    // Releases the options that the open call did not take. It comes before the check because a
    // throw would skip it.
    av_dict_free(&opts);
    check(rc);  // on failure the library has freed the context
    fmt_.reset(raw);
    check(avformat_find_stream_info(fmt_.get(), nullptr));
    // The first audio stream wins; the demuxer is told to drop the others.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
      AVStream* st = fmt_->streams[i];
      if (stream_ < 0 && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        stream_ = static_cast<int>(i);
      else
        st->discard = AVDISCARD_ALL;
    }
    if (stream_ < 0) throw std::runtime_error("");  // no audio stream: an empty error text
    AVCodecParameters* par = fmt_->streams[stream_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) throw std::runtime_error(av_text(AVERROR_DECODER_NOT_FOUND));
    dec_.reset(avcodec_alloc_context3(codec));
    if (!dec_) throw std::runtime_error(av_text(AVERROR(ENOMEM)));
    check(avcodec_parameters_to_context(dec_.get(), par));
    dec_->thread_count = 1;
    check(avcodec_open2(dec_.get(), codec, nullptr));
  }

  // EAGAIN means the codec wants more input and EOF that it is fully flushed; both are normal ends
  // here.
  void drain(AVFrame* frame) {
    for (;;) {
      int rc = avcodec_receive_frame(dec_.get(), frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      check(rc);
      resample(frame);
      av_frame_unref(frame);
    }
  }

  // (Re)makes the resampler for the frame's format: a stream may change it.
  void setup(const AVFrame* f) {
    AVChannelLayout in{};
    // A frame that gives just a channel count gets the default layout for it: 2 becomes stereo,
    // and 0 is taken as mono.
    if (f->ch_layout.nb_channels > 0 && f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
      check(av_channel_layout_copy(&in, &f->ch_layout));
    else
      av_channel_layout_default(&in, std::max(1, f->ch_layout.nb_channels));
    auto fmt = static_cast<AVSampleFormat>(f->format);
    if (swr_ && in_rate_ == f->sample_rate && in_fmt_ == fmt &&
        av_channel_layout_compare(&in, &in_layout_) == 0) {
      av_channel_layout_uninit(&in);
      return;
    }
    // With a null frame resample() does not call setup(), so this cannot recurse.
    if (swr_) resample(nullptr);  // what the old one still holds comes first
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* s = nullptr;
    int rc = swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_S16, VOICE_RATE, &in, fmt, f->sample_rate,
                                 0, nullptr);
    if (rc < 0) {
      av_channel_layout_uninit(&in);
      check(rc);
    }
    swr_.reset(s);
    check(swr_init(swr_.get()));
    // The old layout is released before the struct copy, which hands whatever `in` owns to
    // in_layout_. `in` must not be released after this.
    av_channel_layout_uninit(&in_layout_);
    in_layout_ = in;
    in_rate_ = f->sample_rate;
    in_fmt_ = fmt;
  }

  void resample(const AVFrame* f) {
    if (f) setup(f);
    if (!swr_) return;
    int in_n = f ? f->nb_samples : 0;
    for (;;) {
      // An upper bound that includes samples the resampler still holds: 960 samples at 48 kHz come
      // to about 320 at 16 kHz, plus those.
      int cap = swr_get_out_samples(swr_.get(), in_n);
      if (cap <= 0) return;
      buf_.resize(static_cast<std::size_t>(cap));
      auto* out = reinterpret_cast<uint8_t*>(buf_.data());
      int got = swr_convert(swr_.get(), &out, cap,
                            f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, in_n);
      check(got);
      col_.add(buf_.data(), got);
      if (f || got == 0) return;  // flushing goes on until nothing is left
    }
  }

  std::unique_ptr<AVFormatContext, InputCloser> fmt_;
  std::unique_ptr<AVCodecContext, CodecFree> dec_;
  std::unique_ptr<SwrContext, SwrFree> swr_;
  // This and the next two fields describe the input swr_ was built for; setup() compares each
  // frame with them.
  AVChannelLayout in_layout_{};
  int in_rate_ = 0;
  AVSampleFormat in_fmt_ = AV_SAMPLE_FMT_NONE;
  int stream_ = -1;
  std::vector<int16_t> buf_;
  Collector col_;
};

}  // namespace

std::optional<DecodedNote> decode_voice(const std::string& path, std::uint64_t keep) {
  // FFmpeg's log level is process-wide, so it is set once, on the first call.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);  // failures are reported through the log line
    return true;
  }();
  (void)quiet;
  try {
    DecodedNote note = Decoder(path, keep).run();
    if (note.total == 0) return std::nullopt;
    return note;
  } catch (const std::exception& e) {
    add_log("voice",
            std::string("Own audio decoding failed (") + e.what() +
                "); trying faster-whisper's decoder",
            "warn");
  }
  return std::nullopt;
}

std::pair<std::vector<float>, double> prepare_voice(DecodedNote note, std::int64_t max_secs) {
  const double secs = note.seconds();
  std::vector<float> audio = std::move(note.samples);
  const std::uint64_t keep = voice_keep_samples(max_secs);
  // Cuts again for notes that were decoded with a larger keep or with none.
  if (audio.size() > keep) audio.resize(static_cast<std::size_t>(keep));
  float peak = 0.0f;
  for (float s : audio) peak = std::max(peak, std::fabs(s));
  // A peak of 0.0005 or less is left as silence, and one of 0.5 or more is left as loud enough. A
  // peak of 0.1 is multiplied by 9 to reach 0.9; one of 0.01 would need 90, gets 20 and ends at
  // 0.2.
  if (peak > 0.0005f && peak < 0.5f) {
    const float gain = std::min(0.9f / peak, 20.0f);
    for (float& s : audio) s *= gain;
  }
  return {std::move(audio), secs};
}

}  // namespace qv
