/*
 * Turns a .NET binary-format stream of records into an in-memory Graph, and writes such records
 * back out. Reading is one forward pass: run takes records until the end marker, readObject hands
 * each to the class, array or string branch, and inline records recurse through readValue or
 * readArray. Objects, member values and array elements go into flat tables that refer to one
 * another by index. References may point forward, so they are checked only after the pass, in
 * finish, once the id table is sorted. The Writer emits single records with no state about their
 * order, so its caller must put them in a sequence that the reader's rules accept.
 */
#include "platform/save/nrbf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace qm::nrbf {

namespace {

// Inline records inside inline records: far more than any class graph needs, few
// enough that hostile input cannot exhaust the stack.
constexpr int kMostNesting = 32;

// A range test, so it relies on the five class record types having consecutive codes, with
// ClassWithId the lowest and ClassWithMembersAndTypes the highest.
bool isClassRecord(std::uint8_t t) {
  return t >= static_cast<std::uint8_t>(RecordTypeEnum::ClassWithId) &&
         t <= static_cast<std::uint8_t>(RecordTypeEnum::ClassWithMembersAndTypes);
}

// The records that define an object with an id of its own, accepted both between objects and
// inline as a value. ArraySinglePrimitive and ArraySingleString are not among them, so a stream
// holding either is refused.
bool isObjectRecord(std::uint8_t t) {
  return isClassRecord(t) || t == static_cast<std::uint8_t>(RecordTypeEnum::BinaryObjectString) ||
         t == static_cast<std::uint8_t>(RecordTypeEnum::BinaryArray) ||
         t == static_cast<std::uint8_t>(RecordTypeEnum::ArraySingleObject);
}

// Size of a primitive member value, 0 for the ones class graphs never hold.
std::size_t primitiveSize(PrimitiveType p) {
  // The 0 is how typeInfo recognises a member type it must refuse, such as Char, Decimal or
  // String. Whatever gets past it has a fixed size of 1 to 8 bytes, which is what raw can read.
  switch (p) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
  }
}

// The codes run from 1 to 18 with a hole at 4. typeInfo asks this before it casts the byte to the
// enum.
bool isPrimitiveType(std::uint8_t p) { return p >= 1 && p <= 18 && p != 4; }

}  // namespace

// ---- names -----------------------------------------------------------------------------

std::string recordTypeName(std::uint8_t type) {
  // The switch has no default: a byte that is no known record type drops out of it and is reported
  // by number, so 99 gives "record type 99". Error messages can therefore pass in any byte
  // straight from the input.
  switch (static_cast<RecordTypeEnum>(type)) {
    case RecordTypeEnum::SerializedStreamHeader: return "SerializedStreamHeader";
    case RecordTypeEnum::ClassWithId: return "ClassWithId";
    case RecordTypeEnum::SystemClassWithMembers: return "SystemClassWithMembers";
    case RecordTypeEnum::ClassWithMembers: return "ClassWithMembers";
    case RecordTypeEnum::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case RecordTypeEnum::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case RecordTypeEnum::BinaryObjectString: return "BinaryObjectString";
    case RecordTypeEnum::BinaryArray: return "BinaryArray";
    case RecordTypeEnum::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case RecordTypeEnum::MemberReference: return "MemberReference";
    case RecordTypeEnum::ObjectNull: return "ObjectNull";
    case RecordTypeEnum::MessageEnd: return "MessageEnd";
    case RecordTypeEnum::BinaryLibrary: return "BinaryLibrary";
    case RecordTypeEnum::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case RecordTypeEnum::ObjectNullMultiple: return "ObjectNullMultiple";
    case RecordTypeEnum::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case RecordTypeEnum::ArraySingleObject: return "ArraySingleObject";
    case RecordTypeEnum::ArraySingleString: return "ArraySingleString";
    case RecordTypeEnum::MethodCall: return "MethodCall";
    case RecordTypeEnum::MethodReturn: return "MethodReturn";
  }
  return "record type " + std::to_string(type);
}

std::string_view binaryTypeName(BinaryType type) {
  switch (type) {
    case BinaryType::Primitive: return "Primitive";
    case BinaryType::String: return "String";
    case BinaryType::Object: return "Object";
    case BinaryType::SystemClass: return "SystemClass";
    case BinaryType::Class: return "Class";
    case BinaryType::ObjectArray: return "ObjectArray";
    case BinaryType::StringArray: return "StringArray";
    case BinaryType::PrimitiveArray: return "PrimitiveArray";
  }
  return "unknown";
}

std::string_view primitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::None: return "none";
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  return "unknown";
}

