/*
 * Converts between .NET object graphs and in-memory records that RecordClass field tables describe
 * at run time. When reading, a class's Schema answers the parser's questions about omitted member
 * types; bind then walks the finished Graph from its root, checks metadata against the field table
 * and fills the record and its lists. When writing, encode works through a queue of records, lists
 * and item arrays and emits them through one Writer. Both directions take member types from
 * expectedType, so the two agree on declarations. Lists carry a capacity and a version beside
 * their entries, so both values survive reading and writing.
 */
#include "platform/save/record.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace qm::nrbf {

namespace {

constexpr std::string_view kItems = "_items";
constexpr std::string_view kSize = "_size";
constexpr std::string_view kVersion = "_version";
// The order matters: Binder::list reads the values by these positions, 0 for the array, 1 for the
// size and 2 for the version, and Schema::memberTypes returns its types in the same order.
constexpr std::string_view kListMembers[] = {kItems, kSize, kVersion};

std::string describe(const Object& o) {
  std::string s = recordTypeName(static_cast<std::uint8_t>(o.record)) + " record";
  if (o.kind == Object::Kind::Class && o.cls) s += " of class " + quotedName(o.cls->name);
  return s;
}

std::string_view kindWord(const Object& o) {
  switch (o.kind) {
    case Object::Kind::Class: return "a class object";
    case Object::Kind::Array: return "an array";
    case Object::Kind::String: return "a string";
  }
  return "an object";
}

// The className of a List result is a view of the element class's own string, so that RecordClass
// must outlive the returned type.
MemberType expectedType(const Field& f) {
  switch (f.kind) {
    case FieldKind::Int32: return MemberType::primitiveOf(PrimitiveType::Int32);
    case FieldKind::Single: return MemberType::primitiveOf(PrimitiveType::Single);
    case FieldKind::Boolean: return MemberType::primitiveOf(PrimitiveType::Boolean);
    case FieldKind::String: return MemberType::string();
    case FieldKind::List: return MemberType::systemClass(f.element->listClassName());
  }
  // Reached only with a kind outside the enum; the result is then a Primitive of type None.
  return {};
}

std::string typeText(const MemberType& t) {
  switch (t.binary) {
    case BinaryType::Primitive: return std::string(primitiveTypeName(t.primitive));
    case BinaryType::SystemClass:
    case BinaryType::Class: return std::string(binaryTypeName(t.binary)) + " " + quotedName(t.className);
    default: return std::string(binaryTypeName(t.binary));
  }
}

// Depth-first walk over list fields. The class is added before its fields are visited, so a class
// that holds a list of itself, directly or through others, ends the recursion at the search above
// the push.
void collect(const RecordClass* c, std::vector<const RecordClass*>& out) {
  if (std::find(out.begin(), out.end(), c) != out.end()) return;
  out.push_back(c);
  for (const Field& f : c->fields()) {
    if (f.kind == FieldKind::List) collect(f.element, out);
  }
}

}  // namespace

// ---- lists ------------------------------------------------------------------------------

void RecordListBase::clear() {
  entries_.clear();
  // Adding as unsigned makes the counter wrap from 2147483647 to -2147483648 instead of
  // overflowing a signed integer. The capacity stays as it was, unlike in reset, so a cleared list
  // is still written with its old array length.
  version_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(version_) + 1);
}

void RecordListBase::reset() {
  entries_.clear();
  capacity_ = 0;
  version_ = 0;
}

// Both checks run before any member changes, so a throw leaves the list as it was. The capacity
// may exceed the number of entries; the difference is the free slots that writeItems later emits
// as nulls.
void RecordListBase::assign(std::vector<std::shared_ptr<void>> entries, std::int32_t capacity, std::int32_t version,
                            bool nullEntries) {
  if (capacity < 0 || entries.size() > static_cast<std::size_t>(capacity))
    throw DataError(std::to_string(entries.size()) + " entries do not fit a capacity of " + std::to_string(capacity));
  for (std::size_t i = 0; i < entries.size() && !nullEntries; ++i) {
    if (!entries[i]) throw DataError("entry " + std::to_string(i) + " is null");
  }
  entries_ = std::move(entries);
  capacity_ = capacity;
  version_ = version;
}

