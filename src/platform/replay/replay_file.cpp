/*
 * Packs a ReplayFile into bytes and back, moves those bytes to and from disk, and digests a
 * content folder. The bytes are a mark, a format version, tagged sections with their lengths, and
 * a checksum over all that precedes it. Writer and Reader know nothing of field names: the order
 * of calls is the format, so a change in a write function needs the same change in its reading
 * twin. Frames are stored as differences from the frame before and the path as differences between
 * samples. Malformed bytes end in a ReplayError, in most places with the byte position.
 */
#include "platform/replay/replay_file.h"

#include "platform/core/digest.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include <unistd.h>

namespace qm {

namespace {

// There is no closing zero, so sizeof kMagic is exactly the length in the file.
constexpr char kMagic[8] = {'Q', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};

// These numbers are stored in files, so existing ones must keep their meaning. A new section also
// needs a larger `seen` array in decodeReplay, which is indexed by them.
enum Section : std::uint8_t {
  kHeader = 1,
  kStart = 2,
  kFrames = 3,
  kDigests = 4,
  kTrack = 5,
  kEnd = 6,
};

// Takes the raw byte because decodeReplay may have to name a section before it knows whether the
// tag is a known one.
const char* sectionName(std::uint8_t s) {
  switch (s) {
    case kHeader: return "header";
    case kStart: return "start state";
    case kFrames: return "input stream";
    case kDigests: return "step digests";
    case kTrack: return "path";
    case kEnd: return "end";
  }
  return "unknown section";
}

// Frame record flags: what differs from the frame before.
enum FrameBits : std::uint8_t {
  kDt = 1,
  kKeys = 2,
  kAxes = 4,
  kPointer = 8,
  kTouches = 16,
  kActions = 32,
  // The sum of the flags above (1+2+4+8+16+32); readFrames turns down a record with any other bit,
  // so a new flag must be added here too.
  kKnownBits = 63,
};

// ---- writing ----------------------------------------------------------------------------

class Writer {
 public:
  std::string out;
  void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  // Seven bits to a byte, lowest first, the top bit meaning that more follow: 300 becomes AC 02.
  // Numbers below 128 take one byte, the largest take ten.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      u8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1, -2
  // become 0, 1, 2, 3. The shift by 63 gives all ones for a negative number.
  void svarint(std::int64_t v) { varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  template <class T>
  void raw(const T& v) {
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    // Stored little-endian on every machine. Copying the bytes keeps the exact bit pattern of a
    // float, which playback needs to reach the same digests.
    if constexpr (std::endian::native == std::endian::big) std::reverse(buf, buf + sizeof(T));
    out.append(buf, sizeof(T));
  }
  void str(std::string_view s) {
    varint(s.size());
    out.append(s);
  }
};

// The length goes ahead of the payload, so a payload is built in a Writer of its own first. It
// also lets decodeReplay step over a tag it does not know.
void writeSection(Writer& w, std::uint8_t tag, const Writer& payload) {
  w.u8(tag);
  w.varint(payload.out.size());
  w.out += payload.out;
}

void writeAction(Writer& w, const ReplayAction& a) {
  w.u8(static_cast<std::uint8_t>(a.kind));
  w.str(a.object);
  w.str(a.type);
  w.str(a.name);
  w.str(a.value);
}

void writeActions(Writer& w, const std::vector<ReplayAction>& actions) {
  w.varint(actions.size());
  for (const ReplayAction& a : actions) writeAction(w, a);
}

// Positions are compared as bytes: a NaN equals itself and so does not force a record on every
// frame, while 0 and -0 count as a change. The same touches in another order are a change as well.
bool sameTouches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].phase != b[i].phase || std::memcmp(&a[i].position, &b[i].position, sizeof(Vec2)) ||
        std::memcmp(&a[i].deltaPosition, &b[i].deltaPosition, sizeof(Vec2)))
      return false;
  }
  return true;
}