// The offset goes into the text for people and is also kept as a number for code that catches the
// error.
FormatError::FormatError(std::size_t offset, const std::string& message)
    : DataError("at byte " + std::to_string(offset) + ": " + message), offset_(offset) {}

// Only the low 32 bits count, taken as a bit pattern and not converted as a number: 0x3F800000
// gives 1.0.
float MemberValue::asSingle() const { return std::bit_cast<float>(static_cast<std::uint32_t>(bits)); }

// Returns the index of the first byte of the first bad sequence, not of the byte inside it that
// broke the rule, or npos when the whole text is valid. Empty text is valid.
std::size_t invalidUtf8At(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (n - i >= 8) {
      // Copied with memcpy because s + i need not be aligned for a 64-bit read.
      std::uint64_t word = 0;
      std::memcpy(&word, s + i, 8);
      // Any set top bit means a non-ASCII byte somewhere in these eight. The mask is the same for
      // each byte, so byte order does not matter; the code below then finds the place one
      // character at a time.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i == n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // The smallest code point that needs a sequence of this length. It exposes overlong forms: C0
    // 80 decodes to 0, which is below 0x80.
    std::uint32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, least = 0x10000;
    } else {
      // Either a continuation byte with no lead before it, or a byte from F8 up, which UTF-8 never
      // uses.
      return i;
    }
    // The sequence is cut off by the end of the text. Checking here keeps the loop below from
    // reading past it.
    if (n - i < len) return i;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
      // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 and then to
      // 0x20AC.
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Refuses overlong forms, values beyond the last Unicode code point, and the surrogate range,
    // which stands for no character of its own.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

// ---- graph -----------------------------------------------------------------------------

const Object* Graph::find(std::int32_t id) const {
  // A binary search, valid only once Reader::finish has sorted byId_ by id. While the stream is
  // still being read the pairs stand in the order the objects were completed.
  auto it = std::lower_bound(byId_.begin(), byId_.end(), id,
                             [](const std::pair<std::int32_t, std::uint32_t>& e, std::int32_t key) {
                               return e.first < key;
                             });
  if (it == byId_.end() || it->first != id) return nullptr;
  return &objects[it->second];
}

const Object& Graph::root() const {
  const Object* r = find(rootId);
  // Offset 1 is where the root id stands, right after the header's record type byte.
  if (!r) throw FormatError(1, "the header names root object " + std::to_string(rootId) + ", which is missing");
  return *r;
}

const Object* Graph::target(const MemberValue& v) const {
  // The meaning of v.id depends on the kind: for Inline it is an index into objects, for Reference
  // it is an object id from the stream that has to be looked up. Mixing the two would silently
  // give a different object.
  switch (v.kind) {
    case MemberValue::Kind::Null: return nullptr;
    case MemberValue::Kind::Inline: return &objects.at(static_cast<std::size_t>(v.id));
    case MemberValue::Kind::Reference: {
      const Object* o = find(v.id);
      if (!o) throw FormatError(v.offset, "MemberReference record: object " + std::to_string(v.id) + " is missing");
      return o;
    }
    case MemberValue::Kind::Primitive: break;
  }
  throw FormatError(v.offset, "a primitive value stands where an object was expected");
}

std::string_view Graph::libraryName(std::int32_t id) const {
  // A linear search. An unknown id gives an empty view, which looks the same as a library with an
  // empty name.
  for (const Library& l : libraries) {
    if (l.id == id) return l.name;
  }
  return {};
}

// ---- reader ----------------------------------------------------------------------------

class Reader {
 public:
  // Both arguments are borrowed: the bytes and the known classes must stay alive while run works.
  Reader(std::span<const std::uint8_t> bytes, const KnownClasses& known) : in_(bytes), known_(known) {}

  // Meant to be called once per Reader, since it moves the graph out at the end and resets neither
  // the position nor the id maps.
  Graph run() {
    if (in_.empty()) fail(0, "the input is empty");
    // Rough sizes for a class graph; what the input holds decides the rest.
    g_.objects.reserve(in_.size() / 64 + 4);
    g_.values.reserve(in_.size() / 8 + 4);
    g_.elements.reserve(in_.size() / 32 + 4);
    record_ = RecordTypeEnum::SerializedStreamHeader;
    // The header's type byte is consumed here and compared as a plain number, so a wrong first
    // byte is reported at offset 0.
    const std::uint8_t first = u8();
    if (first != 0)
      fail(0, "the stream starts with " + recordTypeName(first) + ", not a SerializedStreamHeader record");
    g_.rootId = i32();
    i32();  // header id: not used by class graphs
    const std::int32_t major = i32();
    const std::int32_t minor = i32();
    // The error points at byte 9, where the major version starts: one type byte, then four bytes
    // each for the root id and the header id.
    if (major != 1 || minor != 0)
      fail(1 + 8, "SerializedStreamHeader record: format version " + std::to_string(major) + "." +
                      std::to_string(minor) + ", expected 1.0");

    for (;;) {
      const std::size_t start = pos_;
      if (pos_ == in_.size()) fail(pos_, "the input ends before the MessageEnd record");
      // The type byte is only looked at here; each branch steps over it. start keeps the record's
      // first byte for offsets and messages.
      const std::uint8_t t = in_[pos_];
      if (t == static_cast<std::uint8_t>(RecordTypeEnum::MessageEnd)) {
        ++pos_;
        break;
      }
      if (t == static_cast<std::uint8_t>(RecordTypeEnum::BinaryLibrary)) {
        ++pos_;
        library(start);
        continue;
      }
      // Nulls, references and null runs mean something only as a member or element, so they are
      // refused between objects.
      if (!isObjectRecord(t)) fail(start, "unexpected " + recordTypeName(t) + " record between objects");
      ++pos_;
      readObject(t, start);
    }
    if (pos_ != in_.size())
      fail(pos_, std::to_string(in_.size() - pos_) + " byte(s) of data follow the MessageEnd record");
    // Has to come before the graph leaves: Graph::find does not work until the ids are sorted, and
    // duplicate ids and dangling references come to light only here.
    finish();
    return std::move(g_);
  }

 private:
  [[noreturn]] void fail(std::size_t offset, const std::string& message) { throw FormatError(offset, message); }

  void need(std::size_t n) {
    // Written as a subtraction because pos_ never passes the end, while pos_ + n could wrap around
    // for a huge n.
    if (in_.size() - pos_ < n)
      fail(pos_, "the input ends inside a " + recordTypeName(static_cast<std::uint8_t>(record_)) + " record");
  }
  std::uint8_t u8() {
    need(1);
    return in_[pos_++];
  }
  // A little-endian value of n <= 8 bytes.
  std::uint64_t raw(std::size_t n) {
    need(n);
    // Starting from zero matters: on a little-endian machine the copy fills just the n low bytes,
    // so the bytes 34 12 give 0x1234 with the upper bits clear.
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, in_.data() + pos_, n);
    } else {
      for (std::size_t k = n; k-- > 0;) v = (v << 8) | in_[pos_ + k];
    }
    pos_ += n;
    return v;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(raw(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // Names the record being read at the moment, which is why nested readers set record_ and put it
  // back afterwards.
  std::string where() const { return recordTypeName(static_cast<std::uint8_t>(record_)) + " record"; }

  // A LengthPrefixedString: a 7-bit-per-byte length of at most 5 bytes (at most
  // 2^31 - 1), then that many bytes of UTF-8.
  std::string_view lps(const char* what) {
    const std::size_t start = pos_;
    std::uint32_t length = 0;
    for (int k = 0;; ++k) {
      const std::uint8_t b = u8();
      // Four bytes have given 28 bits by now, so the fifth may add only three. A value above 7
      // would overflow 31 bits or carry a continuation bit, and both are refused.
      if (k == 4) {
        if (b > 0x07) fail(start, where() + ": the length of the " + std::string(what) + " does not fit 31 bits");
        length |= static_cast<std::uint32_t>(b) << 28;
        break;
      }
      // Low groups come first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
      length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);
      if (!(b & 0x80)) break;
    }
    // Must come before the view is made, as length is whatever the input claims, up to 2^31 - 1.
    need(length);
    const std::string_view s(reinterpret_cast<const char*>(in_.data() + pos_), length);
    if (const std::size_t bad = invalidUtf8At(s); bad != std::string_view::npos)
      fail(pos_ + bad, where() + ": the " + std::string(what) + " is not valid UTF-8");
    pos_ += length;
    // A view into the input bytes, not a copy.
    return s;
  }

  // Negative counts are stopped here so that callers can cast the result to an unsigned size.
  std::int32_t count(const char* what) {
    const std::size_t at = pos_;
    const std::int32_t n = i32();
    if (n < 0) fail(at, where() + ": negative " + std::string(what) + " " + std::to_string(n));
    return n;
  }

  void library(std::size_t start) {
    // A library record can turn up in the middle of a class or array. The outer record type is
    // kept and put back so that later errors name the right record.
    const RecordTypeEnum outer = record_;
    record_ = RecordTypeEnum::BinaryLibrary;
    const std::int32_t id = i32();
    const std::string_view name = lps("library name");
    if (id == 0) fail(start, "BinaryLibrary record: library id 0");
    if (libraryById_.count(id)) fail(start, "BinaryLibrary record: library " + std::to_string(id) + " is defined twice");
    // The map holds an index rather than a pointer, because g_.libraries may move its contents as
    // it grows.
    libraryById_.emplace(id, g_.libraries.size());
    g_.libraries.push_back(Library{id, name, static_cast<std::uint32_t>(start)});
    record_ = outer;
  }

  // `at` is the position of the id field, used only for the error. A library has to be defined
  // before the first record that names it.
  std::string_view libraryNamed(std::int32_t id, std::size_t at) {
    auto it = libraryById_.find(id);
    if (it == libraryById_.end())
      fail(at, where() + ": library " + std::to_string(id) + " is not defined by an earlier BinaryLibrary record");
    return g_.libraries[it->second].name;
  }

  // The binary type byte is passed in rather than read, because a class record lists all those
  // bytes first and the extra details after them. This reads only the details, from pos_.
  MemberType typeInfo(std::uint8_t binary, std::size_t at, bool forArray) {
    MemberType t;
    if (binary > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
      fail(at, where() + ": unknown binary type " + std::to_string(binary));
    t.binary = static_cast<BinaryType>(binary);
    switch (t.binary) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: {
        const std::size_t pat = pos_;
        const std::uint8_t p = u8();
        if (!isPrimitiveType(p)) fail(pat, where() + ": unknown primitive type " + std::to_string(p));
        t.primitive = static_cast<PrimitiveType>(p);
        // A Primitive member is stored raw, so its size must be known. A PrimitiveArray needs only
        // a valid code, since its value arrives as a record. With forArray set, Primitive is
        // refused whatever its size.
        if (t.binary == BinaryType::Primitive && (forArray || primitiveSize(t.primitive) == 0))
          fail(pat, where() + ": " + (forArray ? "arrays of primitive type " : "members of primitive type ") +
                        std::string(primitiveTypeName(t.primitive)) + " are not used in these files");
        break;
      }
      case BinaryType::SystemClass: t.className = lps("class name"); break;
      case BinaryType::Class: {
        t.className = lps("class name");
        const std::size_t lat = pos_;
        t.libraryId = i32();
        // Called for its check alone: it fails if the library is not yet defined.
        libraryNamed(t.libraryId, lat);
        break;
      }
      default: break;
    }
    return t;
  }

  // Objects are added when they are complete, so an inline object gets a lower index than the one
  // that contains it. Repeated ids are let in here and caught in finish.
  std::size_t addObject(Object o) {
    if (o.id == 0) fail(o.offset, where() + ": object id 0");
    const std::size_t index = g_.objects.size();
    g_.byId_.emplace_back(o.id, static_cast<std::uint32_t>(index));
    g_.objects.push_back(std::move(o));
    return index;
  }

  // Reads the object record of type `t` whose first byte is at `start`; returns its
  // index in the graph.
  std::size_t readObject(std::uint8_t t, std::size_t start) {
    // An object between records is at depth 1, so 32 levels pass and the 33rd fails. The count is
    // not restored after a failure, since the exception ends the whole read.
    if (++depth_ > kMostNesting) fail(start, "records are nested more than " + std::to_string(kMostNesting) + " deep");
    const RecordTypeEnum outer = record_;
    record_ = static_cast<RecordTypeEnum>(t);
    std::size_t index = 0;
    switch (record_) {
      case RecordTypeEnum::BinaryObjectString: {
        Object o;
        o.kind = Object::Kind::String;
        o.record = record_;
        o.offset = static_cast<std::uint32_t>(start);
        o.id = i32();
        o.text = lps("string");
        index = addObject(std::move(o));
        break;
      }
      case RecordTypeEnum::BinaryArray:
      case RecordTypeEnum::ArraySingleObject: index = readArray(start); break;
      // Callers have already tested the type with isObjectRecord, so what is left here is one of
      // the class records.
      default: index = readClass(start); break;
    }
    record_ = outer;
    --depth_;
    return index;
  }

  std::size_t readClass(std::size_t start) {
    Object o;
    o.kind = Object::Kind::Class;
    o.record = record_;
    o.offset = static_cast<std::uint32_t>(start);
    o.id = i32();
    // This record carries no names or types. It borrows them from an earlier class record, found
    // by that record's object id.
    if (record_ == RecordTypeEnum::ClassWithId) {
      const std::int32_t metadataId = i32();
      auto it = metadataById_.find(metadataId);
      if (it == metadataById_.end())
        fail(start, "ClassWithId record: metadata id " + std::to_string(metadataId) +
                        " names no earlier class record");
      o.cls = it->second;
    } else {
      // Held by pointer so that its address stays put while g_.classes grows: objects and
      // metadataById_ keep raw pointers to it.
      auto meta = std::make_unique<ClassMetadata>();
      meta->record = record_;
      meta->offset = start;
      meta->system = record_ == RecordTypeEnum::SystemClassWithMembers ||
                     record_ == RecordTypeEnum::SystemClassWithMembersAndTypes;
      meta->typesInStream = record_ == RecordTypeEnum::SystemClassWithMembersAndTypes ||
                            record_ == RecordTypeEnum::ClassWithMembersAndTypes;
      meta->name = lps("class name");
      const std::int32_t members = count("member count");
      need(static_cast<std::size_t>(members));  // a name takes at least one byte
      meta->memberNames.reserve(static_cast<std::size_t>(members));
      for (std::int32_t i = 0; i < members; ++i) meta->memberNames.push_back(lps("member name"));
      if (meta->typesInStream) {
        need(static_cast<std::size_t>(members));
        // Type bytes and details are two separate blocks. With three members the bytes stand at
        // typesAt to typesAt + 2, and pos_ moves to typesAt + 3, where typeInfo reads the details
        // in member order.
        const std::size_t typesAt = pos_;
        pos_ += static_cast<std::size_t>(members);
        meta->memberTypes.reserve(static_cast<std::size_t>(members));
        for (std::int32_t i = 0; i < members; ++i)
          meta->memberTypes.push_back(typeInfo(in_[typesAt + static_cast<std::size_t>(i)],
                                               typesAt + static_cast<std::size_t>(i), false));
      }
      std::string_view libName;
      if (!meta->system) {
        const std::size_t lat = pos_;
        meta->libraryId = i32();
        libName = libraryNamed(meta->libraryId, lat);
      }
      if (!meta->typesInStream) {
        // Without types in the stream the values cannot be split up, so the known classes must
        // supply them from the class name, library and member names. The size check protects the
        // lookup of memberTypes by member index further down.
        if (!known_.memberTypes(meta->name, libName, meta->memberNames, meta->memberTypes) ||
            meta->memberTypes.size() != meta->memberNames.size())
          fail(start, where() + " of class " + quotedName(meta->name) +
                          ": the record gives no member types, and no record class of these files has that name and those members");
      }
      if (metadataById_.count(o.id)) fail(start, where() + ": object id " + std::to_string(o.id) + " is used twice");
      // Registered before the member values are read, so an inline object of the same class can
      // already refer to it with a ClassWithId record.
      metadataById_.emplace(o.id, meta.get());
      o.cls = meta.get();
      g_.classes.push_back(std::move(meta));
    }
    const ClassMetadata& cls = *o.cls;
    const std::size_t n = cls.memberNames.size();
    const std::size_t first = g_.values.size();
    o.first = static_cast<std::uint32_t>(first);
    o.count = static_cast<std::uint32_t>(n);
    // Every member value takes at least one byte.
    need(n);
    // Claims one unbroken block for this object before any nested read. If an outer object with
    // three members takes slots 10 to 12, an inline object with two inside it takes 13 and 14.
    g_.values.resize(first + n);
    for (std::size_t i = 0; i < n; ++i) {
      // Read into a local first, because a nested object may resize g_.values and move its
      // storage; the slot is looked up only afterwards.
      const MemberValue v = readValue(cls.memberTypes[i], cls, i);
      g_.values[first + i] = v;
    }
    return addObject(std::move(o));
  }

  MemberValue readPrimitive(PrimitiveType p, const ClassMetadata& cls, std::size_t member) {
    MemberValue v;
    v.kind = MemberValue::Kind::Primitive;
    v.primitive = p;
    v.offset = static_cast<std::uint32_t>(pos_);
    // The bits are zero-extended and not interpreted: an Int32 of -1 is held as 0xFFFFFFFF. The
    // size cannot be 0, since typeInfo refused such types.
    v.bits = raw(primitiveSize(p));
    if (p == PrimitiveType::Boolean && v.bits > 1)
      fail(v.offset, where() + " of class " + quotedName(cls.name) + ": member " + quotedName(cls.memberNames[member]) +
                         " holds the byte " + std::to_string(v.bits) + ", not a Boolean (0 or 1)");
    return v;
  }

  // A member value: raw for primitive members, else a record (possibly after
  // library records).
  MemberValue readValue(const MemberType& type, const ClassMetadata& cls, std::size_t member) {
    // The declared type decides only whether raw bytes or a record follow. It is not compared with
    // the type of the record that arrives.
    if (type.binary == BinaryType::Primitive) return readPrimitive(type.primitive, cls, member);
    for (;;) {
      const std::size_t at = pos_;
      const std::uint8_t t = u8();
      MemberValue v;
      v.offset = static_cast<std::uint32_t>(at);
      switch (static_cast<RecordTypeEnum>(t)) {
        // A library record is not a value, so the loop goes round again for the same member.
        case RecordTypeEnum::BinaryLibrary: library(at); continue;
        case RecordTypeEnum::MemberReference: {
          const RecordTypeEnum outer = record_;
          record_ = RecordTypeEnum::MemberReference;
          v.kind = MemberValue::Kind::Reference;
          v.id = i32();
          record_ = outer;
          return v;
        }
        // A null is just its type byte, with no id or data to read. Null runs are not accepted
        // here, as a member stands for exactly one value.
        case RecordTypeEnum::ObjectNull: return v;
        default: break;
      }
      if (!isObjectRecord(t))
        fail(at, "unexpected " + recordTypeName(t) + " record for member " + quotedName(cls.memberNames[member]) +
                     " of class " + quotedName(cls.name));
      v.kind = MemberValue::Kind::Inline;
      // Stores the object's index in g_.objects, not its stream id, which is what Graph::target
      // expects of an inline value.
      v.id = static_cast<std::int32_t>(readObject(t, at));
      return v;
    }
  }

  std::size_t readArray(std::size_t start) {
    Object o;
    o.kind = Object::Kind::Array;
    o.record = record_;
    o.offset = static_cast<std::uint32_t>(start);
    o.id = i32();
    if (record_ == RecordTypeEnum::BinaryArray) {
      const std::size_t kindAt = pos_;
      const std::uint8_t arrayKind = u8();
      if (arrayKind != 0)
        fail(kindAt, "BinaryArray record: array kind " + std::to_string(arrayKind) +
                         "; only single-dimension arrays are used in these files");
      // The rank is a separate field even for the single-dimension kind, and 1 is the only value
      // that fits it.
      const std::size_t rankAt = pos_;
      const std::int32_t rank = i32();
      if (rank != 1) fail(rankAt, "BinaryArray record: rank " + std::to_string(rank) + " for a single-dimension array");
      o.length = count("array length");
      const std::size_t typeAt = pos_;
      o.elementType = typeInfo(u8(), typeAt, true);
    } else {
      o.length = count("array length");
      // This record has no element type field, so its elements count as plain objects.
      o.elementType.binary = BinaryType::Object;
    }

    // Collected locally because nested arrays add their own elements to g_.elements meanwhile.
    // Appending at the end keeps each array's entries together.
    std::vector<ArrayElement> found;
    const std::int32_t arrayId = o.id;
    std::int32_t i = 0;
    // i counts the elements covered so far, nulls included. Nothing is reserved from o.length, so
    // a huge length costs no memory when a few null runs fill it.
    while (i < o.length) {
      const std::size_t at = pos_;
      const std::uint8_t t = u8();
      const auto type = static_cast<RecordTypeEnum>(t);
      if (type == RecordTypeEnum::BinaryLibrary) {
        library(at);
        continue;
      }
      if (type == RecordTypeEnum::ObjectNull) {
        // Nulls leave no entry, only a gap in the indexes: for null, A, null, B the array has
        // length 4 and a count of 2, with indexes 1 and 3.
        ++i;
        continue;
      }
      if (type == RecordTypeEnum::ObjectNullMultiple256 || type == RecordTypeEnum::ObjectNullMultiple) {
        const RecordTypeEnum outer = record_;
        record_ = type;
        // Both widths go into 64 bits so that one set of checks covers them; the 32-bit count is
        // signed and may arrive negative.
        const std::int64_t run = type == RecordTypeEnum::ObjectNullMultiple256 ? std::int64_t{u8()} : std::int64_t{i32()};
        record_ = outer;
        if (run <= 0) fail(at, recordTypeName(t) + " record: a run of " + std::to_string(run) + " nulls");
        // Compared with what is left, so i + run never has to be formed. In an array of 10 with i
        // at 7, a run of 3 fits and a run of 4 fails.
        if (run > o.length - i)
          fail(at, recordTypeName(t) + " record: a run of " + std::to_string(run) + " nulls from element " +
                       std::to_string(i) + " passes the end of array " + std::to_string(arrayId) + " (" + std::to_string(o.length) +
                       " elements)");
        i += static_cast<std::int32_t>(run);
        continue;
      }
      ArrayElement e;
      e.index = i;
      e.value.offset = static_cast<std::uint32_t>(at);
      if (type == RecordTypeEnum::MemberReference) {
        const RecordTypeEnum outer = record_;
        record_ = type;
        e.value.kind = MemberValue::Kind::Reference;
        e.value.id = i32();
        record_ = outer;
      } else if (isObjectRecord(t)) {
        e.value.kind = MemberValue::Kind::Inline;
        e.value.id = static_cast<std::int32_t>(readObject(t, at));
      } else {
        fail(at, "unexpected " + recordTypeName(t) + " record for element " + std::to_string(i) + " of array " +
                     std::to_string(arrayId));
      }
      found.push_back(e);
      ++i;
    }
    // Taken only now, after any nested arrays have placed their elements.
    o.first = static_cast<std::uint32_t>(g_.elements.size());
    o.count = static_cast<std::uint32_t>(found.size());
    g_.elements.insert(g_.elements.end(), found.begin(), found.end());
    return addObject(std::move(o));
  }

  void checkReference(const MemberValue& v) {
    if (v.kind != MemberValue::Kind::Reference) return;
    // Uses the binary search of Graph::find, so it may run only after the sort in finish.
    if (!g_.find(v.id))
      fail(v.offset, "MemberReference record: object " + std::to_string(v.id) + " is not in the stream");
  }

  void finish() {
    auto& ids = g_.byId_;
    // Pairs sort by id and then by index, which puts equal ids next to each other for the loop
    // below.
    std::sort(ids.begin(), ids.end());
    for (std::size_t k = 1; k < ids.size(); ++k) {
      if (ids[k].first == ids[k - 1].first) {
        const Object& a = g_.objects[ids[k - 1].second];
        const Object& b = g_.objects[ids[k].second];
        // Index order is not stream order, so offsets decide which record came second. If an
        // object at byte 20 holds an inline one at byte 60 with the same id, the inline one has
        // the lower index, yet the error belongs at byte 60.
        const Object& later = a.offset > b.offset ? a : b;
        const Object& earlier = a.offset > b.offset ? b : a;
        fail(later.offset, recordTypeName(static_cast<std::uint8_t>(later.record)) + " record: object id " +
                               std::to_string(later.id) + " is already used by the record at byte " +
                               std::to_string(earlier.offset));
      }
    }
    for (const MemberValue& v : g_.values) checkReference(v);
    for (const ArrayElement& e : g_.elements) checkReference(e.value);
    // Called for its exception: it throws when the root id from the header names no object.
    g_.root();
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  const KnownClasses& known_;
  Graph g_;
  // The record being read, used for error texts and for telling apart the record types that share
  // readClass or readArray.
  RecordTypeEnum record_ = RecordTypeEnum::SerializedStreamHeader;
  int depth_ = 0;
  // Class records by object id, for ClassWithId. The pointers are not owned here; g_.classes owns
  // what they point to.
  std::unordered_map<std::int32_t, const ClassMetadata*> metadataById_;
  std::unordered_map<std::int32_t, std::size_t> libraryById_;
};

// Makes a fresh Reader for each call, so no state carries over. A malformed stream leaves by way
// of FormatError and gives no partial graph.
Graph parse(std::span<const std::uint8_t> bytes, const KnownClasses& known) { return Reader(bytes, known).run(); }

// ---- writer ----------------------------------------------------------------------------

void Writer::int32(std::int32_t v) {
  // Shifting the unsigned form fixes the byte order whatever the machine, low byte first: 258
  // becomes 02 01 00 00.
  const auto u = static_cast<std::uint32_t>(v);
  out_.push_back(static_cast<std::uint8_t>(u));
  out_.push_back(static_cast<std::uint8_t>(u >> 8));
  out_.push_back(static_cast<std::uint8_t>(u >> 16));
  out_.push_back(static_cast<std::uint8_t>(u >> 24));
}

// Writes the float's bit pattern, not its rounded value; MemberValue::asSingle turns it back.
void Writer::single(float v) { int32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }

void Writer::boolean(bool v) { out_.push_back(v ? 1 : 0); }

void Writer::lengthPrefixedString(std::string_view s) {
  // The same 31-bit limit that the reader sets, so the length never takes more than five bytes.
  if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw DataError("a string of " + std::to_string(s.size()) + " bytes is too long for the format");
  auto n = static_cast<std::uint32_t>(s.size());
  // The test comes last so that an empty string still writes its one length byte, 0. A length of
  // 300 gives AC 02: the low seven bits with the continue bit set, then 2.
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    out_.push_back(b);
  } while (n);
  out_.insert(out_.end(), s.begin(), s.end());
}

void Writer::header(std::int32_t rootId, std::int32_t headerId) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::SerializedStreamHeader));
  int32(rootId);
  int32(headerId);
  // Major version 1 and minor version 0, the only pair Reader::run accepts.
  int32(1);
  int32(0);
}