void RecordListBase::append(std::shared_ptr<void> entry) {
  // Grows only when full: an empty list goes to 4, then 8, 16 and so on. The doubling is done in
  // 64 bits because 1073741824 * 2 no longer fits an int32; it is cut to kMost, 2146435071. The
  // capacity is written to the stream as the array length, so changing this growth changes the
  // output.
  if (entries_.size() == static_cast<std::size_t>(capacity_)) {
    // The runtime caps a list's array a little below 2^31 elements.
    constexpr std::int32_t kMost = 0x7FEFFFFF;
    if (capacity_ >= kMost) throw DataError("the list is full");
    capacity_ = capacity_ == 0 ? 4 : static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{capacity_} * 2, kMost));
  }
  entries_.push_back(std::move(entry));
  version_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(version_) + 1);
}

// ---- classes ----------------------------------------------------------------------------

RecordClass::RecordClass(std::string name, std::string library, std::shared_ptr<void> (*make)(),
                         void (*move)(void*, void*))
    : name_(std::move(name)),
      library_(std::move(library)),
      listClassName_("System.Collections.Generic.List`1[[" + name_ + ", " + library_ + "]]"),
      make_(make),
      move_(move) {}

void RecordClass::addField(Field f) { fields_.push_back(std::move(f)); }