// Values are compared by bits as in sameTouches, and the order of the names counts.
bool sameAxes(const std::vector<std::pair<std::string, float>>& a, const std::vector<std::pair<std::string, float>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first || std::bit_cast<std::uint32_t>(a[i].second) != std::bit_cast<std::uint32_t>(b[i].second))
      return false;
  }
  return true;
}

std::uint8_t frameChanges(const ReplayFrame& f, const ReplayFrame& prev) {
  std::uint8_t bits = 0;
  if (std::bit_cast<std::uint64_t>(f.realSeconds) != std::bit_cast<std::uint64_t>(prev.realSeconds)) bits |= kDt;
  if (f.input.down != prev.input.down || f.input.wentDown != prev.input.wentDown || f.input.wentUp != prev.input.wentUp)
    bits |= kKeys;
  if (!sameAxes(f.input.axes, prev.input.axes)) bits |= kAxes;
  // The cast compiles only while the pointer is exactly eight bytes, its two floats.
  if (std::bit_cast<std::uint64_t>(f.input.pointer) != std::bit_cast<std::uint64_t>(prev.input.pointer) ||
      f.input.pointerDown != prev.input.pointerDown)
    bits |= kPointer;
  if (!sameTouches(f.input.touches, prev.input.touches)) bits |= kTouches;
  // Set when there are actions, not when they differ: they belong to one frame, so a frame with
  // actions is always written out.
  if (!f.actions.empty()) bits |= kActions;
  return bits;
}

// A changed frame is a flags byte and the flagged parts; unchanged ones are gathered into a zero
// byte and a count. One new frame followed by 59 like it is one record, then 0 and 59. The total
// goes first and tells readFrames when to stop.
void writeFrames(Writer& w, const std::vector<ReplayFrame>& frames) {
  w.varint(frames.size());
  std::map<std::string, std::uint64_t, std::less<>> axisNames;
  ReplayFrame prev;  // the frame before the first: nothing pressed, no time
  std::uint64_t repeats = 0;
  // Zero is free as the mark of a run because a frame without changes is not written as a record.
  // The run has to go out before the next record, and once more after the loop, or the last frames
  // would be lost.
  auto flush = [&] {
    if (repeats == 0) return;
    w.u8(0);
    w.varint(repeats);
    repeats = 0;
  };
  for (const ReplayFrame& f : frames) {
    const std::uint8_t bits = frameChanges(f, prev);
    if (bits == 0) {
      ++repeats;
      continue;
    }
    flush();
    w.u8(bits);
    if (bits & kDt) {
      // Most durations are whole microseconds (the window measures in them; 0.04 is one).
      const double micros = f.realSeconds * 1e6;
      // The bounds are tested before the cast because converting a double that does not fit an
      // integer is undefined; a NaN fails both and takes the long form.
      const auto whole = static_cast<std::uint64_t>(micros >= 0 && micros < 1e15 ? micros + 0.5 : 0);
      // Repeats the division readFrames does, so the short form is chosen only when it gives back
      // an equal number. For 0.04 it does: 40000 takes 4 bytes with its form byte instead of 9.
      if (micros >= 0 && micros < 1e15 && static_cast<double>(whole) / 1e6 == f.realSeconds) {
        w.u8(0);
        w.varint(whole);
      } else {
        w.u8(1);
        w.raw(f.realSeconds);
      }
    }
    if (bits & kKeys) {
      w.varint(f.input.down);
      w.varint(f.input.wentDown);
      w.varint(f.input.wentUp);
    }
    if (bits & kAxes) {
      w.varint(f.input.axes.size());
      for (const auto& [name, value] : f.input.axes) {
        auto it = axisNames.find(name);
        if (it == axisNames.end()) {
          w.varint(axisNames.size());  // the next number: a new name follows
          w.str(name);
          // The argument is worked out before the insertion, so the name gets the number just
          // written: the first name 0, the second 1.
          axisNames.emplace(name, axisNames.size());
        } else {
          w.varint(it->second);
        }
        w.raw(value);
      }
    }
    if (bits & kPointer) {
      w.raw(f.input.pointer.x);
      w.raw(f.input.pointer.y);
      w.u8(f.input.pointerDown ? 1 : 0);
    }
    if (bits & kTouches) {
      w.varint(f.input.touches.size());
      for (const Touch& t : f.input.touches) {
        w.svarint(t.id);
        w.raw(t.position.x);
        w.raw(t.position.y);
        w.raw(t.deltaPosition.x);
        w.raw(t.deltaPosition.y);
        w.u8(static_cast<std::uint8_t>(t.phase));
      }
    }
    if (bits & kActions) writeActions(w, f.actions);
    prev = f;
    prev.actions.clear();
  }
  flush();
}

