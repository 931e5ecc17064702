#pragma once
// A small document value: what scene data, the automation console and the
// reflection registry exchange. It keeps object keys in document order so that
// errors and dumps read like the file they came from.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

class Value {
 public:
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(std::int64_t{i}) {}
  Value(std::int64_t i) : data_(i) {}
  Value(double d) : data_(d) {}
  Value(float f) : data_(double{f}) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Takes deep documents apart without recursion.
  ~Value();

  static Value array() { return Value(Array{}); }
  static Value object() { return Value(Object{}); }

  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool isBool() const { return std::holds_alternative<bool>(data_); }
  bool isInt() const { return std::holds_alternative<std::int64_t>(data_); }
  bool isNumber() const { return isInt() || std::holds_alternative<double>(data_); }
  bool isString() const { return std::holds_alternative<std::string>(data_); }
  bool isArray() const { return std::holds_alternative<Array>(data_); }
  bool isObject() const { return std::holds_alternative<Object>(data_); }

  // Typed reads; each throws DataError naming the expected kind on a mismatch.
  bool asBool() const;
  std::int64_t asInt() const;  // also accepts a double with no fraction
  double asDouble() const;     // accepts ints too
  const std::string& asString() const;
  const Array& asArray() const;
  Array& asArray();
  const Object& asObject() const;
  Object& asObject();

  // Object helpers. find returns null when the key is absent (or this is no object).
  const Value* find(std::string_view key) const;
  Value& set(std::string key, Value v);  // replaces or appends
  Value& push(Value v);                   // arrays

  // The kind as a word for messages: "null", "boolean", "integer", ...
  std::string_view kindName() const;

  bool operator==(const Value& other) const;

  // Compact JSON text; strings are escaped, floats keep round-trip precision.
  std::string toJson() const;
  // Indented JSON text.
  std::string toPrettyJson() const;
  // Parses JSON text. Throws DataError with the line and column on bad input, which
  // includes a key given twice in one object, a number beyond a double's range and
  // arrays and objects nested deeper than `mostDepth`.
  static Value parseJson(std::string_view text, std::size_t mostDepth = kMostJsonDepth);

  // How deeply arrays and objects nest in JSON that is read, unless told otherwise.
  static constexpr std::size_t kMostJsonDepth = 512;

 private:
  void releaseNested() noexcept;

  std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> data_;
};

// Raised for data that does not fit what is asked of it. The message is complete;
// loaders prefix the file and the place in it.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A DataError whose message already names the file and the place in it.
class PlacedDataError : public DataError {
 public:
  using DataError::DataError;
};

// A name or a piece of text as messages show it, in single quotes: quotedName("Timer")
// is 'Timer'. The save format, the record binder and the console all use it.
inline std::string quotedName(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  out += s;
  out += '\'';
  return out;
}

}  // namespace qm