const Field* RecordClass::field(std::string_view name) const {
  for (const Field& f : fields_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Builds the Schema on the first call and returns the same one afterwards. The set of reachable
// classes is fixed at that moment, so list fields have to be added earlier. The mutex is shared by
// the known() calls of all classes and is not recursive; the Schema constructor must not call
// known().
const KnownClasses& RecordClass::known() const {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (!known_) known_ = std::make_unique<Schema>(std::vector<const RecordClass*>{this});
  return *known_;
}

Schema::Schema(std::vector<const RecordClass*> roots) {
  for (const RecordClass* r : roots) collect(r, classes_);
  // Kept parallel to classes_ by index. memberTypes hands out views of these strings, so the
  // Schema must outlive any metadata filled from it.
  for (const RecordClass* c : classes_) arrayNames_.push_back(c->name() + "[]");
}

bool Schema::memberTypes(std::string_view className, std::string_view library,
                         std::span<const std::string_view> memberNames, std::vector<MemberType>& out) const {
  // After a false return, out may hold the types of the members that matched before the mismatch;
  // callers must not use it.
  out.clear();
  for (std::size_t k = 0; k < classes_.size(); ++k) {
    const RecordClass& c = *classes_[k];
    // An empty library marks a system class, and the only system classes known here are the lists
    // of the collected classes.
    if (library.empty()) {
      if (className != c.listClassName()) continue;
      if (!std::equal(memberNames.begin(), memberNames.end(), std::begin(kListMembers), std::end(kListMembers)))
        return false;
      // Library id 0, because this lookup is given a library name but no id from the stream.
      out.push_back(MemberType::classOf(arrayNames_[k], 0));
      out.push_back(MemberType::primitiveOf(PrimitiveType::Int32));
      out.push_back(MemberType::primitiveOf(PrimitiveType::Int32));
      return true;
    }
    if (className != c.name() || library != c.library()) continue;
    if (memberNames.size() != c.fields().size()) return false;
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
      if (memberNames[i] != c.fields()[i].name) return false;
      out.push_back(expectedType(c.fields()[i]));
    }
    return true;
  }
  return false;
}

// Gives an empty view when the root is an array or a string. Otherwise the view points into the
// parsed input and lives as long as that does.
std::string_view rootClassName(const Graph& graph) {
  const Object& root = graph.root();
  return root.kind == Object::Kind::Class ? root.cls->name : std::string_view();
}

// ---- reading ----------------------------------------------------------------------------

namespace {

class Binder {
 public:
  // made_ gets its full size here and is not resized later; list() holds a reference to one of its
  // slots across recursive calls.
  explicit Binder(const Graph& g) : g_(g), made_(g.objects.size()) {}

  // checkClass has to come first: it proves that the member names match the fields position by
  // position, which is what allows values[i] to be paired with fields[i]. Fields are filled in
  // order, so when a later one throws, the earlier ones already hold new values.
  void record(const Object& o, const RecordClass& cls, void* target) {
    checkClass(o, cls);
    const std::span<const MemberValue> values = g_.members(o);
    const auto& fields = cls.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) member(o, fields[i], values[i], target);
  }

 private:
  [[noreturn]] static void fail(std::size_t offset, const std::string& message) { throw FormatError(offset, message); }

  // Whether a class object is a `cls` record: the class, its library and its
  // members by name, order and (when the stream gives them) type.
  void checkClass(const Object& o, const RecordClass& cls) {
    if (o.kind != Object::Kind::Class)
      fail(o.offset, recordTypeName(static_cast<std::uint8_t>(o.record)) + " record: " + std::string(kindWord(o)) +
                         " where a " + cls.name() + " object was expected");
    const ClassMetadata& meta = *o.cls;
    // Objects of one class share their metadata, so a pair that passed once is not compared again.
    // The kind test above stays outside this shortcut because o.cls is meaningful for class
    // objects only.
    for (const auto& [m, c] : checked_) {
      if (m == &meta && c == &cls) return;
    }
    if (meta.system || meta.name != cls.name())
      fail(o.offset, describe(o) + ": a " + cls.name() + " object was expected");
    // Libraries are compared by name, since their ids are numbers local to one stream.
    if (g_.libraryName(meta.libraryId) != cls.library())
      fail(o.offset, describe(o) + ": library " + quotedName(g_.libraryName(meta.libraryId)) + ", expected " +
                         quotedName(cls.library()));
    const auto& fields = cls.fields();
    if (meta.memberNames.size() != fields.size())
      fail(meta.offset, describe(o) + ": " + std::to_string(meta.memberNames.size()) + " members, expected " +
                            std::to_string(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (meta.memberNames[i] != fields[i].name)
        fail(meta.offset, describe(o) + ": member " + std::to_string(i + 1) + " is " + quotedName(meta.memberNames[i]) +
                              ", expected " + quotedName(fields[i].name));
      // Without types in the stream, the member types came from KnownClasses and there is no
      // declaration to verify.
      if (meta.typesInStream) {
        const MemberType& t = meta.memberTypes[i];
        const MemberType want = expectedType(fields[i]);
        bool same = t.binary == want.binary;
        // expectedType yields only Primitive, String and SystemClass; of these, String has no
        // further detail to compare.
        if (same && t.binary == BinaryType::Primitive) same = t.primitive == want.primitive;
        if (same && t.binary == BinaryType::SystemClass) same = t.className == want.className;
        if (!same)
          fail(meta.offset, describe(o) + ": member " + quotedName(fields[i].name) + " is declared " + typeText(t) +
                                ", expected " + typeText(want));
      }
    }
    checked_.emplace_back(&meta, &cls);
  }

  void member(const Object& o, const Field& f, const MemberValue& v, void* target) {
    switch (f.kind) {
      // The primitive cases read the bits without testing the value's kind, relying on checkClass
      // having matched the member's type.
      case FieldKind::Int32: f.of<std::int32_t>(target) = v.asInt32(); return;
      case FieldKind::Single: f.of<float>(target) = v.asSingle(); return;
      case FieldKind::Boolean: f.of<bool>(target) = v.asBoolean(); return;
      case FieldKind::String: {
        const Object* s = g_.target(v);
        // A null string becomes an empty optional, which differs from a present string of length
        // zero; the encoder writes the two differently as well.
        if (!s) {
          f.of<NullableString>(target).reset();
          return;
        }
        // The declared type says String, but a reference can name any object of the graph, so the
        // target itself is checked.
        if (s->kind != Object::Kind::String)
          fail(v.offset, describe(o) + ": member " + quotedName(f.name) + " refers to " + std::string(kindWord(*s)) +
                             " (" + describe(*s) + " at byte " + std::to_string(s->offset) + "), expected a string");
        // Copies the text, so the record does not depend on the input buffer.
        f.of<NullableString>(target) = std::string(s->text);
        return;
      }
      case FieldKind::List: list(o, f, v, target); return;
    }
  }

  // A member that holds the runtime's list of `f.element`.
  void list(const Object& owner, const Field& f, const MemberValue& v, void* target) {
    const RecordClass& element = *f.element;
    const Object* lo = g_.target(v);
    if (!lo) fail(v.offset, describe(owner) + ": member " + quotedName(f.name) + " is null, expected a list");
    auto what = [&f] { return "list " + quotedName(f.name); };  // for messages only
    if (lo->kind != Object::Kind::Class)
      fail(lo->offset, describe(*lo) + ": " + std::string(kindWord(*lo)) + " where " + what() + " was expected");
    const ClassMetadata& meta = *lo->cls;
    if (!meta.system || meta.name != element.listClassName())
      fail(lo->offset, describe(*lo) + ": " + what() + " must be a system class " + quotedName(element.listClassName()));
    if (!std::equal(meta.memberNames.begin(), meta.memberNames.end(), std::begin(kListMembers), std::end(kListMembers)))
      fail(meta.offset, describe(*lo) + ": the members of " + what() + " are not _items, _size and _version");
    if (meta.typesInStream) {
      const MemberType& items = meta.memberTypes[0];
      const std::string_view n = items.className;
      // The length, prefix and suffix tests together mean "element name followed by []" without
      // building a string. An object array is accepted too, because its elements are checked one
      // by one below.
      const bool itemsOk = (items.binary == BinaryType::Class && n.size() == element.name().size() + 2 &&
                            n.starts_with(element.name()) && n.ends_with("[]")) ||
                           items.binary == BinaryType::ObjectArray;
      if (!itemsOk)
        fail(meta.offset, describe(*lo) + ": _items of " + what() + " is declared " + typeText(items) +
                              ", expected an array of " + element.name());
      for (std::size_t k = 1; k < 3; ++k) {
        const MemberType& t = meta.memberTypes[k];
        if (t.binary != BinaryType::Primitive || t.primitive != PrimitiveType::Int32)
          fail(meta.offset, describe(*lo) + ": " + std::string(kListMembers[k]) + " of " + what() + " is declared " +
                                typeText(t) + ", expected Int32");
      }
    }
    const std::span<const MemberValue> lv = g_.members(*lo);
    const Object* items = g_.target(lv[0]);
    if (!items) fail(lv[0].offset, describe(*lo) + ": _items of " + what() + " is null");
    if (items->kind != Object::Kind::Array)
      fail(items->offset, describe(*items) + ": _items of " + what() + " is " + std::string(kindWord(*items)) +
                              ", expected an array");
    const MemberType& et = items->elementType;
    // An array declared with plain Object elements says nothing about their class; checkClass on
    // each bound element covers that case.
    const bool typed = et.binary == BinaryType::Class && et.className == element.name() &&
                       g_.libraryName(et.libraryId) == element.library();
    if (!typed && et.binary != BinaryType::Object)
      fail(items->offset, describe(*items) + ": _items of " + what() + " holds " + typeText(et) +
                              " elements, expected " + element.name());
    const std::int32_t size = lv[1].asInt32();
    // A size below the array length is normal, as with 3 entries in a 4-element array; the rest
    // are free slots.
    if (size < 0 || size > items->length)
      fail(lv[1].offset, describe(*lo) + ": _size " + std::to_string(size) + " of " + what() + " does not fit its " +
                             std::to_string(items->length) + "-element _items array");

    const bool keepNulls = f.nullEntries == NullEntries::Kept;
    std::vector<std::shared_ptr<void>> entries;
    // When nulls are refused, a list longer than the count of non-null elements cannot succeed, so
    // that count caps the reservation.
    entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(size), keepNulls ? items->length : items->count));
    // The graph stores only non-null elements with their indexes, and the loop relies on ascending
    // order. Elements at or past _size are not bound.
    for (const ArrayElement& e : g_.arrayElements(*items)) {
      if (e.index >= size) break;
      // With nulls kept, resizing fills the gaps: for size 5 and elements at 1 and 3, the list
      // grows to 1, 2, 3 and 4 entries, and the resize after the loop adds the last null.
      if (keepNulls) entries.resize(static_cast<std::size_t>(e.index));  // the null entries before this one
      // With nulls refused, a gap stops the loop. For size 3 and elements at 0 and 2, one entry is
      // present when index 2 arrives, so the check after the loop reports entry 1 as null.
      if (e.index != static_cast<std::int32_t>(entries.size())) break;
      const Object* eo = g_.target(e.value);
      checkClass(*eo, element);
      // The slot is filled before the entry's own members are bound. An object listed twice
      // becomes one shared record, and an entry that leads back to itself finds its slot taken
      // instead of recursing again.
      std::shared_ptr<void>& made = made_[static_cast<std::size_t>(eo - g_.objects.data())];
      if (!made) {
        made = element.make();
        record(*eo, element, made.get());
      }
      entries.push_back(made);
    }
    if (keepNulls) entries.resize(static_cast<std::size_t>(size));
    if (entries.size() != static_cast<std::size_t>(size))
      fail(items->offset, describe(*items) + ": entry " + std::to_string(entries.size()) + " of " + what() +
                              " is null");
    // The array length becomes the capacity, so encoding the list again writes an array of the
    // same length.
    f.of<RecordListBase>(target).assign(std::move(entries), items->length, lv[2].asInt32(), keepNulls);
  }

  const Graph& g_;
  std::vector<std::pair<const ClassMetadata*, const RecordClass*>> checked_;
  std::vector<std::shared_ptr<void>> made_;  // the record made for each object, by object index
};

}  // namespace