// Has to be written before the first class record or type detail that names this id, and only once
// per id, or the reader refuses the stream.
void Writer::library(std::int32_t id, std::string_view name) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::BinaryLibrary));
  int32(id);
  lengthPrefixedString(name);
}

// The counterpart of Reader::typeInfo. The binary type byte itself is left to the caller, because
// in class records it stands apart from these details.
void Writer::typeInfo(const MemberType& t) {
  switch (t.binary) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: byte(static_cast<std::uint8_t>(t.primitive)); break;
    case BinaryType::SystemClass: lengthPrefixedString(t.className); break;
    case BinaryType::Class:
      lengthPrefixedString(t.className);
      int32(t.libraryId);
      break;
    default: break;
  }
}

// Two passes, since the format wants all the type bytes first and then all the details; writing
// each member's pair together would not be readable.
void Writer::memberTypes(std::span<const Member> members) {
  for (const Member& m : members) byte(static_cast<std::uint8_t>(m.type.binary));
  for (const Member& m : members) typeInfo(m.type);
}

// Writes the description only. The caller must follow it with one value per member, in the order
// of members: raw bytes for primitives, a record for the rest.
void Writer::classWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const Member> members,
                                      std::int32_t libraryId) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::ClassWithMembersAndTypes));
  int32(id);
  lengthPrefixedString(name);
  int32(static_cast<std::int32_t>(members.size()));
  for (const Member& m : members) lengthPrefixedString(m.name);
  memberTypes(members);
  // The library id comes after the types, where readClass looks for it.
  int32(libraryId);
}

