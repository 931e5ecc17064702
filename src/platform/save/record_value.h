#pragma once
// Records as document values (qm::Value, and so JSON): an object of the members by
// name in file order, each list as an array of its entries, floats written so that
// they read back to the same single-precision value, a null string or a null list
// entry as null.

#include "platform/core/value.h"
#include "platform/save/record.h"

namespace qm::nrbf {

Value toValue(const RecordClass& cls, const void* record);
Value fieldToValue(const Field& field, const void* record);

// Sets the members a value names; members it leaves out keep their values. Lists
// are built anew by appending. Throws DataError naming the member, for example
// "CarsList[2].Speed: expected a number, found a string".
void fromValue(const RecordClass& cls, void* record, const Value& value);
void fieldFromValue(const Field& field, void* record, const Value& value);

template <class T>
Value toValue(const RecordType<T>& type, const T& record) {
  return toValue(static_cast<const RecordClass&>(type), static_cast<const void*>(&record));
}

}  // namespace qm::nrbf