// The Binder's table of made records ends with this call; the records live on through the shared
// pointers in the lists.
void bind(const Graph& graph, const RecordClass& cls, void* record) { Binder(graph).record(graph.root(), cls, record); }

// ---- writing ----------------------------------------------------------------------------

namespace {

// Numbers objects as the formatter does: every look-up of an object other than the
// one looked up just before takes the next number, and a new object gets the
// number of its first look-up.
class Encoder {
 public:
  explicit Encoder(std::size_t sizeHint) { w_.reserve(sizeHint); }

  std::vector<std::uint8_t> run(const RecordClass& cls, const void* record) {
    bool isNew = false;
    const std::int32_t rootId = idOf(Key{record, kRecord}, isNew);
    w_.header(rootId);
    queue_.push_back(Pending{Pending::Kind::Record, record, &cls, nullptr, rootId});
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      // Copied, not referenced: the write functions push to queue_, which may move its storage.
      // The index loop picks up what they add, and objects come out in the order they were first
      // found.
      const Pending p = queue_[next];
      switch (p.kind) {
        case Pending::Kind::Record: writeRecord(*p.cls, p.address, p.id); break;
        case Pending::Kind::List: writeList(*p.cls, *p.list, p.id); break;
        case Pending::Kind::Items: writeItems(*p.cls, *p.list, p.id); break;
      }
    }
    w_.end();
    return w_.take();
  }

