#pragma once
// A sound held in memory, and the WAV files sounds are kept in.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

struct AudioClip {
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1 .. 1

  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

// Reads a RIFF WAVE file of 8-, 16- or 32-bit integer or 32-bit float samples, one
// or two channels (two are mixed down). Throws std::runtime_error naming the file
// and what is wrong with it.
AudioClip readWav(const std::filesystem::path& file);
// The same from bytes already read; `label` names them in errors.
AudioClip parseWav(const std::vector<unsigned char>& bytes, const std::string& label);

// Writes the clip as 16-bit mono PCM; throws std::runtime_error on failure.
void writeWav(const std::filesystem::path& file, const AudioClip& clip);

}  // namespace qm
