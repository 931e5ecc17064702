/*
 * Converts records to and from Value trees, guided by the field descriptions of their RecordClass.
 * In each direction a record function and a field function call each other, going one level deeper
 * at each list. Loading overlays the record: members the object leaves out keep their values, and
 * a DataError midway leaves the members loaded before it changed.
 */
#include "platform/save/record_value.h"

#include "platform/core/registry.h"

namespace qm::nrbf {

namespace {

void loadInto(const RecordClass& cls, void* record, const Value& value, const std::string& path);

void loadField(const Field& f, void* record, const Value& v, const std::string& path) {
  NoReferenceContext ctx;
  try {
    switch (f.kind) {
      case FieldKind::Int32: FieldTraits<std::int32_t>::load(f.of<std::int32_t>(record), v, ctx); return;
      case FieldKind::Single: FieldTraits<float>::load(f.of<float>(record), v, ctx); return;
      case FieldKind::Boolean: FieldTraits<bool>::load(f.of<bool>(record), v, ctx); return;
      case FieldKind::String:
        if (v.isNull()) {
          f.of<NullableString>(record).reset();
        } else {
          f.of<NullableString>(record) = v.asString();
        }
        return;
      // Lists are loaded outside the try: errors from entries already carry their full path, such
      // as Crates[2].Label, and the catch would prefix it again.
      case FieldKind::List: break;
    }
  } catch (const DataError& e) {
    throw DataError(path + ": " + e.what());
  }
  if (!v.isArray()) throw DataError(path + ": expected an array, found " + std::string(v.kindName()));
  // Built aside, so a bad entry leaves the record's old list untouched. Capacity and counter
  // restart from 0: five entries end with capacity 8 and counter 5.
  RecordListBase fresh;
  const auto& entries = v.asArray();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].isNull() && f.nullEntries == NullEntries::Kept) {
      fresh.append(nullptr);
      continue;
    }
    // Starts from the constructor's values, so members an entry omits get those, not the values of
    // the old entry at that index. A null that the field refuses fails in loadInto as a
    // non-object.
    std::shared_ptr<void> entry = f.element->make();
    loadInto(*f.element, entry.get(), entries[i], path + "[" + std::to_string(i) + "]");
    fresh.append(std::move(entry));
  }
  // Assigning through the base is enough for any element type, since RecordList<T> adds no data
  // members.
  f.of<RecordListBase>(record) = std::move(fresh);
}

void loadInto(const RecordClass& cls, void* record, const Value& value, const std::string& path) {
  const std::string prefix = path.empty() ? "" : path + ": ";
  if (!value.isObject()) throw DataError(prefix + "expected an object, found " + std::string(value.kindName()));
  for (const auto& [name, v] : value.asObject()) {
    const Field* f = cls.field(name);
    if (!f) {
      std::string names;
      for (const Field& k : cls.fields()) names += (names.empty() ? "" : ", ") + k.name;
      throw DataError(prefix + cls.name() + " has no member '" + name + "' (members: " + names + ")");
    }
    loadField(*f, record, v, path.empty() ? name : path + "." + name);
  }
}

}  // namespace

Value fieldToValue(const Field& f, const void* record) {
  switch (f.kind) {
    case FieldKind::Int32: return Value(std::int64_t{f.of<std::int32_t>(record)});
    case FieldKind::Single: return floatToValue(f.of<float>(record));
    case FieldKind::Boolean: return Value(f.of<bool>(record));
    case FieldKind::String: {
      const NullableString& s = f.of<NullableString>(record);
      if (!s) return Value();
      return Value(*s);
    }
    case FieldKind::List: {
      const RecordListBase& list = f.of<RecordListBase>(record);
      Value::Array entries;
      entries.reserve(list.size());
      // Null entries stay in place as null values, so indexes match the list's.
      for (std::size_t i = 0; i < list.size(); ++i)
        entries.push_back(list.isNull(i) ? Value() : toValue(*f.element, list.entryAddress(i)));
      return Value(std::move(entries));
    }
  }
  return Value();
}

Value toValue(const RecordClass& cls, const void* record) {
  Value::Object members;
  members.reserve(cls.fields().size());
  for (const Field& f : cls.fields()) members.emplace_back(f.name, fieldToValue(f, record));
  return Value(std::move(members));
}

void fromValue(const RecordClass& cls, void* record, const Value& value) { loadInto(cls, record, value, ""); }

// The field's name starts the path, so errors read as in a whole-record load.
void fieldFromValue(const Field& field, void* record, const Value& value) { loadField(field, record, value, field.name); }

}  // namespace qm::nrbf