 private:
  enum Tag : std::uint8_t { kRecord, kList, kItemsArray, kString, kLibrary };
  // The tag is needed because addresses repeat: a list and its items array use the same one, and a
  // record can share its address with its first field.
  struct Key {
    const void* address = nullptr;
    Tag tag = kRecord;
    bool operator==(const Key&) const = default;
  };
  struct Pending {
    enum class Kind : std::uint8_t { Record, List, Items };
    Kind kind;
    const void* address;
    const RecordClass* cls;  // the record's class, or the list's element class
    const RecordListBase* list;
    std::int32_t id;
  };

  // For the look-ups A, B, A starting at 6, A gets 6 and B gets 7; the third uses up 8 but returns
  // 6, so the next new object gets 9. For A, A the second look-up uses no number. Extra or
  // reordered calls therefore shift later ids.
  std::int32_t idOf(Key key, bool& isNew) {
    if (hasPrevious_ && key == previous_) {
      isNew = false;
      return previousId_;
    }
    const std::int32_t number = nextId_++;
    std::int32_t id = number;
    isNew = true;
    for (const auto& [k, known] : ids_) {
      if (k == key) {
        id = known;
        isNew = false;
        break;
      }
    }
    if (isNew) ids_.emplace_back(key, id);
    previous_ = key;
    previousId_ = id;
    hasPrevious_ = true;
    return id;
  }

  // Matches by text, so classes with equal library names share one id. A hit does not go through
  // idOf and uses no number. The address of name is kept, so the string must last for the whole
  // run.
  std::int32_t libraryId(const std::string& name) {
    for (const auto& [n, id] : libraries_) {
      if (*n == name) return id;
    }
    bool isNew = false;
    const std::int32_t id = idOf(Key{&name, kLibrary}, isNew);
    libraries_.emplace_back(&name, id);
    w_.library(id, name);
    return id;
  }

  // Returns 0 for a class not yet written, which cannot clash with an object id since these start
  // at 1.
  std::int32_t metadataOf(const void* key) const {
    for (const auto& [k, id] : metadata_) {
      if (k == key) return id;
    }
    return 0;
  }

