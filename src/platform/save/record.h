#pragma once
// Record classes saved as MS-NRBF object graphs (nrbf.h): each class is described
// once (its name, its library and its fields in file order), and that description
// reads a stream into records, writes records the way the runtime's binary
// formatter does, and answers the type questions of class records that come
// without member types.
//
//   const RecordType<Crate>& Crate::recordType() {
//     static const auto type = RecordType<Crate>("Crate", kLibrary)
//         .field("Id", &Crate::Id)
//         .field("Label", &Crate::Label);
//     return type;
//   }
//   std::vector<std::uint8_t> bytes = nrbf::encode(Crate::recordType(), crate);
//   Crate back = nrbf::decode(bytes, Crate::recordType());

#include "platform/save/nrbf.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::nrbf {

// A string member of a record: null is a value of its own in these files.
using NullableString = std::optional<std::string>;

// The runtime's generic list as a file holds it: its entries, the length of its
// backing array (the capacity) and its change counter. Entries are shared objects
// (copies of a list share them, as references do), so an entry that a file lists
// twice stays one object and is written back once. An entry may be null where the
// list's field allows it (NullEntries::Kept); iterating skips null entries.
class RecordListBase {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::int32_t capacity() const { return capacity_; }
  std::int32_t version() const { return version_; }

  // Empties the list as the runtime's list does: the capacity stays, the counter
  // counts the change.
  void clear();
  // A new empty list: capacity 0, counter 0.
  void reset();
  // The state read from a file. Throws DataError when the entries do not fit the
  // capacity, or when an entry is null and `nullEntries` is false.
  void assign(std::vector<std::shared_ptr<void>> entries, std::int32_t capacity, std::int32_t version,
              bool nullEntries = false);
  // Appends as the runtime's list does: a full list grows to 4, then to twice its
  // capacity, and the counter counts each append. The entry must be of the
  // list's element type, or null.
  void append(std::shared_ptr<void> entry);

  bool isNull(std::size_t i) const { return !entries_.at(i); }
  // Null for a null entry.
  const void* entryAddress(std::size_t i) const { return entries_[i].get(); }
  const std::shared_ptr<void>& sharedEntry(std::size_t i) const { return entries_.at(i); }

 protected:
  std::vector<std::shared_ptr<void>> entries_;
  std::int32_t capacity_ = 0;
  std::int32_t version_ = 0;
};

template <class T>
class RecordList : public RecordListBase {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;
    using Base = std::vector<std::shared_ptr<void>>::const_iterator;
    Iterator() = default;
    Iterator(Base it, Base end) : it_(it), end_(end) { skipNulls(); }
    T& operator*() const { return *static_cast<T*>(it_->get()); }
    T* operator->() const { return static_cast<T*>(it_->get()); }
    Iterator& operator++() {
      ++it_;
      skipNulls();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& o) const { return it_ == o.it_; }

   private:
    void skipNulls() {
      while (it_ != end_ && !*it_) ++it_;
    }
    Base it_;
    Base end_;
  };

  // Throws std::out_of_range for a null entry, as for one past the end.
  T& operator[](std::size_t i) const {
    T* e = static_cast<T*>(entries_.at(i).get());
    if (!e) throw std::out_of_range("entry " + std::to_string(i) + " of the list is null");
    return *e;
  }
  std::shared_ptr<T> entry(std::size_t i) const { return std::static_pointer_cast<T>(entries_.at(i)); }
  void add(T value) { append(std::make_shared<T>(std::move(value))); }
  void add(std::shared_ptr<T> entry) {
    if (!entry) throw std::invalid_argument("a record list takes no null entries");
    append(std::move(entry));
  }
  Iterator begin() const { return Iterator(entries_.begin(), entries_.end()); }
  Iterator end() const { return Iterator(entries_.end(), entries_.end()); }

  // Same entries by value (null where the other is null), same capacity and change
  // counter.
  bool operator==(const RecordList& o) const {
    if (size() != o.size() || capacity_ != o.capacity_ || version_ != o.version_) return false;
    for (std::size_t i = 0; i < size(); ++i) {
      const T* a = static_cast<const T*>(entries_[i].get());
      const T* b = static_cast<const T*>(o.entries_[i].get());
      if (!a || !b ? a != b : !(*a == *b)) return false;
    }
    return true;
  }
};

enum class FieldKind : std::uint8_t { Int32, Single, Boolean, String, List };

// Whether a list field takes null entries inside its size (the runtime's list
// holds them, and its formatter writes them as null records) or refuses such a
// file as damaged.
enum class NullEntries : std::uint8_t { Refused, Kept };

class RecordClass;

struct Field {
  std::string name;
  FieldKind kind = FieldKind::Int32;
  std::size_t offset = 0;                // of the member inside the record
  const RecordClass* element = nullptr;  // List
  NullEntries nullEntries = NullEntries::Refused;  // List

