#pragma once
// MS-NRBF, the binary object-graph format of the .NET binary formatter, as
// Microsoft's [MS-NRBF] document describes it.
//
// The reader turns a whole stream into a Graph: class objects with their member
// values, single-dimension arrays and strings, keyed by object id. It accepts the
// record forms that class and list graphs use (class records with and without
// member types, metadata reuse, system classes, object arrays in the general and
// the single-object form, member references in both directions, null runs,
// libraries anywhere before their use) and rejects everything else with a
// FormatError that names the byte offset and the record. It never reads past its
// buffer, and what it keeps grows with the records actually present, never with a
// count read from the input.
//
// The Writer emits single records; record.h lays a whole graph out the way the
// formatter does.

#include "platform/core/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::nrbf {

enum class RecordTypeEnum : std::uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
  MethodCall = 21,
  MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

// "ClassWithMembersAndTypes", or "record type 42" for an unknown one.
std::string recordTypeName(std::uint8_t type);
std::string_view binaryTypeName(BinaryType type);
std::string_view primitiveTypeName(PrimitiveType type);

// Input the reader cannot map. what() reads "at byte N: <record>: <problem>".
class FormatError : public DataError {
 public:
  FormatError(std::size_t offset, const std::string& message);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// The type of a member (or of an array's elements) as a class record declares it.
struct MemberType {
  BinaryType binary = BinaryType::Primitive;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
  std::string_view className;                     // SystemClass and Class
  std::int32_t libraryId = 0;                     // Class

  static MemberType primitiveOf(PrimitiveType p) { return {BinaryType::Primitive, p, {}, 0}; }
  static MemberType string() { return {BinaryType::String, PrimitiveType::None, {}, 0}; }
  static MemberType systemClass(std::string_view name) { return {BinaryType::SystemClass, PrimitiveType::None, name, 0}; }
  static MemberType classOf(std::string_view name, std::int32_t library) {
    return {BinaryType::Class, PrimitiveType::None, name, library};
  }
};

// The metadata of a class: shared by every object of the class in one stream.
struct ClassMetadata {
  std::string_view name;
  std::int32_t libraryId = 0;  // 0 for system classes
  bool system = false;
  bool typesInStream = false;  // false: the member types came from KnownClasses
  RecordTypeEnum record = RecordTypeEnum::ClassWithMembersAndTypes;
  std::size_t offset = 0;  // of the record that declared it
  std::vector<std::string_view> memberNames;
  std::vector<MemberType> memberTypes;
};

// Where class records come without member types, the reader asks for them here.
class KnownClasses {
 public:
  virtual ~KnownClasses() = default;
  // Fills `out` with one type per member name; false when the class is unknown or
  // its members are not those named. `library` is empty for system classes.
  virtual bool memberTypes(std::string_view className, std::string_view library,
                           std::span<const std::string_view> memberNames, std::vector<MemberType>& out) const = 0;
};

// One member value or array element.
struct MemberValue {
  enum class Kind : std::uint8_t {
    Null,
    Primitive,  // `bits` holds the value, as read (little-endian, zero-extended)
    Reference,  // `id` names an object of the graph (MemberReference)
    Inline,     // `id` is the index into Graph::objects of a record written in place
  };
  Kind kind = Kind::Null;
  PrimitiveType primitive = PrimitiveType::None;
  std::uint32_t offset = 0;  // of the value (or its record) in the stream
  std::int32_t id = 0;
  std::uint64_t bits = 0;

  bool asBoolean() const { return bits != 0; }
  std::int32_t asInt32() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }
  float asSingle() const;
};

struct Object {
  enum class Kind : std::uint8_t { Class, Array, String };
  Kind kind = Kind::Class;
  RecordTypeEnum record = RecordTypeEnum::ClassWithMembersAndTypes;
  std::int32_t id = 0;
  std::uint32_t offset = 0;  // of its record
  // Class: its metadata and member values [first, first + count) of Graph::values.
  // Array: its non-null elements [first, first + count) of Graph::elements.
  const ClassMetadata* cls = nullptr;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::int32_t length = 0;  // Array
  MemberType elementType;   // Array
  std::string_view text;    // String, valid UTF-8
};

struct ArrayElement {
  std::int32_t index = 0;
  MemberValue value;
};

struct Library {
  std::int32_t id = 0;
  std::string_view name;
  std::uint32_t offset = 0;
};

// A parsed stream. Names and strings point into the input, which must outlive it.
class Graph {
 public:
  std::int32_t rootId = 0;
  std::vector<Object> objects;
  std::vector<MemberValue> values;
  std::vector<ArrayElement> elements;
  std::vector<std::unique_ptr<ClassMetadata>> classes;
  std::vector<Library> libraries;

  // The object with that id (not inline records without one); nullptr when absent.
  const Object* find(std::int32_t id) const;
  const Object& root() const;
  // The object a value stands for: nullptr for null; throws FormatError for a
  // primitive value.
  const Object* target(const MemberValue& v) const;
  // Name of a library, empty when unknown.
  std::string_view libraryName(std::int32_t id) const;
  // The members of a class object and the elements of an array.
  std::span<const MemberValue> members(const Object& o) const { return {values.data() + o.first, o.count}; }
  std::span<const ArrayElement> arrayElements(const Object& o) const { return {elements.data() + o.first, o.count}; }

 private:
  friend class Reader;
  std::vector<std::pair<std::int32_t, std::uint32_t>> byId_;  // sorted (id, object index)
};

// Parses a whole stream (header to end record, nothing after it). Throws FormatError.
Graph parse(std::span<const std::uint8_t> bytes, const KnownClasses& known);

// The offset of the first byte in `text` that is not part of valid UTF-8, or npos.
std::size_t invalidUtf8At(std::string_view text);

// Emits records, little-endian, into a growing buffer.
class Writer {
 public:
  struct Member {
    std::string_view name;
    MemberType type;
  };

  void header(std::int32_t rootId, std::int32_t headerId = -1);
  void library(std::int32_t id, std::string_view name);
  void classWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const Member> members,
                                std::int32_t libraryId);
  void systemClassWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const Member> members);
  void classWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> memberNames,
                        std::int32_t libraryId);
  void systemClassWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> memberNames);
  void classWithId(std::int32_t id, std::int32_t metadataId);
  void string(std::int32_t id, std::string_view text);  // BinaryObjectString
  // A single-dimension BinaryArray; its elements follow as records.
  void binaryArray(std::int32_t id, std::int32_t length, const MemberType& elementType);
  void arraySingleObject(std::int32_t id, std::int32_t length);
  void reference(std::int32_t id);
  void objectNull();
  void nullMultiple256(std::uint8_t count);
  void nullMultiple(std::int32_t count);
  // A run of nulls in an array as the formatter writes it: one ObjectNull, an
  // ObjectNullMultiple256 below 256, an ObjectNullMultiple from 256 on.
  void nulls(std::int32_t count);
  void end();

  // Raw values: member values of primitive type are written without a record.
  void int32(std::int32_t v);
  void single(float v);
  void boolean(bool v);
  void byte(std::uint8_t v) { out_.push_back(v); }
  void lengthPrefixedString(std::string_view s);

  std::size_t size() const { return out_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return out_; }
  std::vector<std::uint8_t> take() { return std::move(out_); }
  void reserve(std::size_t n) { out_.reserve(n); }

 private:
  void memberTypes(std::span<const Member> members);
  void typeInfo(const MemberType& t);
  std::vector<std::uint8_t> out_;
};

}  // namespace qm::nrbf
