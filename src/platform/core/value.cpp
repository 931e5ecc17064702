#include "platform/core/value.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qm {

namespace {

[[noreturn]] void mismatch(const Value& v, std::string_view wanted) {
  throw DataError("expected " + std::string(wanted) + ", found " + std::string(v.kindName()));
}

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
  for (const auto& [k, e] : v.asObject()) out[k] = toNlohmann(e);
  return out;
}

Value fromNlohmann(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::ordered_json::value_t::null: return Value();
    case nlohmann::ordered_json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer: return Value(j.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
      return Value(static_cast<std::int64_t>(u));
    }
    case nlohmann::ordered_json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::ordered_json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
      Value::Array a;
      a.reserve(j.size());
      for (const auto& e : j) a.push_back(fromNlohmann(e));
      return Value(std::move(a));
    }
    case nlohmann::ordered_json::value_t::object: {
      Value::Object o;
      o.reserve(j.size());
      for (auto it = j.begin(); it != j.end(); ++it) o.emplace_back(it.key(), fromNlohmann(it.value()));
      return Value(std::move(o));
    }
    default: throw DataError("unsupported JSON value");
  }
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

}  // namespace

bool Value::asBool() const {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  mismatch(*this, "a boolean");
}

std::int64_t Value::asInt() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
  if (const auto* d = std::get_if<double>(&data_)) {
    if (std::isfinite(*d) && std::floor(*d) == *d && std::abs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    throw DataError("expected an integer, found " + toJson());
  }
  mismatch(*this, "an integer");
}

double Value::asDouble() const {
  if (const auto* d = std::get_if<double>(&data_)) return *d;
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
  if (!o) return nullptr;
  for (const auto& [k, v] : *o) {
    if (k == key) return &v;
  }
  return nullptr;
}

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
    if (isInt() && other.isInt()) return asInt() == other.asInt();
    return asDouble() == other.asDouble();
  }
  return data_ == other.data_;
}

std::string Value::toJson() const { return toNlohmann(*this).dump(); }

std::string Value::toPrettyJson() const { return toNlohmann(*this).dump(2); }

Value Value::parseJson(std::string_view text) {
  try {
    return fromNlohmann(nlohmann::ordered_json::parse(text.begin(), text.end()));
  } catch (const nlohmann::json::parse_error& e) {
    const auto [line, col] = lineColumn(text, e.byte > 0 ? e.byte - 1 : 0);
    std::string what = e.what();
    // nlohmann's message starts with "[json.exception.parse_error.101] parse error at ..."
    if (auto pos = what.find("parse error"); pos != std::string::npos) what = what.substr(pos);
    throw DataError("invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what);
  }
}

}  // namespace qm
