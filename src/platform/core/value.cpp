/*
 * Holds the checked access, comparison, teardown and JSON text conversion of a Value, a variant of
 * null, boolean, integer, double, string, array or object. Reading runs from parseJson through
 * nlohmann's event parser into DocumentBuilder, which grows one tree in place; the tree is taken
 * out only if the parse succeeded, and otherwise the builder's error, offset and place become one
 * DataError. Writing goes the other way, by copying the tree into an ordered nlohmann document and
 * dumping that. Accessors throw DataError on a wrong kind, while find answers with a null pointer.
 */
#include "platform/core/value.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <unordered_set>

namespace qm {

namespace {

// Being noreturn, it lets each accessor end with this call in place of a return value. kindName
// brings its own article, which gives "expected a string, found an array".
[[noreturn]] void mismatch(const Value& v, std::string_view wanted) {
  throw DataError("expected " + std::string(wanted) + ", found " + std::string(v.kindName()));
}

// Recurses once per nesting level. isInt has to be asked before isNumber, which holds for integers
// too; otherwise 3 would be written as 3.0.
nlohmann::ordered_json toNlohmann(const Value& v) {
  if (v.isNull()) return nullptr;
  if (v.isBool()) return v.asBool();
  if (v.isInt()) return v.asInt();
  if (v.isNumber()) return v.asDouble();
  if (v.isString()) return v.asString();
  if (v.isArray()) {
    auto out = nlohmann::ordered_json::array();
    for (const Value& e : v.asArray()) out.push_back(toNlohmann(e));
    return out;
  }
  auto out = nlohmann::ordered_json::object();
  // The ordered document keeps members in the order they were added, so a parsed object is written
  // back in its source order.
  for (const auto& [k, e] : v.asObject()) out[k] = toNlohmann(e);
  return out;
}

// Line and column (1-based) of a byte offset, for parse errors.
std::pair<std::size_t, std::size_t> lineColumn(std::string_view text, std::size_t offset) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

// Builds a Value straight from the parser's events, without an intermediate
// document and without recursion, so that the nesting depth is the only limit and
// it is checked. Duplicate keys in an object and numbers beyond a double's range
// are errors, reported with the place in the document.
class DocumentBuilder final : public nlohmann::json_sax<nlohmann::ordered_json> {
 public:
  // Each event handler returns true to go on and false to stop the parser. add returns a pointer
  // that is never null, so returning it from a handler means go on.
  explicit DocumentBuilder(std::size_t mostDepth) : mostDepth_(mostDepth) {}

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value(b)); }
  bool number_integer(number_integer_t i) override { return add(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(number_unsigned_t u) override {
    // The parser reports non-negative integers here. One above INT64_MAX, such as
    // 9223372036854775808, does not fit the integer kind and is kept as a double, which may round
    // it.
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return add(Value(static_cast<double>(u)));
    return add(Value(static_cast<std::int64_t>(u)));
  }
  bool number_float(number_float_t d, const string_t&) override { return add(Value(d)); }
  bool string(string_t& s) override { return add(Value(std::move(s))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // Runs before the member's value arrives, so the name waits in key_ until add stores both
  // together.
  bool key(string_t& k) override {
    const Value::Object& members = stack_.back()->asObject();
    Keys& keys = keys_.back();
    if (members.size() >= kIndexFrom) {
      // The set stays empty while the object is small. The 17th key finds 16 members, copies their
      // names in, and from then on each new key costs one lookup instead of a scan.
      if (keys.empty()) {
        for (const auto& [name, v] : members) keys.insert(name);
      }
      if (!keys.insert(k).second) return duplicate(k);
    } else {
      for (const auto& [name, v] : members) {
        if (name == k) return duplicate(k);
      }
    }
    key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& ex) override {
    // The position counts the characters read so far, so the last one read lies one before it.
    errorOffset_ = position > 0 ? position - 1 : 0;
    // 406 is the library's id for a number out of range. In "[1e999]" the position is 6 and the
    // token has 5 characters, giving offset 1, where the number begins.
    if (ex.id == 406) {
      // At the number's first character.
      errorOffset_ = position >= token.size() ? position - token.size() : 0;
      error_ = "the number " + token + " is too large for a number";
      return false;
    }
    std::string what = ex.what();
    // The parser's message starts with "[json.exception.parse_error.101] parse error at ..."
    if (auto pos = what.find("parse error"); pos != std::string::npos) what = what.substr(pos);
    error_ = what;
    // Makes place() return an empty text, so a syntax error is located by line and column alone.
    placeKnown_ = false;
    return false;
  }

  Value take() { return std::move(root_); }
  const std::string& error() const { return error_; }
  // Where the parser stopped, when it says (a duplicate key is found between its events).
  std::optional<std::size_t> errorOffset() const { return errorOffset_; }
  bool tooDeep() const { return tooDeep_; }

  // Where the parser was when it stopped: "objects[0].children[2].name".
  std::string place() const {
    if (!placeKnown_) return {};
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < stack_.size(); ++i) {
      const Value& c = *stack_[i];
      const bool top = i + 1 == stack_.size();
      if (c.isArray()) {
        const std::size_t n = c.asArray().size();
        // The innermost array is waiting for its next element, so its index is the size. An outer
        // array already holds the container being filled, so its index is the size less one.
        if (top ? true : n > 0) parts.push_back("[" + std::to_string(top ? n : n - 1) + "]");
      } else if (top) {
        // key_ is empty once a member is complete or before the first key, and then the path ends
        // at the object itself.
        if (!key_.empty()) parts.push_back(key_);
      } else if (!c.asObject().empty()) {
        parts.push_back(c.asObject().back().first);
      }
    }
    std::string out;
    const std::size_t kMostParts = 12;
    // Long paths keep their last 12 parts, those nearest the error, behind a leading "...".
    const std::size_t from = parts.size() > kMostParts ? parts.size() - kMostParts : 0;
    if (from > 0) out = "...";
    for (std::size_t i = from; i < parts.size(); ++i) {
      if (!out.empty() && parts[i].front() != '[') out += '.';
      out += parts[i];
    }
    return out;
  }

 private:
  using Keys = std::unordered_set<std::string>;
  // Objects with this many members look keys up in a hash set.
  static constexpr std::size_t kIndexFrom = 16;

  bool fail(std::string what) {
    error_ = std::move(what);
    return false;
  }
  bool duplicate(const std::string& k) {
    // The key was not moved into key_ yet; setting it here lets place() end with the repeated
    // name.
    key_ = k;
    return fail("the key \"" + k + "\" appears twice in one object");
  }

  // Places a finished value in the open container (or as the document).
  Value* add(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& top = *stack_.back();
    if (top.isArray()) {
      top.asArray().push_back(std::move(v));
      return &top.asArray().back();
    }
    top.asObject().emplace_back(std::move(key_), std::move(v));
    // A moved-from string has no specified content, and place() relies on an empty key_ meaning
    // that no member is pending.
    key_.clear();
    return &top.asObject().back().second;
  }

  bool open(Value container) {
    // Tested before anything is added: with a limit of 2, "[[" opens and a third bracket fails.
    if (stack_.size() >= mostDepth_) {
      tooDeep_ = true;
      placeKnown_ = false;
      return fail("nesting deeper than " + std::to_string(mostDepth_) + " levels of arrays and objects");
    }
    // A container's parent does not change while the container is open, so the
    // pointer stays valid.
    stack_.push_back(add(std::move(container)));
    keys_.emplace_back();
    return true;
  }

  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  std::size_t mostDepth_;
  Value root_;
  // The open containers, outermost first, as pointers into root_. The builder must not be copied
  // or moved while any is open.
  std::vector<Value*> stack_;
  // One set for each entry of stack_, arrays included, so that the two are pushed and popped
  // together.
  std::vector<Keys> keys_;
  std::string key_;
  std::string error_;
  std::optional<std::size_t> errorOffset_;
  bool tooDeep_ = false;
  bool placeKnown_ = true;
};

// The offset of the bracket that opens one level more than `mostDepth`.
std::size_t depthExceededAt(std::string_view text, std::size_t mostDepth) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > mostDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

}  // namespace

Value::~Value() {
  // Default destruction would recurse once per level and could exhaust the stack on a deeply
  // nested value.
  if (isArray() || isObject()) releaseNested();
}

void Value::releaseNested() noexcept {
  // Moves every nested, non-empty array or object into one flat list, so that each
  // value destroyed here holds only scalars and emptied containers.
  std::vector<Value> pending;
  auto detach = [&pending](Value& v) {
    auto nested = [](const Value& e) {
      if (const auto* a = std::get_if<Array>(&e.data_)) return !a->empty();
      if (const auto* o = std::get_if<Object>(&e.data_)) return !o->empty();
      return false;
    };
    if (auto* a = std::get_if<Array>(&v.data_)) {
      for (Value& e : *a) {
        if (nested(e)) pending.push_back(std::move(e));
      }
    } else if (auto* o = std::get_if<Object>(&v.data_)) {
      for (auto& [k, e] : *o) {
        if (nested(e)) pending.push_back(std::move(e));
      }
    }
  };
  detach(*this);
  while (!pending.empty()) {
    // Taken out of the list before detach, which appends to the same list and may reallocate it.
    // When v is destroyed at the end of the round, its own releaseNested finds nothing left to
    // move.
    Value v = std::move(pending.back());
    pending.pop_back();
    detach(v);
  }
}

bool Value::asBool() const {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  mismatch(*this, "a boolean");
}

std::int64_t Value::asInt() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
  if (const auto* d = std::get_if<double>(&data_)) {
    // Accepts a double that is a whole number, so 4.0 reads as 4 and 4.5 throws. The bound lies a
    // little below 2^63, about 9.223e18, beyond which the cast would be undefined.
    if (std::isfinite(*d) && std::floor(*d) == *d && std::abs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    throw DataError("expected an integer, found " + toJson());
  }
  mismatch(*this, "an integer");
}

double Value::asDouble() const {
  if (const auto* d = std::get_if<double>(&data_)) return *d;
  // Integers beyond 2^53 may be rounded to the nearest double.
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
  mismatch(*this, "a number");
}

const std::string& Value::asString() const {
  if (const auto* s = std::get_if<std::string>(&data_)) return *s;
  mismatch(*this, "a string");
}

const Value::Array& Value::asArray() const {
  if (const auto* a = std::get_if<Array>(&data_)) return *a;
  mismatch(*this, "an array");
}

Value::Array& Value::asArray() {
  if (auto* a = std::get_if<Array>(&data_)) return *a;
  mismatch(*this, "an array");
}

const Value::Object& Value::asObject() const {
  if (const auto* o = std::get_if<Object>(&data_)) return *o;
  mismatch(*this, "an object");
}

Value::Object& Value::asObject() {
  if (auto* o = std::get_if<Object>(&data_)) return *o;
  mismatch(*this, "an object");
}

const Value* Value::find(std::string_view key) const {
  const auto* o = std::get_if<Object>(&data_);
  // A value that is not an object gives the same answer as a missing key, so callers can probe
  // without checking the kind first.
  if (!o) return nullptr;
  for (const auto& [k, v] : *o) {
    if (k == key) return &v;
  }
  return nullptr;
}

// Throws on anything but an object, null included. An existing key keeps its position and gets the
// new value, which keeps keys unique.
Value& Value::set(std::string key, Value v) {
  Object& o = asObject();
  for (auto& [k, e] : o) {
    if (k == key) {
      e = std::move(v);
      return e;
    }
  }
  o.emplace_back(std::move(key), std::move(v));
  return o.back().second;
}

Value& Value::push(Value v) {
  Array& a = asArray();
  a.push_back(std::move(v));
  return a.back();
}

std::string_view Value::kindName() const {
  // The numbers are the positions of the alternatives in data_, so reordering the variant means
  // changing these cases with it.
  switch (data_.index()) {
    case 0: return "null";
    case 1: return "a boolean";
    case 2: return "an integer";
    case 3: return "a number";
    case 4: return "a string";
    case 5: return "an array";
    default: return "an object";
  }
}

bool Value::operator==(const Value& other) const {
  if (isNumber() && other.isNumber()) {
    // Two integers are compared exactly, since 2^53 and 2^53 + 1 would be equal as doubles. A
    // mixed pair compares as doubles, so 1 equals 1.0.
    if (isInt() && other.isInt()) return asInt() == other.asInt();
    return asDouble() == other.asDouble();
  }
  return data_ == other.data_;
}

// The library writes NaN and infinities as null and throws its own exception, not DataError, for a
// string that is not valid UTF-8.
std::string Value::toJson() const { return toNlohmann(*this).dump(); }

std::string Value::toPrettyJson() const { return toNlohmann(*this).dump(2); }

Value Value::parseJson(std::string_view text, std::size_t mostDepth) {
  DocumentBuilder builder(mostDepth);
  bool ok = false;
  try {
    ok = nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const DataError&) {
    // Passed on unchanged, so that it does not get the prefix added below.
    throw;
  } catch (const std::exception& e) {
    // The parser reports through parse_error; anything else is a fault of the text all the same.
    throw DataError(std::string("invalid JSON: ") + e.what());
  }
  if (ok) return builder.take();
  std::optional<std::size_t> offset = builder.errorOffset();
  // A duplicate key leaves the offset unset, and its message carries only the path, as in: invalid
  // JSON (objects[0].name): the key "name" appears twice in one object.
  if (builder.tooDeep()) offset = depthExceededAt(text, mostDepth);
  std::string message = "invalid JSON";
  if (offset) {
    const auto [line, col] = lineColumn(text, *offset);
    message += " at line " + std::to_string(line) + ", column " + std::to_string(col);
  }
  const std::string place = builder.place();
  if (!place.empty()) message += " (" + place + ")";
  throw DataError(message + ": " + builder.error());
}

}  // namespace qm
