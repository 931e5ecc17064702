/*
 * Converts WAV bytes to mono float samples and back. Reading walks the chunks, noting the format
 * and where the sample data lies, and checks them only after the walk, so the two chunks may come
 * in either order; then it converts frame by frame. Input that cannot be used ends in an exception
 * whose text starts with the file's label. Writing builds the whole file in memory before opening
 * the target. Numbers are put together byte by byte, so the machine's byte order does not matter.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qm {

namespace {

// Little-endian. Each byte is widened before its shift, since a plain int could overflow at 24
// bits. The caller must make sure four bytes are there.
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void fail(const std::string& label, const std::string& what) {
  throw std::runtime_error(label + ": " + what);
}

float sampleAt(const unsigned char* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    const std::uint32_t bitsValue = u32(p);
    std::memcpy(&f, &bitsValue, sizeof f);
    // Clamping alone would let NaN through, so a value that is not finite becomes silence.
    return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
    case 24: {
      // The three bytes fill the top of the word so that their sign bit lands in its place;
      // dividing by 256 then restores the size. Bytes FF FF FF become -256, then -1.
      std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                 static_cast<std::uint32_t>(p[1]) << 16 |
                                                 static_cast<std::uint32_t>(p[2]) << 24);
      return static_cast<float>(v / 256) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<std::int32_t>(u32(p))) / 2147483648.0f;
  }
}

}  // namespace

AudioClip parseWav(const std::vector<unsigned char>& bytes, const std::string& label) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    fail(label, "not a WAV file (no RIFF WAVE header)");
  int channels = 0, bits = 0, rate = 0;
  bool isFloat = false, haveFormat = false;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    const std::size_t size = u32(chunk + 4);
    const std::size_t body = at + 8;
    // The size comes from the file and may exceed what is left, so reads of the body are limited
    // by this instead.
    const std::size_t available = std::min(size, bytes.size() - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) fail(label, "format chunk too short");
      const std::uint16_t format = u16(chunk + 8);
      channels = u16(chunk + 10);
      rate = static_cast<int>(u32(chunk + 12));
      bits = u16(chunk + 22);
      std::uint16_t tag = format;
      // The sub-format starts 24 bytes into the body, so reading its first two bytes takes at
      // least 26.
      if (format == 0xFFFE && available >= 26) tag = u16(chunk + 32);  // extensible: the sub-format
      if (tag == 3) {
        isFloat = true;
      } else if (tag != 1) {
        fail(label, "sample format " + std::to_string(tag) + " is not PCM or float");
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = available;  // a cut-off file plays what is there
    }
    // Chunks are padded to an even length: one of 5 bytes at offset 12 has its body at 20, and the
    // next header is at 26.
    at = body + size + (size & 1);
    if (at < body) break;  // overflow on a bogus size
  }
  if (!haveFormat) fail(label, "no format chunk");
  if (!data) fail(label, "no data chunk");
  if (channels < 1 || channels > 2) fail(label, std::to_string(channels) + " channels (1 or 2 are played)");
  if (rate < 1000 || rate > 192000) fail(label, "sample rate " + std::to_string(rate) + " Hz is out of range");
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    fail(label, std::to_string(bits) + "-bit samples are not supported");

  const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
  const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels);
  // Whole frames only: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2 frames and the last 2
  // bytes are dropped.
  const std::size_t frames = dataSize / frameBytes;
  AudioClip clip;
  clip.sampleRate = rate;
  clip.samples.resize(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const unsigned char* p = data + f * frameBytes;
    float v = sampleAt(p, bits, isFloat);
    // Averaging the two channels, rather than adding them, keeps the result within -1 to 1.
    if (channels == 2) v = 0.5f * (v + sampleAt(p + bytesPerSample, bits, isFloat));
    clip.samples[f] = v;
  }
  return clip;
}

AudioClip readWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parseWav(bytes, file.string());
}

void writeWav(const std::filesystem::path& file, const AudioClip& clip) {
  std::string out;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  auto tag = [&](const char* t) { out.append(t, 4); };
  const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
  tag("RIFF");
  // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data header and then the samples.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<std::uint32_t>(clip.sampleRate));
  // Bytes per second at two bytes a sample, so 44100 Hz gives 88200; bytes per frame and bits per
  // sample follow.
  put32(static_cast<std::uint32_t>(clip.sampleRate) * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(dataBytes);
  for (float s : clip.samples) {
    const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps a full +1 inside 16 bits, where 32768 would not fit; it reads back as
    // 32767/32768.
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!f) throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace qm