// Ten doubles and two variable-length integers, in the order readClock takes them. raw() writes as
// many bytes as the field's type has, so changing a type changes the format.
void writeClock(Writer& w, const ClockState& c) {
  w.raw(c.clock.time);
  w.raw(c.clock.deltaTime);
  w.raw(c.clock.fixedDeltaTime);
  w.raw(c.clock.realtime);
  w.raw(c.clock.unscaledDeltaTime);
  w.raw(c.clock.timeScale);
  w.raw(c.clock.maximumDeltaTime);
  w.svarint(c.clock.maximumStepsPerFrame);
  w.varint(c.clock.frameCount);
  w.raw(c.gameTime);
  w.raw(c.fixedTime);
  w.raw(c.fixedAccumulator);
}

void writePairs(Writer& w, const std::vector<std::pair<std::string, std::string>>& pairs) {
  w.varint(pairs.size());
  for (const auto& [a, b] : pairs) {
    w.str(a);
    w.str(b);
  }
}

std::int32_t quantise(float v, float scale) {
  const double q = static_cast<double>(v) * scale;
  // Rounds to the nearest, halves away from zero: -2.6 becomes -3.1 and is cut to -3. The clamp
  // comes first because the cast needs a value that fits 32 bits.
  return static_cast<std::int32_t>(std::clamp(q, -2.0e9, 2.0e9) + (q >= 0 ? 0.5 : -0.5));
}

// ---- reading ----------------------------------------------------------------------------