// System classes have no library id, so the member values start right after the types.
void Writer::systemClassWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const Member> members) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::SystemClassWithMembersAndTypes));
  int32(id);
  lengthPrefixedString(name);
  int32(static_cast<std::int32_t>(members.size()));
  for (const Member& m : members) lengthPrefixedString(m.name);
  memberTypes(members);
}

// Leaves the member types out, so the stream can be read back only if the KnownClasses given to
// parse recognise this name, library and member list.
void Writer::classWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> memberNames,
                              std::int32_t libraryId) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::ClassWithMembers));
  int32(id);
  lengthPrefixedString(name);
  int32(static_cast<std::int32_t>(memberNames.size()));
  for (std::string_view m : memberNames) lengthPrefixedString(m);
  int32(libraryId);
}

void Writer::systemClassWithMembers(std::int32_t id, std::string_view name,
                                    std::span<const std::string_view> memberNames) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::SystemClassWithMembers));
  int32(id);
  lengthPrefixedString(name);
  int32(static_cast<std::int32_t>(memberNames.size()));
  for (std::string_view m : memberNames) lengthPrefixedString(m);
}

// metadataId is the object id of an earlier full class record. The values that follow must match
// that record's members in number, order and type.
void Writer::classWithId(std::int32_t id, std::int32_t metadataId) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::ClassWithId));
  int32(id);
  int32(metadataId);
}

