/*
 * Encodes a Clip as WAV, MP3 or Ogg Vorbis and decodes such files back into interleaved floats,
 * with the lower-cased file extension choosing the codec. The encoders take the clip's channel
 * count and the fixed SampleRate; the decoders report the file's own rate and resample nothing.
 * Failure comes back as false, and a decoder that fails midway may already have changed the output
 * clip, so its content counts only after true.
 */
#include "tools/assetgen/audio_file.h"

#include <lame/lame.h>
#include <mpg123.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace assetgen {

namespace {

// Keeps the dot: "a/Track.OGG" gives ".ogg", and a name without an extension gives an empty
// string. The cast matters because tolower is undefined for negative char values.
std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Owns the handle and closes it on every return path. f is null when the open failed, so callers
// test it before use; a copy would close the same handle twice.
struct File {
  FILE* f;
  explicit File(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
  ~File() {
    if (f) std::fclose(f);
  }
};

// Low byte first, as RIFF wants: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& b, unsigned v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

bool WriteWav(const std::string& path, const Clip& clip) {
  std::vector<unsigned char> b;
  unsigned dataBytes = unsigned(clip.samples.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data header make the 36.
  Put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, unsigned(clip.channels));
  Put32(b, SampleRate);
  Put32(b, unsigned(SampleRate * clip.channels * 2));
  Put16(b, unsigned(clip.channels * 2));
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, dataBytes);
  // Clamping before scaling makes an overdriven sample stick at full scale instead of wrapping
  // round: 1.5 becomes 32767 and -1.5 becomes -32767. The casts keep the two's complement bits, so
  // -1 is stored as FF FF.
  for (float v : clip.samples) Put16(b, unsigned(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)))));
  File f(path, "wb");
  return f.f && std::fwrite(b.data(), 1, b.size(), f.f) == b.size();
}

bool WriteMp3(const std::string& path, const Clip& clip) {
  lame_global_flags* gf = lame_init();
  lame_set_in_samplerate(gf, SampleRate);
  lame_set_out_samplerate(gf, SampleRate);
  lame_set_num_channels(gf, clip.channels);
  lame_set_mode(gf, clip.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(gf, clip.channels == 1 ? 128 : 192);
  lame_set_quality(gf, 2);
  lame_set_write_id3tag_automatic(gf, 0);
  lame_set_bWriteVbrTag(gf, 1);  // the info frame carries the encoder delay and padding
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return false;
  }
  size_t frames = clip.Frames();
  std::vector<float> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = clip.samples[i * clip.channels];
    // For mono this is the same index as the left one, so both buffers hold the one channel; for
    // stereo it picks the second sample of the frame.
    right[i] = clip.samples[i * clip.channels + clip.channels - 1];
  }
  // LAME's worst case for an encode call is 1.25 bytes a sample plus 7200; the rest is room for
  // the flush, which writes behind it.
  std::vector<unsigned char> out(frames * 5 / 4 + 7200 + 16384);
  int n = lame_encode_buffer_ieee_float(gf, left.data(), right.data(), int(frames), out.data(), int(out.size()));
  if (n < 0) {
    lame_close(gf);
    return false;
  }
  int m = lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
  out.resize(size_t(n + std::max(m, 0)));
  unsigned char tag[2880];
  // The info frame is complete only after the flush and must be fetched before lame_close. LAME
  // keeps its place as the first frame, and with no ID3 tag ahead of it that is the start of the
  // buffer.
  size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
  lame_close(gf);
  if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag, tagSize);
  File f(path, "wb");
  return f.f && std::fwrite(out.data(), 1, out.size(), f.f) == out.size();
}

bool WriteOgg(const std::string& path, const Clip& clip) {
  File f(path, "wb");
  if (!f.f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, clip.channels, SampleRate, 0.5f)) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x4B6F6C62);  // a fixed serial number keeps the bytes stable
  ogg_packet header, comments, codebooks;
  // The three header packets must precede the audio, in this order. Flushing them below closes
  // their last page early, so the audio starts on a fresh one.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  bool ok = true;
  // After one failed write ok stays false and nothing more is written, but encoding still runs on
  // to the cleanup.
  auto write = [&](const ogg_page& p) {
    ok = ok && std::fwrite(p.header, 1, p.header_len, f.f) == size_t(p.header_len) &&
         std::fwrite(p.body, 1, p.body_len, f.f) == size_t(p.body_len);
  };
  while (ogg_stream_flush(&os, &page)) write(page);
  size_t frames = clip.Frames(), pos = 0;
  bool eos = false;
  // Feeds up to 1024 frames a turn, then a count of 0, which tells Vorbis the input has ended:
  // 2500 frames go in as 1024, 1024, 452 and 0. The page marked end-of-stream stops the loop.
  while (!eos) {
    size_t chunk = std::min<size_t>(1024, frames - pos);
    if (chunk == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(chunk));
      for (size_t i = 0; i < chunk; ++i)
        for (int c = 0; c < clip.channels; ++c) buf[c][i] = clip.samples[(pos + i) * clip.channels + c];
      vorbis_analysis_wrote(&vd, int(chunk));
      pos += chunk;
    }
    // A chunk may yield no block or several, so the encoder is drained before the next one goes
    // in. Pages come out as they fill up, the last one at the end of the stream.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          write(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // vorbis_info goes last because the encoder state was set up from it and still refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return ok;
}