  void* in(void* record) const { return static_cast<char*>(record) + offset; }
  const void* in(const void* record) const { return static_cast<const char*>(record) + offset; }
  template <class F>
  F& of(void* record) const {
    return *static_cast<F*>(in(record));
  }
  template <class F>
  const F& of(const void* record) const {
    return *static_cast<const F*>(in(record));
  }
};

// A record class: name, library and fields in file order. Instances live for the
// whole process (static), since the classes of a graph refer to each other.
class RecordClass {
 public:
  RecordClass(const RecordClass&) = delete;
  RecordClass& operator=(const RecordClass&) = delete;
  RecordClass(RecordClass&&) = default;
  virtual ~RecordClass() = default;

  const std::string& name() const { return name_; }
  const std::string& library() const { return library_; }
  const std::vector<Field>& fields() const { return fields_; }
  const Field* field(std::string_view name) const;
  // A new record with the constructor's values.
  std::shared_ptr<void> make() const { return make_(); }
  // Moves the record `from` into the record `to` (both of this class).
  void moveInto(void* to, void* from) const { move_(to, from); }
  // The runtime's list of this class: "System.Collections.Generic.List`1[[Name, Library]]".
  const std::string& listClassName() const { return listClassName_; }
  // Member types for the classes this one reaches, for streams without them.
  const KnownClasses& known() const;

 protected:
  RecordClass(std::string name, std::string library, std::shared_ptr<void> (*make)(), void (*move)(void*, void*));
  void addField(Field f);

 private:
  std::string name_;
  std::string library_;
  std::string listClassName_;
  std::shared_ptr<void> (*make_)();
  void (*move_)(void*, void*);
  std::vector<Field> fields_;
  mutable std::unique_ptr<KnownClasses> known_;
};

template <class T>
class RecordType final : public RecordClass {
 public:
  RecordType(std::string name, std::string library)
      : RecordClass(
            std::move(name), std::move(library), [] { return std::shared_ptr<void>(std::make_shared<T>()); },
            [](void* to, void* from) { *static_cast<T*>(to) = std::move(*static_cast<T*>(from)); }) {}

  RecordType&& field(std::string name, std::int32_t T::*m) && { return add(std::move(name), FieldKind::Int32, m); }
  RecordType&& field(std::string name, float T::*m) && { return add(std::move(name), FieldKind::Single, m); }
  RecordType&& field(std::string name, bool T::*m) && { return add(std::move(name), FieldKind::Boolean, m); }
  RecordType&& field(std::string name, NullableString T::*m) && { return add(std::move(name), FieldKind::String, m); }
  template <class E>
  RecordType&& field(std::string name, RecordList<E> T::*m, const RecordType<E>& element,
                     NullEntries nullEntries = NullEntries::Refused) && {
    return add(std::move(name), FieldKind::List, m, &element, nullEntries);
  }

 private:
  template <class F>
  RecordType&& add(std::string name, FieldKind kind, F T::*m, const RecordClass* element = nullptr,
                   NullEntries nullEntries = NullEntries::Refused) {
    static const T probe{};
    Field f;
    f.name = std::move(name);
    f.kind = kind;
    f.offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*m)) -
                                        reinterpret_cast<const char*>(&probe));
    f.element = element;
    f.nullEntries = nullEntries;
    addField(std::move(f));
    return std::move(*this);
  }
};

// Member types for several root classes at once (a reader that takes either of two
// kinds of file).
class Schema final : public KnownClasses {
 public:
  explicit Schema(std::vector<const RecordClass*> roots);
  bool memberTypes(std::string_view className, std::string_view library, std::span<const std::string_view> memberNames,
                   std::vector<MemberType>& out) const override;

 private:
  std::vector<const RecordClass*> classes_;
  std::vector<std::string> arrayNames_;  // "Name[]", parallel to classes_
};

// The class name of the graph's root object; empty when the root is no class object.
std::string_view rootClassName(const Graph& graph);

// Maps a parsed graph onto a record of class `cls` (the root of the graph).
// Throws FormatError naming the byte offset and the record.
void bind(const Graph& graph, const RecordClass& cls, void* record);

// Writes a record and everything it reaches as one stream, the way the runtime's
// binary formatter does: member types always given, objects numbered breadth
// first, metadata reused from the second object of a class on, each list's array
// as long as its capacity with the free slots as null runs. Throws DataError for a
// string that is not valid UTF-8.
std::vector<std::uint8_t> encode(const RecordClass& cls, const void* record);

template <class T>
T decode(std::span<const std::uint8_t> bytes, const RecordType<T>& type) {
  const Graph graph = parse(bytes, type.known());
  T out;
  bind(graph, type, &out);
  return out;
}

template <class T>
std::vector<std::uint8_t> encode(const RecordType<T>& type, const T& record) {
  return encode(static_cast<const RecordClass&>(type), static_cast<const void*>(&record));
}

}  // namespace qm::nrbf
