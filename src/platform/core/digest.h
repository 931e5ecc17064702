#pragma once
// A 64-bit FNV-1a digest, for telling whether two runs or two files are the same
// (replays, content), not for security.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace qm {

class Digest {
 public:
  static constexpr std::uint64_t kStart = 0xcbf29ce484222325ull;

  Digest& bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ull;
    }
    return *this;
  }
  Digest& text(std::string_view s) {
    add(static_cast<std::uint64_t>(s.size()));
    return bytes(s.data(), s.size());
  }
  // A value's bytes as they are in memory (floats by their bits).
  template <class T>
    requires std::is_trivially_copyable_v<T>
  Digest& add(const T& v) {
    unsigned char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    return bytes(buf, sizeof(T));
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = kStart;
};

}  // namespace qm