  void writeRecord(const RecordClass& cls, const void* record, std::int32_t id) {
    if (const std::int32_t meta = metadataOf(&cls)) {
      w_.classWithId(id, meta);
    } else {
      // Must precede the class record, because a new library is written on the spot and has to
      // appear before the record that uses its id.
      const std::int32_t lib = libraryId(cls.library());
      std::vector<Writer::Member> members;
      members.reserve(cls.fields().size());
      for (const Field& f : cls.fields()) members.push_back(Writer::Member{f.name, expectedType(f)});
      w_.classWithMembersAndTypes(id, cls.name(), members, lib);
      // Later objects of this class refer to the first one's id and leave out names and types.
      metadata_.emplace_back(&cls, id);
    }
    for (const Field& f : cls.fields()) {
      switch (f.kind) {
        case FieldKind::Int32: w_.int32(f.of<std::int32_t>(record)); break;
        case FieldKind::Single: w_.single(f.of<float>(record)); break;
        case FieldKind::Boolean: w_.boolean(f.of<bool>(record)); break;
        case FieldKind::String: {
          const NullableString& s = f.of<NullableString>(record);
          if (!s) {
            w_.objectNull();
            break;
          }
          if (invalidUtf8At(*s) != std::string_view::npos)
            throw DataError(cls.name() + "." + f.name + " is not valid UTF-8 text");
          bool isNew = false;
          // Each record is queued once, so its string fields are always new here and isNew needs
          // no test. Equal texts in different fields are written separately, as the key is the
          // field's address.
          w_.string(idOf(Key{&s, kString}, isNew), *s);
          break;
        }
        case FieldKind::List: {
          const RecordListBase& list = f.of<RecordListBase>(record);
          bool isNew = false;
          const std::int32_t listId = idOf(Key{&list, kList}, isNew);
          // The list's contents wait in the queue; the record itself holds just a reference to the
          // id.
          if (isNew) queue_.push_back(Pending{Pending::Kind::List, &list, f.element, &list, listId});
          w_.reference(listId);
          break;
        }
      }
    }
  }

  void writeList(const RecordClass& element, const RecordListBase& list, std::int32_t id) {
    // The address of the list name serves as key, keeping the list's metadata apart from that of
    // the element class, which is keyed by the RecordClass address.
    const void* key = &element.listClassName();
    if (const std::int32_t meta = metadataOf(key)) {
      w_.classWithId(id, meta);
    } else {
      const std::int32_t lib = libraryId(element.library());
      // A named local, since members keeps only a view of it until the record is written.
      const std::string arrayName = element.name() + "[]";
      const Writer::Member members[] = {
          {kItems, MemberType::classOf(arrayName, lib)},
          {kSize, MemberType::primitiveOf(PrimitiveType::Int32)},
          {kVersion, MemberType::primitiveOf(PrimitiveType::Int32)},
      };
      w_.systemClassWithMembersAndTypes(id, element.listClassName(), members);
      metadata_.emplace_back(key, id);
    }
    bool isNew = false;
    const std::int32_t itemsId = idOf(Key{&list, kItemsArray}, isNew);
    if (isNew) queue_.push_back(Pending{Pending::Kind::Items, &list, &element, &list, itemsId});
    w_.reference(itemsId);
    w_.int32(static_cast<std::int32_t>(list.size()));
    w_.int32(list.version());
  }

  void writeItems(const RecordClass& element, const RecordListBase& list, std::int32_t id) {
    const std::int32_t lib = libraryId(element.library());
    w_.binaryArray(id, list.capacity(), MemberType::classOf(element.name(), lib));
    // Null entries are written as the formatter does: each run of nulls, the free
    // slots after the last entry included, as one null record.
    std::int32_t nulls = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const void* entry = list.entryAddress(i);
      if (!entry) {
        ++nulls;
        continue;
      }
      // Called before every non-null entry, also with 0 pending, so Writer::nulls has to write
      // nothing for a count of 0.
      w_.nulls(nulls);
      nulls = 0;
      bool isNew = false;
      const std::int32_t entryId = idOf(Key{entry, kRecord}, isNew);
      if (isNew) queue_.push_back(Pending{Pending::Kind::Record, entry, &element, nullptr, entryId});
      w_.reference(entryId);
    }
    // Joins nulls at the end of the list with the free slots. For capacity 8 and entries A, null,
    // null, B, null, the run between A and B is 2 and this one is 1 + 8 - 5 = 4.
    w_.nulls(nulls + list.capacity() - static_cast<std::int32_t>(list.size()));
  }

  Writer w_;
  std::vector<Pending> queue_;
  std::vector<std::pair<Key, std::int32_t>> ids_;
  std::vector<std::pair<const void*, std::int32_t>> metadata_;
  std::vector<std::pair<const std::string*, std::int32_t>> libraries_;
  std::int32_t nextId_ = 1;
  Key previous_;
  std::int32_t previousId_ = 0;
  // Needed because a default Key is itself a valid value; the flag tells "no look-up yet" from a
  // real previous one.
  bool hasPrevious_ = false;
};

}  // namespace

std::vector<std::uint8_t> encode(const RecordClass& cls, const void* record) {
  // A new Encoder for each call, as ids, metadata and queue belong to one stream. 2048 only
  // reserves space; the buffer grows beyond it.
  return Encoder(2048).run(cls, record);
}

}  // namespace qm::nrbf