bool DecodeWav(const std::string& path, Clip& out, int* rate) {
  File f(path, "rb");
  if (!f.f) return false;
  std::vector<unsigned char> b;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.f)) > 0) b.insert(b.end(), buf, buf + n);
  auto u16 = [&](size_t i) { return unsigned(b[i] | b[i + 1] << 8); };
  auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return false;
  int channels = 0, bits = 0;
  // Walks the chunks, each a 4-byte id, a 4-byte size and the content. A chunk that claims to run
  // past the end of the file fails the decode; unknown ones are skipped.
  for (size_t i = 12; i + 8 <= b.size();) {
    unsigned size = u32(i + 4);
    if (i + 8 + size > b.size()) return false;
    if (!std::memcmp(b.data() + i, "fmt ", 4) && size >= 16) {
      if (u16(i + 8) != 1) return false;
      channels = int(u16(i + 10));
      if (rate) *rate = int(u32(i + 12));
      bits = int(u16(i + 22));
    } else if (!std::memcmp(b.data() + i, "data", 4)) {
      // channels is still 0 if no fmt chunk came first, so data ahead of its format is refused
      // too.
      if (channels < 1 || bits != 16) return false;
      out.channels = channels;
      out.samples.clear();
      for (size_t k = 0; k + 1 < size; k += 2) out.samples.push_back(int16_t(u16(i + 8 + k)) / 32768.0f);
      return true;
    }
    // Chunks are padded to an even length that the size does not count: one of 5 bytes moves on by
    // 8 + 5 + 1 = 14.
    i += 8 + size + (size & 1);
  }
  return false;
}

bool DecodeOgg(const std::string& path, Clip& out, int* rate) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return false;
  vorbis_info* vi = ov_info(&vf, -1);
  out.channels = vi->channels;
  if (rate) *rate = int(vi->rate);
  out.samples.clear();
  int section = 0;
  for (;;) {
    float** pcm;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    // A negative count is a gap or damaged data; the whole decode fails rather than joining the
    // audio across it.
    if (n < 0) {
      ov_clear(&vf);
      return false;
    }
    if (n == 0) break;
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][i]);
  }
  ov_clear(&vf);
  return !out.samples.empty();
}

bool DecodeMp3(const std::string& path, Clip& out, int* rate) {
  mpg123_init();
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return false;
  // Gapless decoding uses the delay and padding in the info frame to trim the silence that MP3
  // encoding adds, so loop points measured in the source still fit.
  mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
  bool ok = mpg123_open(mh, path.c_str()) == MPG123_OK;
  long r = 0;
  int channels = 0, enc = 0;
  ok = ok && mpg123_getformat(mh, &r, &channels, &enc) == MPG123_OK && enc == MPG123_ENC_FLOAT_32;
  out.samples.clear();
  if (ok) {
    out.channels = channels;
    if (rate) *rate = int(r);
    std::vector<float> buf(8192);
    for (;;) {
      size_t done = 0;
      int res = mpg123_read(mh, reinterpret_cast<unsigned char*>(buf.data()), buf.size() * sizeof(float), &done);
      // Samples are taken before the result is examined, since the call that reports the end may
      // still deliver some. done counts bytes, not floats.
      out.samples.insert(out.samples.end(), buf.begin(), buf.begin() + long(done / sizeof(float)));
      if (res == MPG123_DONE) break;
      if (res != MPG123_OK) {
        ok = false;
        break;
      }
    }
  }
  mpg123_close(mh);
  mpg123_delete(mh);
  return ok && !out.samples.empty();
}

}  // namespace

// The folder is made before the extension is looked at, so an unknown extension returns false but
// leaves the folder behind. A folder that cannot be made throws instead.
bool WriteSound(const std::string& path, const Clip& clip) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string ext = Extension(path);
  if (ext == ".wav") return WriteWav(path, clip);
  if (ext == ".mp3") return WriteMp3(path, clip);
  if (ext == ".ogg") return WriteOgg(path, clip);
  return false;
}

bool DecodeSound(const std::string& path, Clip& out, int* rate) {
  std::string ext = Extension(path);
  if (ext == ".wav") return DecodeWav(path, out, rate);
  if (ext == ".mp3") return DecodeMp3(path, out, rate);
  if (ext == ".ogg") return DecodeOgg(path, out, rate);
  return false;
}

}  // namespace assetgen