// The text goes out byte for byte, and parse insists on valid UTF-8, so the caller has to supply
// that.
void Writer::string(std::int32_t id, std::string_view text) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::BinaryObjectString));
  int32(id);
  lengthPrefixedString(text);
}

// length counts null elements too. The caller then writes records that cover exactly that many
// elements, where a null run counts for as many as it stands for.
void Writer::binaryArray(std::int32_t id, std::int32_t length, const MemberType& elementType) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::BinaryArray));
  int32(id);
  byte(0);  // single-dimension
  int32(1);
  int32(length);
  byte(static_cast<std::uint8_t>(elementType.binary));
  typeInfo(elementType);
}

void Writer::arraySingleObject(std::int32_t id, std::int32_t length) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::ArraySingleObject));
  int32(id);
  int32(length);
}

// The id may belong to an object written later, as long as it is in the stream by the end.
void Writer::reference(std::int32_t id) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::MemberReference));
  int32(id);
}

void Writer::objectNull() { byte(static_cast<std::uint8_t>(RecordTypeEnum::ObjectNull)); }

// The count must be at least 1, because the reader refuses an empty run.
void Writer::nullMultiple256(std::uint8_t count) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::ObjectNullMultiple256));
  byte(count);
}

void Writer::nullMultiple(std::int32_t count) {
  byte(static_cast<std::uint8_t>(RecordTypeEnum::ObjectNullMultiple));
  int32(count);
}

// Picks the shortest record for the run: 1 null takes one byte, 2 to 255 take two, and 256 or more
// take five. Zero or less writes nothing, so a caller may pass an empty gap.
void Writer::nulls(std::int32_t count) {
  if (count <= 0) return;
  if (count == 1) {
    objectNull();
  } else if (count < 256) {
    nullMultiple256(static_cast<std::uint8_t>(count));
  } else {
    nullMultiple(count);
  }
}

// Must be the last thing written: the reader treats a missing end marker, or any byte after it, as
// an error.
void Writer::end() { byte(static_cast<std::uint8_t>(RecordTypeEnum::MessageEnd)); }

}  // namespace qm::nrbf