class Reader {
 public:
  // base is the offset of data within the file, so errors give a position in the whole file: 5
  // bytes into a section that starts at 40 reports byte 45. where is kept by reference and must
  // outlive the reader.
  Reader(std::string_view data, std::size_t base, const std::string& where, const char* section)
      : data_(data), base_(base), where_(where), section_(section) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw ReplayError("replay '" + where_ + "': " + what + " in the " + section_ + " at byte " +
                      std::to_string(base_ + pos_));
  }
  bool atEnd() const { return pos_ == data_.size(); }
  std::size_t left() const { return data_.size() - pos_; }

  std::uint8_t u8() {
    if (pos_ >= data_.size()) fail("it ends early");
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Allows ten bytes, shifts 0 to 63. An eleventh would need a shift past the width of the
    // number, so it fails instead.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = u8();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    fail("a number runs past 64 bits");
  }
  std::int64_t svarint() {
    const std::uint64_t v = varint();
    // Undoes Writer::svarint: an odd number is flipped by all ones, so 3 gives 1 flipped, which is
    // -2.
    return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  template <class T>
  T raw() {
    if (left() < sizeof(T)) fail("it ends early");
    char buf[sizeof(T)];
    std::memcpy(buf, data_.data() + pos_, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(buf, buf + sizeof(T));
    pos_ += sizeof(T);
    T v;
    std::memcpy(&v, buf, sizeof(T));
    return v;
  }
  std::string str() {
    const std::uint64_t n = varint();
    // Checked before the copy, so a false length ends in this error and not in a short text or a
    // huge allocation.
    if (n > left()) fail("a text of " + std::to_string(n) + " bytes runs past the end");
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  // A count of things that take at least `each` bytes apiece.
  std::uint64_t count(std::size_t each, const char* what) {
    const std::uint64_t n = varint();
    // Divides instead of multiplying, which could overflow. With 100 bytes left, at most 5 things
    // of 18 bytes fit, so a false count is refused before a caller sizes a vector by it.
    if (each > 0 && n > left() / each) fail("a count of " + std::to_string(n) + " " + what + " cannot fit");
    return n;
  }
  std::int32_t i32(const char* what) {
    const std::int64_t v = svarint();
    if (v < INT32_MIN || v > INT32_MAX) fail(std::string(what) + " is out of range");
    return static_cast<std::int32_t>(v);
  }

 private:
  std::string_view data_;
  std::size_t base_;
  std::size_t pos_ = 0;
  const std::string& where_;
  const char* section_;
};

ReplayAction readAction(Reader& r) {
  ReplayAction a;
  const std::uint8_t kind = r.u8();
  // The bounds must follow ReplayAction::Kind: another kind has to raise the upper one, or its
  // recordings will not load.
  if (kind < 1 || kind > 5) r.fail("an action of unknown kind " + std::to_string(kind));
  a.kind = static_cast<ReplayAction::Kind>(kind);
  a.object = r.str();
  a.type = r.str();
  a.name = r.str();
  a.value = r.str();
  return a;
}

std::vector<ReplayAction> readActions(Reader& r) {
  // The least an action takes is its kind byte and four empty texts of one length byte each.
  std::vector<ReplayAction> out(r.count(5, "actions"));
  for (ReplayAction& a : out) a = readAction(r);
  return out;
}

std::vector<ReplayFrame> readFrames(Reader& r) {
  // The count is checked against what follows, not the bytes: one byte stands for many frames.
  const std::uint64_t total = r.varint();
  constexpr std::uint64_t kMostFrames = 100'000'000;  // over 19 days at 60 frames a second
  if (total > kMostFrames) r.fail("a count of " + std::to_string(total) + " frames is too many");
  std::vector<ReplayFrame> frames;
  std::vector<std::string> axisNames;
  ReplayFrame prev;
  while (frames.size() < total) {
    const std::uint8_t bits = r.u8();
    if (bits == 0) {
      const std::uint64_t n = r.varint();
      // An empty run would make no headway, and one longer than what is left would pass the total.
      // The subtraction cannot wrap, as the loop runs only while frames are missing.
      if (n == 0 || n > total - frames.size())
        r.fail("a run of " + std::to_string(n) + " frames where " + std::to_string(total - frames.size()) + " are left");
      frames.insert(frames.end(), n, prev);
      continue;
    }
    if (bits & ~kKnownBits) r.fail("a frame record with unknown flags " + std::to_string(bits));
    // Starts from the frame before, so whatever has no flag carries over.
    ReplayFrame f = prev;
    if (bits & kDt) {
      const std::uint8_t how = r.u8();
      if (how == 0) {
        const std::uint64_t micros = r.varint();
        // The same limit the writer has for this form; longer durations are stored as raw doubles.
        if (micros >= 1'000'000'000'000'000ull) r.fail("a frame duration is out of range");
        f.realSeconds = static_cast<double>(micros) / 1e6;
      } else if (how == 1) {
        f.realSeconds = r.raw<double>();
      } else {
        r.fail("a frame duration of unknown form " + std::to_string(how));
      }
    }
    if (bits & kKeys) {
      f.input.down = r.varint();
      f.input.wentDown = r.varint();
      f.input.wentUp = r.varint();
      // One bit for each key that exists: ten keys would give 0x3ff. Shifting by 64 is undefined,
      // hence the separate case.
      const std::uint64_t known =
          static_cast<std::size_t>(Key::Count) >= 64 ? ~0ull : (1ull << static_cast<std::size_t>(Key::Count)) - 1;
      if ((f.input.down | f.input.wentDown | f.input.wentUp) & ~known) r.fail("a key that does not exist");
    }
    if (bits & kAxes) {
      // An axis takes at least a one-byte number and a four-byte float.
      f.input.axes.resize(r.count(5, "axes"));
      for (auto& [name, value] : f.input.axes) {
        const std::uint64_t index = r.varint();
        // A number equal to the count of names so far introduces the next one and its text
        // follows; a smaller one refers back. The list runs through all the frames, so records
        // cannot be read out of order.
        if (index == axisNames.size()) {
          axisNames.push_back(r.str());
        } else if (index > axisNames.size()) {
          r.fail("axis number " + std::to_string(index) + " before it was named");
        }
        name = axisNames[index];
        value = r.raw<float>();
      }
    }
    if (bits & kPointer) {
      f.input.pointer.x = r.raw<float>();
      f.input.pointer.y = r.raw<float>();
      const std::uint8_t down = r.u8();
      if (down > 1) r.fail("a pointer button state of " + std::to_string(down));
      f.input.pointerDown = down == 1;
    }
    if (bits & kTouches) {
      // One byte at least for the finger, sixteen for four floats and one for the phase.
      f.input.touches.resize(r.count(18, "touches"));
      for (Touch& t : f.input.touches) {
        t.id = r.i32("a touch's finger");
        t.position.x = r.raw<float>();
        t.position.y = r.raw<float>();
        t.deltaPosition.x = r.raw<float>();
        t.deltaPosition.y = r.raw<float>();
        const std::uint8_t phase = r.u8();
        if (phase > static_cast<std::uint8_t>(TouchPhase::Ended)) r.fail("a touch of unknown phase " + std::to_string(phase));
        t.phase = static_cast<TouchPhase>(phase);
      }
    }
    f.actions.clear();
    if (bits & kActions) {
      f.actions = readActions(r);
      if (f.actions.empty()) r.fail("a frame marked with actions has none");
    }
    frames.push_back(f);
    prev = std::move(f);
    // A run of repeats copies prev, so actions left in it would be done again in every repeated
    // frame.
    prev.actions.clear();
  }
  return frames;
}

ClockState readClock(Reader& r) {
  ClockState c;
  c.clock.time = r.raw<double>();
  c.clock.deltaTime = r.raw<double>();
  c.clock.fixedDeltaTime = r.raw<double>();
  c.clock.realtime = r.raw<double>();
  c.clock.unscaledDeltaTime = r.raw<double>();
  c.clock.timeScale = r.raw<double>();
  c.clock.maximumDeltaTime = r.raw<double>();
  c.clock.maximumStepsPerFrame = r.i32("the most steps per frame");
  c.clock.frameCount = r.varint();
  c.gameTime = r.raw<double>();
  c.fixedTime = r.raw<double>();
  c.fixedAccumulator = r.raw<double>();
  // Put as negations so that a NaN, for which every comparison is false, is refused too.
  if (!(c.clock.fixedDeltaTime > 0) || !(c.clock.fixedDeltaTime < 10)) r.fail("the physics step length is out of range");
  return c;
}

std::vector<std::pair<std::string, std::string>> readPairs(Reader& r, const char* what) {
  std::vector<std::pair<std::string, std::string>> out(r.count(2, what));
  for (auto& [a, b] : out) {
    a = r.str();
    b = r.str();
  }
  return out;
}

}  // namespace

// Gives the first entry of that name, or nullptr. The pointer goes into `settings` and lasts until
// that list changes.
const std::string* ReplayFile::setting(std::string_view name) const {
  for (const auto& [k, v] : settings) {
    if (k == name) return &v;
  }
  return nullptr;
}

std::string hexDigest(std::uint64_t d) {
  // Sixteen digits and the closing zero. Small values are padded, so 255 gives "00000000000000ff".
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(d));
  return buf;
}

std::string encodeReplay(const ReplayFile& f) {
  Writer w;
  w.out.append(kMagic, sizeof kMagic);
  // decodeReplay reads exactly four bytes here, so the constant must stay a 32-bit type.
  w.raw(ReplayFile::kFormatVersion);

  Writer header;
  header.str(f.gameVersion);
  header.raw(f.contentDigest);
  header.str(f.scene);
  header.str(f.mode);
  header.svarint(f.level);
  writeSection(w, kHeader, header);

  Writer start;
  start.varint(f.random.seed);
  for (std::uint32_t s : f.random.s) start.raw(s);
  writeClock(start, f.clock);
  start.svarint(f.qualityLevel);
  writePairs(start, f.settings);
  writePairs(start, f.statics);
  start.varint(f.keptTemplates.size());
  for (const std::string& t : f.keptTemplates) start.str(t);
  writePairs(start, f.dataFiles);
  writeSection(w, kStart, start);

  Writer frames;
  writeFrames(frames, f.frames);
  writeActions(frames, f.finalActions);
  writeSection(w, kFrames, frames);

  Writer digests;
  digests.varint(f.stepDigests.size());
  for (std::uint16_t d : f.stepDigests) digests.raw(d);
  digests.varint(f.checkpoints.size());
  for (std::uint64_t d : f.checkpoints) digests.raw(d);
  writeSection(w, kDigests, digests);

  Writer track;
  track.varint(f.trackFromStep);
  track.varint(f.track.size());
  // Millimetres and 1/32767 of a quaternion component, each as the change from the last.
  std::int32_t last[7] = {0, 0, 0, 0, 0, 0, 0};
  for (const TrackSample& s : f.track) {
    const std::int32_t now[7] = {quantise(s.position.x, 1000), quantise(s.position.y, 1000), quantise(s.position.z, 1000),
                                 quantise(s.rotation.w, 32767), quantise(s.rotation.x, 32767),
                                 quantise(s.rotation.y, 32767), quantise(s.rotation.z, 32767)};
    for (int i = 0; i < 7; ++i) {
      // Subtracted in 64 bits, since two 32-bit numbers can lie further apart than 32 bits hold.
      // The change is taken from the last rounded value, not the last exact one, so rounding
      // errors do not add up along the path.
      track.svarint(static_cast<std::int64_t>(now[i]) - last[i]);
      last[i] = now[i];
    }
  }
  writeSection(w, kTrack, track);

  Writer end;
  end.raw(f.finalDigest);
  end.str(f.outcome);
  end.raw(f.playSeconds);
  writeSection(w, kEnd, end);

  Digest d;
  // Taken before the checksum itself is appended; decodeReplay leaves those last eight bytes out
  // in the same way.
  d.bytes(w.out.data(), w.out.size());
  w.raw(d.value());
  return w.out;
}

// The mark, the length, the version and the checksum are tested in that order, so a file of
// another format version is reported as such before anything else about it is judged. Sections may
// come in any order, but each known one must be there exactly once.
ReplayFile decodeReplay(std::string_view bytes, const std::string& where) {
  auto fail = [&](const std::string& what) -> ReplayError { return ReplayError("replay '" + where + "': " + what); };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    throw fail(bytes.empty() ? "the file is empty" : "not a replay file (it does not start with QMREPLAY)");
  // Mark, version and checksum make 20 bytes. Past this point, cutting eight off the end cannot go
  // below zero.
  if (bytes.size() < sizeof kMagic + 4 + 8) throw fail("the file is cut short (" + std::to_string(bytes.size()) + " bytes)");
  Reader prefix(bytes.substr(sizeof kMagic, 4), sizeof kMagic, where, "file");
  const auto version = prefix.raw<std::uint32_t>();
  if (version != ReplayFile::kFormatVersion)
    throw fail("replay format version " + std::to_string(version) + "; this game reads version " +
               std::to_string(ReplayFile::kFormatVersion));
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader tail(bytes.substr(body.size()), body.size(), where, "file");
  const auto stored = tail.raw<std::uint64_t>();
  Digest d;
  d.bytes(body.data(), body.size());
  if (d.value() != stored)
    throw fail("the file is damaged or cut short (its checksum does not match; " + std::to_string(bytes.size()) +
               " bytes)");

  ReplayFile f;
  bool seen[7] = {};
  Reader outer(body.substr(sizeof kMagic + 4), sizeof kMagic + 4, where, "file");
  while (!outer.atEnd()) {
    const std::uint8_t tag = outer.u8();
    const std::uint64_t length = outer.varint();
    if (length > outer.left()) outer.fail(std::string("the ") + sectionName(tag) + " runs past the end");
    // What the outer reader has left tells where it stands: in a body of 100 bytes with 60 left,
    // the payload starts at 40.
    const std::size_t at = body.size() - outer.left();
    const std::string_view payload = body.substr(at, length);
    for (std::uint64_t i = 0; i < length; ++i) (void)outer.u8();
    if (tag < kHeader || tag > kEnd) continue;  // a section a later build added: not needed to play
    if (seen[tag]) throw fail(std::string("the ") + sectionName(tag) + " comes twice");
    seen[tag] = true;
    // A reader of its own keeps a section inside its payload: a false count in it cannot run on
    // into the next section.
    Reader r(payload, at, where, sectionName(tag));
    switch (tag) {
      case kHeader:
        f.gameVersion = r.str();
        f.contentDigest = r.raw<std::uint64_t>();
        f.scene = r.str();
        f.mode = r.str();
        f.level = r.i32("the level number");
        break;
      case kStart:
        f.random.seed = r.varint();
        for (std::uint32_t& s : f.random.s) s = r.raw<std::uint32_t>();
        f.clock = readClock(r);
        f.qualityLevel = r.i32("the quality level");
        f.settings = readPairs(r, "settings");
        f.statics = readPairs(r, "static fields");
        f.keptTemplates.resize(r.count(1, "templates"));
        for (std::string& t : f.keptTemplates) t = r.str();
        f.dataFiles = readPairs(r, "data files");
        break;
      case kFrames:
        f.frames = readFrames(r);
        f.finalActions = readActions(r);
        break;
      case kDigests: {
        f.stepDigests.resize(r.count(2, "step digests"));
        for (std::uint16_t& s : f.stepDigests) s = r.raw<std::uint16_t>();
        f.checkpoints.resize(r.count(8, "checkpoints"));
        for (std::uint64_t& c : f.checkpoints) c = r.raw<std::uint64_t>();
        // ReplayPlayer::stepDone looks up a checkpoint by step number without a check of its own
        // and relies on this one.
        if (f.checkpoints.size() != f.stepDigests.size() / ReplayFile::kCheckpointSteps)
          r.fail(std::to_string(f.checkpoints.size()) + " checkpoints for " + std::to_string(f.stepDigests.size()) +
                 " steps");
        break;
      }
      case kTrack: {
        f.trackFromStep = r.varint();
        f.track.resize(r.count(7, "path samples"));
        std::int64_t last[7] = {0, 0, 0, 0, 0, 0, 0};
        for (TrackSample& s : f.track) {
          // Adds each change to the running sum for its component: changes of 1000 and 5 give 1000
          // and 1005, which is 1 m and 1.005 m.
          for (std::int64_t& v : last) {
            v += r.svarint();
            if (v < INT32_MIN || v > INT32_MAX) r.fail("a path sample is out of range");
          }
          s.position = Vec3(static_cast<float>(last[0]) / 1000, static_cast<float>(last[1]) / 1000,
                            static_cast<float>(last[2]) / 1000);
          s.rotation = Quat(static_cast<float>(last[3]) / 32767, static_cast<float>(last[4]) / 32767,
                            static_cast<float>(last[5]) / 32767, static_cast<float>(last[6]) / 32767);
        }
        break;
      }
      case kEnd:
        f.finalDigest = r.raw<std::uint64_t>();
        f.outcome = r.str();
        f.playSeconds = r.raw<double>();
        break;
    }
    // Leftover bytes mean the layout is not the one read above, so a field added to an existing
    // section needs a new format version.
    if (!r.atEnd()) r.fail(std::to_string(r.left()) + " bytes are left over");
  }
  for (std::uint8_t tag = kHeader; tag <= kEnd; ++tag) {
    if (!seen[tag]) throw fail(std::string("the ") + sectionName(tag) + " is missing");
  }
  return f;
}

// The bytes go to a ".part" file beside the target, which is renamed over it once complete. A
// failure on the way leaves an earlier replay at that path as it was.
void writeReplayFile(const std::filesystem::path& path, const ReplayFile& file) {
  const std::string bytes = encodeReplay(file);
  // A device or a pipe (/dev/null, a shell's pipe) takes the bytes where it is: a
  // file beside it renamed over it would replace the device itself.
  std::error_code ec;
  const std::filesystem::file_status target = std::filesystem::status(path, ec);
  const bool inPlace = std::filesystem::exists(target) && !std::filesystem::is_regular_file(target) &&
                       !std::filesystem::is_directory(target);
  const std::filesystem::path temp = inPlace ? path : std::filesystem::path(path.string() + ".part");
  // The error number is handed in by the caller because remove() may change errno. A target
  // written in place is not removed.
  auto failed = [&](const std::string& what, int err) {
    std::error_code ignored;
    if (!inPlace) std::filesystem::remove(temp, ignored);
    return ReplayError("cannot write the replay '" + path.string() + "': " + what +
                       (err ? ": " + std::error_code(err, std::generic_category()).message() : std::string()));
  };
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) throw failed(inPlace ? std::string("cannot open it") : "cannot create '" + temp.filename().string() + "'", errno);
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
  int err = written == bytes.size() ? 0 : errno;
  if (std::fflush(out) != 0 && !err) err = errno ? errno : EIO;
  // Forces the bytes to the disk before the rename; otherwise a power cut could leave the final
  // name on a file without its contents. Pipes and many devices do not support this, so they are
  // left out.
  if (!err && !inPlace && fsync(fileno(out)) != 0) err = errno;
  // Closes in every case to give the handle back, and keeps the first error when there was one.
  if (std::fclose(out) != 0 && !err) err = errno ? errno : EIO;
  // fwrite counts the bytes it only buffered: a failed flush gets no count.
  if (err || written != bytes.size())
    throw failed(written == bytes.size() ? "writing its " + std::to_string(bytes.size()) + " bytes failed"
                                         : "the disk took " + std::to_string(written) + " of " +
                                               std::to_string(bytes.size()) + " bytes",
                 err ? err : EIO);
  if (inPlace) return;
  std::filesystem::rename(temp, path, ec);
  if (ec) throw failed("cannot rename it into place", ec.value());
}

ReplayFile readReplayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A stream is not bound to set errno, so a zero is reported as a missing file.
    const int err = errno;
    throw ReplayError("cannot read the replay '" + path.string() +
                      "': " + std::error_code(err ? err : ENOENT, std::generic_category()).message());
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ReplayError("cannot read the replay '" + path.string() + "': a read error");
  return decodeReplay(bytes, path.string());
}

// Covers each regular file's relative path and contents, so moving the whole folder changes
// nothing while renaming a file does. A folder that cannot be opened gives the digest of no files,
// not an error.
std::uint64_t contentDigest(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(std::filesystem::relative(it->path(), dir, ec));
  }
  // Directory order differs between file systems and machines; without the sort the same content
  // could give different digests.
  std::sort(files.begin(), files.end());
  Digest d;
  std::string buf;
  for (const std::filesystem::path& rel : files) {
    // The generic form has forward slashes on every platform.
    d.text(rel.generic_string());
    std::ifstream in(dir / rel, std::ios::binary);
    buf.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    d.text(buf);
  }
  return d.value();
}

}  // namespace qm
