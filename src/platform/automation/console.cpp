/*
 * Runs script lines against a live engine. A line is split into words, `$name` words are replaced
 * by remembered values, and the command found in one table runs with the rest as arguments.
 * Commands report trouble by throwing Failure, which execute turns into a message with script name
 * and line number and into the exit status. Queries return a value that dispatch prints and that
 * expect, wait-until and let consume instead. Commands that run frames go through runFrame, which
 * collects the engine's log and fails on logged errors unless they are allowed.
 */
#include "platform/automation/console.h"

#include "platform/analytics/analytics.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/reflection.h"
#include "platform/core/type_reference.h"
#include "platform/core/scene_object.h"
#include "platform/render/quality.h"
#include "platform/replay/replay.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

namespace qm {

namespace {

// Beyond this, takeLog drops the oldest line and counts it in historyDropped_, so cmdLog can still
// work out where it stopped printing.
constexpr std::size_t kLogLinesKept = 100000;  // log lines the console keeps
// No command runs more frames than this in one go.
constexpr double kMostFramesPerCommand = 1e8;

// A failed command: the exit status it stands for and the message.
struct Failure {
  int status;
  std::string message;
};

// For a line that is itself wrong: a bad word, an unknown name, a value out of range. gameFailure
// is for a well-formed line whose outcome in the game was not the wanted one. The two end the
// script with different statuses.
[[noreturn]] void scriptError(std::string message) { throw Failure{kConsoleScriptError, std::move(message)}; }
[[noreturn]] void gameFailure(std::string message) { throw Failure{kConsoleGameFailed, std::move(message)}; }

// A carriage return counts as blank, so a stray one at a line's end never becomes part of a word.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }


// Lists at most `most` names and counts the rest: 32 names with the default limit give 30 names
// and then ", ... (2 more)".
std::string joined(const std::vector<std::string>& names, std::size_t most = 30) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > most) out += ", ... (" + std::to_string(names.size() - most) + " more)";
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold,
  // hence the cast to unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance without regard to case, kept in a single row: after step i, row[j] is the
// distance between the first i characters of x and the first j of y. "lable" against "label" gives
// 2, as a swap of neighbours counts as two changes.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::string x = lower(a), y = lower(b);
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    // The value up and to the left, saved because row[j - 1] has already been overwritten with
    // this step's value by the time row[j] needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

// " - did you mean 'X'?" for the closest of `names`, when one is close.
std::string didYouMean(std::string_view wrong, const std::vector<std::string>& names) {
  const std::string* best = nullptr;
  // One more than the largest distance accepted, since the test below is strict. Two changes are
  // allowed for short words and a third of the length for longer ones: 2 for 5 letters, 4 for 12.
  // Among equally close names the first one wins.
  std::size_t bestDistance = std::max<std::size_t>(2, wrong.size() / 3) + 1;
  for (const std::string& n : names) {
    const std::size_t d = editDistance(wrong, n);
    if (d < bestDistance) {
      best = &n;
      bestDistance = d;
    }
  }
  return best ? " - did you mean " + quotedName(*best) + "?" : "";
}

// Compact JSON for messages and output; never throws.
std::string json(const Value& v) {
  try {
    return v.toJson();
  } catch (const std::exception& e) {
    return std::string("<not printable: ") + e.what() + ">";
  }
}

std::string prettyJson(const Value& v) {
  try {
    return v.toPrettyJson();
  } catch (const std::exception&) {
    // The compact form has its own fallback text, so a value that cannot be printed does not end
    // the command.
    return json(v);
  }
}

// The whole word has to be a number: "3x", an empty word and "+3" are refused. std::from_chars
// also reads "inf" and "nan", so the finite test is needed to keep those out of times and
// coordinates.
double parseNumber(const ConsoleWord& w, std::string_view what) {
  double d = 0;
  const char* begin = w.text.data();
  const char* end = begin + w.text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, d);
  if (ec != std::errc() || ptr != end || !std::isfinite(d))
    scriptError(std::string(what) + " must be a number, found " + quotedName(w.text));
  return d;
}

double parseNonNegative(const ConsoleWord& w, std::string_view what) {
  const double d = parseNumber(w, what);
  if (d < 0) scriptError(std::string(what) + " must not be negative, found " + w.text);
  return d;
}

// Parsing as unsigned refuses a minus sign, the end test refuses "2.5", and a number too large for
// 64 bits fails as out of range, so no input wraps round to a huge count.
std::uint64_t parseCount(const ConsoleWord& w, std::string_view what) {
  std::uint64_t n = 0;
  const char* begin = w.text.data();
  const char* end = begin + w.text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, n);
  if (ec != std::errc() || ptr != end || w.text.empty())
    scriptError(std::string(what) + " must be a whole number, found " + quotedName(w.text));
  return n;
}

// Puts single blanks between the words, whatever stood in the line: `echo a   b` prints "a b".
// Blanks inside a quoted word are kept.
std::string joinWords(const std::vector<ConsoleWord>& words, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i].text;
  return out;
}

// "Type.member" split at the dot.
std::pair<std::string, std::string> splitMember(const ConsoleWord& w, std::string_view kind) {
  // The first dot splits, so "A.b.c" gives "A" and "b.c". Text is needed on both sides; ".x" and
  // "x." are refused.
  const std::size_t dot = w.text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == w.text.size())
    scriptError("expected Type." + std::string(kind) + ", found " + quotedName(w.text));
  return {w.text.substr(0, dot), w.text.substr(dot + 1)};
}

// A null parent stands for the scene itself, whose children are the roots.
std::vector<std::string> childNames(const SceneObject* parent, const Engine& engine) {
  std::vector<std::string> names;
  if (parent) {
    for (const auto& c : parent->children()) names.push_back(c->name());
  } else {
    for (const auto& r : engine.roots()) names.push_back(r->name());
  }
  return names;
}

// Why no object is at `path`: the first name that is missing and what is there.
std::string missingObjectMessage(const Engine& engine, std::string_view path) {
  // Cuts the path at each slash: "Menu/Play" gives "Menu" and "Play". Empty names are kept, so
  // "Menu//Play" is reported as an empty name missing under "Menu".
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    names.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // Walks down from the roots one name at a time and stops at the first one missing. For
  // "Menu/Plya" with a Menu that has a child Play, the message names Menu, lists its children and
  // suggests Play.
  const SceneObject* at = nullptr;  // null: the scene's roots
  std::string found;
  for (const std::string& name : names) {
    const std::vector<std::string> options = childNames(at, engine);
    const SceneObject* next = nullptr;
    if (at) {
      next = at->findChild(name);
    } else {
      for (const auto& r : engine.roots()) {
        if (r->name() == name) {
          next = r.get();
          break;
        }
      }
    }
    if (!next) {
      std::string message = "no object " + quotedName(path);
      if (!at) {
        message += " in scene " + quotedName(engine.sceneName());
        message += options.empty() ? " (the scene is empty)" : " (roots: " + joined(options) + ")";
      } else if (options.empty()) {
        message += ": " + quotedName(found) + " has no children";
      } else {
        message += ": " + quotedName(found) + " has no child " + quotedName(name) + " (children: " + joined(options) + ")";
      }
      return message + didYouMean(name, options);
    }
    at = next;
    found += (found.empty() ? "" : "/") + name;
  }
  // Each name was found on this walk although the caller's look-up failed, so there is no missing
  // name to point at.
  return "no object " + quotedName(path);
}

// References named on the console are paths in the running scene or template names.
class ConsoleBindContext final : public BindContext {
 public:
  explicit ConsoleBindContext(Engine& engine) : engine_(engine) {}
  // Fixups run at once: the scene is already there, so a reference can be resolved right away and
  // no later step would run them.
  void defer(std::function<void()> fixup) override { fixup(); }
  SceneObject& resolveObject(std::string_view path) override {
    if (SceneObject* o = engine_.find(path)) return *o;
    // A DataError, not a Failure, so that callOp and loadWord can catch it and add which operation
    // or field was being given the path.
    throw DataError(missingObjectMessage(engine_, path));
  }
  SceneObject& resolveTemplate(std::string_view name) override {
    // Template assets are never active; a reference only points at them.
    return const_cast<SceneObject&>(engine_.templateAsset(name));
  }

 private:
  Engine& engine_;
};

}  // namespace

// ---- words and values ----------------------------------------------------------------

std::vector<ConsoleWord> tokenizeConsoleLine(std::string_view line) {
  std::vector<ConsoleWord> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    // '#' starts a comment only where a word would begin; in "a#b" it is an ordinary character.
    if (i >= n || line[i] == '#') break;
    ConsoleWord w;
    if (line[i] == '{' || line[i] == '[') {
      // A JSON object or array is one word, its quotes kept: {"template": "Truck3"}.
      const std::size_t opened = i;
      // Both kinds of bracket share one count. Brackets inside a JSON string are not counted, so
      // {"a": "}"} stays one word.
      int depth = 0;
      bool inString = false;
      while (i < n) {
        const char c = line[i];
        w.text += c;
        ++i;
        if (inString) {
          // Copies the character after a backslash without looking at it, so an escaped quote does
          // not end the string.
          if (c == '\\' && i < n) {
            w.text += line[i++];
          } else if (c == '"') {
            inString = false;
          }
        } else if (c == '"') {
          inString = true;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
          // The word ends right at the closing bracket, blank or not: `[1]x` gives the two words
          // `[1]` and `x`.
          break;
        }
      }
      // An unclosed string ends up here too, since its bracket is still open. Columns in messages
      // count from 1.
      if (depth != 0) throw DataError("the bracket at column " + std::to_string(opened + 1) + " is not closed");
      words.push_back(std::move(w));
      continue;
    }
    // Quotes may open in the middle of a word: a"b c"d gives the one word "ab cd", marked as
    // quoted. A pair of quotes with nothing inside gives an empty word, the way to pass an empty
    // text.
    while (i < n && !isBlank(line[i])) {
      if (line[i] != '"') {
        w.text += line[i++];
        continue;
      }
      const std::size_t opened = i++;
      w.quoted = true;
      bool closed = false;
      while (i < n) {
        if (line[i] == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          w.text += line[i++];
        }
      }
      if (!closed) throw DataError("the double quote at column " + std::to_string(opened + 1) + " is not closed");
    }
    words.push_back(std::move(w));
  }
  return words;
}

// Only words that begin like JSON are parsed, so `Truck3` goes straight to text, while `3rd` fails
// to parse and falls back to text. The function sees just the characters: a word written in quotes
// as "42" still becomes the number 42, and loadWord and checkCondition make up for that where text
// is wanted.
Value consoleWordValue(std::string_view word) {
  if (word.empty()) return Value(std::string());
  const char c = word.front();
  const bool maybeJson = c == '-' || (c >= '0' && c <= '9') || c == '"' || c == '[' || c == '{' ||
                         word == "true" || word == "false" || word == "null";
  if (maybeJson) {
    try {
      return Value::parseJson(word);
    } catch (const std::exception&) {
      // Not JSON after all: the word itself.
    }
  }
  return Value(word);
}

// Compares recursively. Numbers match within a small tolerance, arrays element by element in
// order, objects by key; everything else has to be equal.
bool consoleValuesMatch(const Value& actual, const Value& expected) {
  if (actual.isNumber() && expected.isNumber()) {
    // Two integers are compared exactly: as doubles, large neighbours could become equal, and the
    // tolerance would let 100000 match 100001.
    if (actual.isInt() && expected.isInt()) return actual.asInt() == expected.asInt();
    const double a = actual.asDouble(), e = expected.asDouble();
    if (a == e) return true;
    // Needed before the tolerance test: with an infinite value both sides of that test are
    // infinite, and infinity would match 5. Equal infinities have already matched above; NaN
    // matches nothing.
    if (!std::isfinite(a) || !std::isfinite(e)) return false;
    // The relative part rules for large values and the fixed part near zero: an expected 100
    // accepts about 0.01 either way, an expected 0 about 0.000001.
    return std::abs(a - e) <= 1e-4 * std::max(std::abs(a), std::abs(e)) + 1e-6;
  }
  if (actual.isArray() && expected.isArray()) {
    const auto& a = actual.asArray();
    const auto& e = expected.asArray();
    if (a.size() != e.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!consoleValuesMatch(a[i], e[i])) return false;
    }
    return true;
  }
  if (actual.isObject() && expected.isObject()) {
    // With equal sizes, finding each expected key in the actual object proves that the key sets
    // are the same, so keys need no check the other way.
    if (actual.asObject().size() != expected.asObject().size()) return false;
    for (const auto& [key, e] : expected.asObject()) {
      const Value* a = actual.find(key);
      if (!a || !consoleValuesMatch(*a, e)) return false;
    }
    return true;
  }
  return actual == expected;
}

// ---- the commands ----------------------------------------------------------------------

using Words = std::vector<ConsoleWord>;

struct Console::Impl {
  // One row of the command table. Both ways to a run function, dispatch and runQuery, check the
  // number of words against minArgs and maxArgs first, so a command may index its required words
  // without testing. The counts leave out the command's own name.
  struct Command {
    std::string_view name;
    std::string_view arguments;  // for usage lines
    std::string_view help;
    std::size_t minArgs;
    std::size_t maxArgs;  // kAny: no limit
    bool query;           // prints its value; usable in expect
    Value (*run)(Console&, const Words&);
  };
  // The largest size_t, so the test against maxArgs never fails for such a command.
  static constexpr std::size_t kAny = static_cast<std::size_t>(-1);

  static const std::vector<Command>& commands();
  static const Command* command(std::string_view name) {
    for (const Command& c : commands()) {
      if (c.name == name) return &c;
    }
    return nullptr;
  }
  static std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const Command& c : commands()) names.emplace_back(c.name);
    return names;
  }
  static std::string usage(const Command& c) {
    return "usage: " + std::string(c.name) + (c.arguments.empty() ? "" : " ") + std::string(c.arguments);
  }
  // Returns a row of the static table or throws, so callers need no null check. The same holds for
  // the look-ups of objects, types, fields and operations below, whose messages suggest close
  // names or list what there is.
  static const Command& lookup(const ConsoleWord& word) {
    if (const Command* c = command(word.text)) return *c;
    scriptError("unknown command " + quotedName(word.text) + didYouMean(word.text, commandNames()) +
                " (try 'help')");
  }
  static void checkArity(const Command& c, const Words& args) {
    if (args.size() < c.minArgs || args.size() > c.maxArgs) scriptError(usage(c));
  }

  // "$name" stands for a value remembered with let; "$name+2" and "$name-0.5" for
  // a remembered number moved by that much. Quoted words are left as written.
  static ConsoleWord substitute(const Console& con, const ConsoleWord& w) {
    // A lone `$` is an ordinary word. Quoting is the way to write a text that starts with a dollar
    // sign.
    if (w.quoted || w.text.size() < 2 || w.text[0] != '$') return w;
    std::string_view name = w.text;
    name.remove_prefix(1);
    std::string_view offset;
    // The first sign ends the name. That cannot cut a name short, because cmdLet accepts only
    // letters, digits and '_'.
    if (const std::size_t sign = name.find_first_of("+-"); sign != std::string_view::npos) {
      offset = name.substr(sign);
      name = name.substr(0, sign);
    }
    const auto it = con.variables_.find(name);
    if (it == con.variables_.end()) {
      std::vector<std::string> names;
      for (const auto& [n, v] : con.variables_) names.push_back(n);
      scriptError("no value named " + quotedName(name) + " (remember one with 'let " + std::string(name) + " <query>')" +
                  didYouMean(name, names));
    }
    ConsoleWord out;
    if (offset.empty()) {
      // A remembered text is passed on as a quoted word, so that a value such as "==" is not taken
      // for the operator of expect. Other values go in as JSON, which consoleWordValue reads back.
      out.text = it->second.isString() ? it->second.asString() : json(it->second);
      out.quoted = it->second.isString();
      return out;
    }
    const ConsoleWord amount{std::string(offset.substr(1)), false};
    // The sign has been taken off, so this is the bare amount: "$n-0.5" gives 0.5 here and the
    // subtraction below.
    const double by = parseNumber(amount, "the amount after $" + std::string(name));
    if (!it->second.isNumber()) scriptError("$" + std::string(name) + " is " + json(it->second) + ", not a number");
    const double base = it->second.asDouble();
    const double result = offset[0] == '+' ? base + by : base - by;
    // Stays an integer when both parts are whole and the result is small enough for a double to
    // hold exactly. With n = 3, "$n+2" becomes the word 5, while "$n+0.5" takes the other branch
    // and becomes 3.5.
    if (it->second.isInt() && std::floor(by) == by && std::abs(result) < 9e15) {
      out.text = std::to_string(static_cast<std::int64_t>(result));
    } else {
      out.text = json(Value(result));
    }
    return out;
  }

  static void dispatch(Console& con, const Words& given) {
    const Command& c = lookup(given[0]);
    Words words = given;
    // The word after let is the name being defined, so substitution starts one later there. Each
    // word is replaced by exactly one word, blanks and all, so a value never changes the number of
    // arguments.
    for (std::size_t i = c.name == "let" ? 2 : 1; i < words.size(); ++i) words[i] = substitute(con, words[i]);
    const Words args(words.begin() + 1, words.end());
    checkArity(c, args);
    const Value result = c.run(con, args);
    // An operation that gives null prints nothing when called; another query that gives null still
    // prints it.
    if (c.query && !(c.name == "call" && result.isNull())) con.out_ << json(result) << '\n';
  }

  // ---- look-ups ------------------------------------------------------------------------

  static SceneObject& objectAt(Console& con, const ConsoleWord& path) {
    if (path.text.empty()) scriptError("the object path is empty");
    if (SceneObject* o = con.engine_.find(path.text)) return *o;
    scriptError(missingObjectMessage(con.engine_, path.text));
  }

  static const TypeInfo& typeNamed(std::string_view name) {
    if (const TypeInfo* t = Registry::global().find(name)) return *t;
    std::vector<std::string> names;
    for (const TypeInfo* t : Registry::global().types()) names.push_back(t->name);
    scriptError("unknown component type " + quotedName(name) + didYouMean(name, names));
  }

  static Component& componentOf(SceneObject& o, const TypeInfo& type) {
    // The error lists the components the object does have, which shows at once whether the path or
    // the type was wrong.
    if (Component* c = o.getComponent(type.type)) return *c;
    std::vector<std::string> has;
    for (const auto& c : o.components()) has.push_back(c->type().name);
    scriptError(quotedName(o.path()) + " has no " + type.name + " component (" +
                (has.empty() ? std::string("it has none") : "it has " + joined(has)) + ")");
  }

  static const FieldInfo& fieldOf(const TypeInfo& type, const std::string& name) {
    if (const FieldInfo* f = type.field(name)) return *f;
    std::vector<std::string> names;
    for (const FieldInfo& f : type.fields) names.push_back(f.name);
    scriptError(type.name + " has no field " + quotedName(name) + " (" +
                (names.empty() ? std::string("it has no fields") : "fields: " + joined(names)) + ")" +
                didYouMean(name, names));
  }

  static const OpInfo& opOf(const TypeInfo& type, const std::string& name) {
    if (const OpInfo* o = type.op(name)) return *o;
    std::vector<std::string> names;
    for (const OpInfo& o : type.ops) names.push_back(o.name);
    scriptError(type.name + " has no operation " + quotedName(name) + " (" +
                (names.empty() ? std::string("it has none") : "operations: " + joined(names)) + ")" +
                didYouMean(name, names));
  }

  static const StaticInfo& staticNamed(const std::string& name) {
    if (const StaticInfo* s = Registry::global().findStatic(name)) return *s;
    scriptError("no static class " + quotedName(name) + didYouMean(name, Registry::global().staticNames()));
  }

  static const StaticField& staticFieldOf(const StaticInfo& info, const std::string& name) {
    if (const StaticField* f = info.field(name)) return *f;
    std::vector<std::string> names;
    for (const StaticField& f : info.fields) names.push_back(f.name);
    scriptError(info.name + " has no field " + quotedName(name) + " (fields: " + joined(names) + ")" +
                didYouMean(name, names));
  }

  // The field exists at this point, so an exception while reading it is the game's failure and not
  // the script's.
  static Value readField(const FieldInfo& f, const Component& c) {
    try {
      return f.save(c);
    } catch (const std::exception& e) {
      gameFailure("reading " + c.type().name + "." + f.name + " of " + quotedName(c.object().path()) +
                  " failed: " + e.what());
    }
  }

  // Loads a word into a field. A word that reads as JSON but does not fit (a label
  // set to 42) is tried once more as the plain text.
  static void loadWord(const std::function<void(const Value&)>& load, const ConsoleWord& word,
                       const std::string& what) {
    // May call `load` twice, so a `load` passed in here does its recording after the value was
    // taken; only the reading that fitted is then recorded.
    const Value v = consoleWordValue(word.text);
    try {
      load(v);
    } catch (const std::exception& first) {
      // If the first reading was already text, a second try would repeat it, so the problem is
      // reported straight away.
      if (!v.isString()) {
        try {
          load(Value(word.text));
          return;
        } catch (const std::exception&) {
          // Report the first reading's problem.
        }
      }
      scriptError("cannot set " + what + " to " + word.text + ": " + first.what());
    }
  }

  // ---- frames --------------------------------------------------------------------------

  // Runs one frame; an error the game logs in it ends the command.
  static void runFrame(Console& con) {
    // Each frame's log is taken right after it, so a long run stops at the first frame that logs
    // an error and not at the end of the command.
    con.engine_.frame(con.frameDt_);
    if (con.takeLog() > 0 && !con.allowErrors_) failOnLoggedErrors(con);
  }

  // Needs at least one entry in newErrors_; both callers make sure by testing takeLog's result
  // first.
  [[noreturn]] static void failOnLoggedErrors(Console& con) {
    std::string message = "the game logged an error: " + con.newErrors_.front();
    if (con.newErrors_.size() > 1) message += " (and " + std::to_string(con.newErrors_.size() - 1) + " more)";
    gameFailure(message);
  }

  static Value cmdFrames(Console& con, const Words& a) {
    const std::uint64_t n = parseCount(a[0], "the number of frames");
    // Tested before the first frame, so a mistyped huge count fails at once and leaves the game as
    // it was.
    if (static_cast<double>(n) > kMostFramesPerCommand)
      scriptError("'frames " + a[0].text + "' is more frames than one command runs");
    for (std::uint64_t i = 0; i < n; ++i) runFrame(con);
    return {};
  }

  static Value cmdSeconds(Console& con, const Words& a) {
    const double seconds = parseNonNegative(a[0], "the number of seconds");
    Engine& e = con.engine_;
    // The small slack absorbs rounding in the summed frame times. Ten frames of 0.1 s add up to
    // slightly less than 1 in doubles, and without it `seconds 1` would run an eleventh frame.
    const double end = e.time() + seconds - 1e-9;
    while (e.time() < end) {
      // Game time one frame adds: the frame duration, capped by the clock's maximum, times the
      // time scale. A 0.5 s frame with a cap of 0.1 at scale 2 gives 0.2 s. It is worked out anew
      // for each frame because the game may change the scale on the way; a scale that drops to 0
      // ends the command instead of looping forever.
      const double perFrame = std::min(con.frameDt_, e.clock().maximumDeltaTime) * e.timeScale();
      if (perFrame <= 0)
        scriptError("the game clock is stopped (time scale 0), so 'seconds " + a[0].text +
                    "' would never end; use frames or realseconds, or set timescale first");
      // Catches a scale or frame duration so small that the loop would run practically without
      // end.
      if ((end - e.time()) / perFrame > kMostFramesPerCommand)
        scriptError("'seconds " + a[0].text + "' would take more than " +
                    std::to_string(static_cast<std::int64_t>(kMostFramesPerCommand)) +
                    " frames at this time scale and frame duration");
      runFrame(con);
    }
    return {};
  }

  static Value cmdRealSeconds(Console& con, const Words& a) {
    const double seconds = parseNonNegative(a[0], "the number of seconds");
    // Counts the whole frame duration, with no cap and no time scale, so one check before the loop
    // is enough. The division relies on frameDt_ being above 0, which cmdFrameDt and
    // setFrameDuration keep.
    if (seconds / con.frameDt_ > kMostFramesPerCommand)
      scriptError("'realseconds " + a[0].text + "' would take too many frames at this frame duration");
    const double end = con.engine_.realtime() + seconds - 1e-9;
    while (con.engine_.realtime() < end) runFrame(con);
    return {};
  }

  static Value cmdFrameDt(Console& con, const Words& a) {
    const double dt = parseNumber(a[0], "the frame duration");
    if (dt <= 0) scriptError("the frame duration must be more than 0 seconds, found " + a[0].text);
    con.frameDt_ = dt;
    return {};
  }

  // What the console does to the game between frames goes into a running recording.
  static void note(Console& con, ReplayAction::Kind kind, const SceneObject* o, std::string type, std::string name,
                   std::string value) {
    // Does nothing when no recorder is attached. `o` is null for actions that belong to no object,
    // which then get an empty place.
    if (ReplayRecorder* r = ReplayRecorder::of(con.engine_))
      r->noteAction({kind, o ? placeOf(*o) : std::string(), std::move(type), std::move(name), std::move(value)});
  }
  // Packs the arguments into one JSON array, in call order: 3 and "a" become [3,"a"].
  static std::string argsJson(const std::vector<Value>& args) { return Value(Value::Array(args)).toJson(); }

  static Value cmdTimeScale(Console& con, const Words& a) {
    const double scale = parseNonNegative(a[0], "the time scale");
    if (scale > Engine::kMostTimeScale)
      scriptError("the time scale must be from 0 to " + std::to_string(static_cast<int>(Engine::kMostTimeScale)) +
                  ", found " + a[0].text);
    con.engine_.setTimeScale(scale);
    // Recorded once the engine has the new scale; a value refused above never reaches the
    // recording.
    note(con, ReplayAction::Kind::TimeScale, nullptr, "", "", Value(scale).toJson());
    return {};
  }

  // ---- input ---------------------------------------------------------------------------

  static Key keyNamed(const ConsoleWord& w) {
    // The error walks the key values from 0 up to Key::Count, which relies on the enumeration
    // having no gaps. The raised limit of 100 lets the message show more keys than the usual 30.
    if (auto k = keyFromName(w.text)) return *k;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Key::Count); ++i)
      names.emplace_back(keyName(static_cast<Key>(i)));
    scriptError("unknown key " + quotedName(w.text) + didYouMean(w.text, names) + " (keys: " + joined(names, 100) + ")");
  }

  static Value cmdPress(Console& con, const Words& a) {
    con.engine_.input().press(keyNamed(a[0]));
    return {};
  }
  static Value cmdRelease(Console& con, const Words& a) {
    con.engine_.input().release(keyNamed(a[0]));
    return {};
  }
  // The frame runs between press and release, so the game gets one whole frame in which the key is
  // held.
  static void tap(Console& con, Key key) {
    con.engine_.input().press(key);
    runFrame(con);
    con.engine_.input().release(key);
  }
  static Value cmdTap(Console& con, const Words& a) {
    tap(con, keyNamed(a[0]));
    return {};
  }
  static Value cmdBack(Console& con, const Words&) {
    tap(con, Key::Escape);
    return {};
  }
  static Value cmdAxis(Console& con, const Words& a) {
    con.engine_.input().setAxis(a[0].text, static_cast<float>(parseNumber(a[1], "the axis value")));
    return {};
  }

  // ---- pointer input -------------------------------------------------------------------
  // Fingers are touches in screen pixels (origin top-left); finger 0 is also the mouse
  // pointer with its button. Whatever reads touches or the pointer sees them.

  static float coordinate(const ConsoleWord& w, std::string_view what) {
    // Negative values are allowed, so a finger can leave the screen to the left or the top; the
    // limit holds in both directions.
    const double d = parseNumber(w, what);
    if (std::abs(d) > 1e6) scriptError(std::string(what) + " must be within a million pixels, found " + w.text);
    return static_cast<float>(d);
  }
  // A missing word means finger 0, the one that also drives the mouse pointer.
  static int fingerOf(const Words& a, std::size_t at) {
    if (a.size() <= at) return 0;
    const std::uint64_t id = parseCount(a[at], "the finger number");
    if (id > 9) scriptError("the finger number must be from 0 to 9, found " + a[at].text);
    return static_cast<int>(id);
  }
  // Finds a finger that is still touching. A touch that has ended does not count, so the same
  // finger may be put down again. The result points into `touches` and is good only while that
  // vector stays unchanged.
  static Touch* fingerDown(Input& in, std::vector<Touch>& touches, int id) {
    for (Touch& t : touches) {
      if (t.id == id && t.phase != TouchPhase::Ended) return &t;
    }
    (void)in;
    return nullptr;
  }
  static void putDown(Console& con, Vec2 at, int id) {
    Input& in = con.engine_.input();
    std::vector<Touch> touches = in.touches();
    if (fingerDown(in, touches, id)) scriptError("finger " + std::to_string(id) + " is already down");
    // Takes out the ended touch of the same finger, so the list holds one entry per finger.
    std::erase_if(touches, [id](const Touch& t) { return t.id == id; });
    touches.push_back(Touch{id, at, {0, 0}, TouchPhase::Began});
    in.setTouches(std::move(touches));
    if (id == 0) in.setPointer(at, true);
  }
  static void moveTo(Console& con, Vec2 at, int id) {
    Input& in = con.engine_.input();
    std::vector<Touch> touches = in.touches();
    Touch* t = fingerDown(in, touches, id);
    if (!t) {
      if (id == 0) {  // the mouse moves without its button too
        // With no finger 0 touching, this is a plain hover: the pointer moves with its button up
        // and the touches stay as they are.
        in.setPointer(at, false);
        return;
      }
      scriptError("finger " + std::to_string(id) + " is not down (use touch-down first)");
    }
    // Added and not assigned, so several moves without a frame between them keep their full
    // distance: 10 and then 5 pixels to the right leave 15.
    t->deltaPosition += at - t->position;
    t->position = at;
    // A touch that has just begun keeps that phase when it is moved before a frame has run;
    // otherwise the game would never see it begin.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    in.setTouches(std::move(touches));
    if (id == 0) in.setPointer(at, true);
  }
  static void liftUp(Console& con, int id) {
    Input& in = con.engine_.input();
    std::vector<Touch> touches = in.touches();
    Touch* t = fingerDown(in, touches, id);
    if (!t) scriptError("finger " + std::to_string(id) + " is not down");
    // The entry stays in the list with the ended phase, so the game can still see the finger lift;
    // putDown clears it if it is still there.
    t->phase = TouchPhase::Ended;
    // Copied now because `t` points into the list that is moved away on the next line.
    const Vec2 at = t->position;
    in.setTouches(std::move(touches));
    if (id == 0) in.setPointer(at, false);
  }

  static Value cmdTouchDown(Console& con, const Words& a) {
    putDown(con, {coordinate(a[0], "x"), coordinate(a[1], "y")}, fingerOf(a, 2));
    return {};
  }
  static Value cmdTouchMove(Console& con, const Words& a) {
    moveTo(con, {coordinate(a[0], "x"), coordinate(a[1], "y")}, fingerOf(a, 2));
    return {};
  }
  static Value cmdTouchUp(Console& con, const Words& a) {
    liftUp(con, fingerOf(a, 0));
    return {};
  }
  static Value cmdDrag(Console& con, const Words& a) {
    const Vec2 from{coordinate(a[0], "x"), coordinate(a[1], "y")};
    const Vec2 to{coordinate(a[2], "x"), coordinate(a[3], "y")};
    const std::uint64_t steps = a.size() > 4 ? parseCount(a[4], "the number of frames") : 10;
    // The default of 10 always passes this test, so a[4] is read only when it was given.
    if (steps == 0 || steps > 100000) scriptError("a drag takes from 1 to 100000 frames, found " + a[4].text);
    // One frame for the press, one for each step and one for the release: the default drag runs 12
    // frames.
    putDown(con, from, 0);
    runFrame(con);
    for (std::uint64_t i = 1; i <= steps; ++i) {
      // Each position is worked out from the start point, so rounding does not add up. A drag from
      // x 0 to x 100 in 10 steps goes through 10, 20 and so on, and the last step has the fraction
      // 1.
      moveTo(con, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), 0);
      runFrame(con);
    }
    liftUp(con, 0);
    runFrame(con);
    return {};
  }
  static Value cmdScroll(Console& con, const Words& a) {
    // Sets the same axis as `axis "Mouse ScrollWheel" <amount>`.
    con.engine_.input().setAxis("Mouse ScrollWheel", static_cast<float>(parseNumber(a[0], "the scroll amount")));
    return {};
  }

  // ---- controls and operations ---------------------------------------------------------

  static Value callOp(Console& con, Component& c, const OpInfo& op, std::vector<Value> args) {
    const std::string what = c.type().name + "." + op.name;
    // Checked here for every registered operation, so op.call receives exactly as many values as
    // it declares.
    if (args.size() != op.arity)
      scriptError(what + " takes " + std::to_string(op.arity) + " argument(s), given " + std::to_string(args.size()));
    ConsoleBindContext ctx(con.engine_);
    // Taken before the call: the operation may take the component away.
    ReplayAction action{ReplayAction::Kind::Call, placeOf(c.object()), c.type().name, op.name, argsJson(args)};
    try {
      Value result = op.call(c, args, ctx);
      // Only a call that returned is recorded; one that throws leaves no trace in the recording.
      if (ReplayRecorder* r = ReplayRecorder::of(con.engine_)) r->noteAction(std::move(action));
      return result;
    } catch (const DataError& e) {
      // A DataError means the words did not fit the operation, such as a path to no object, and is
      // the script's fault. It has to be caught before the general handler, which blames the game.
      scriptError(what + " on " + quotedName(c.object().path()) + ": " + e.what());
    } catch (const std::exception& e) {
      gameFailure(what + " on " + quotedName(c.object().path()) + " failed: " + e.what());
    }
  }

  // Clicks a Button or a Toggle through its registered "click".
  static void clickControl(Console& con, const ConsoleWord& path, std::string_view typeName) {
    SceneObject& o = objectAt(con, path);
    const TypeInfo* type = Registry::global().find(typeName);
    if (!type) scriptError("no " + std::string(typeName) + " component type is registered");
    Component& c = componentOf(o, *type);
    const Value taken = callOp(con, c, opOf(*type, "click"), {});
    // Only a plain false means that the click was refused; an operation that returns nothing
    // counts as having taken it.
    if (!taken.isBool() || taken.asBool()) return;
    std::string why = "it is not interactable";
    // The reasons are tried from the outside in: a hidden object explains the refusal even if its
    // component is disabled too. Not being interactable is what remains when neither applies.
    if (!o.shown()) {
      why = "it is hidden";
    } else if (!c.enabled()) {
      why = "its " + type->name + " is disabled";
    }
    gameFailure(quotedName(o.path()) + " did not take the click: " + why);
  }

  static Value cmdClick(Console& con, const Words& a) {
    clickControl(con, a[0], "Button");
    return {};
  }
  static Value cmdToggle(Console& con, const Words& a) {
    clickControl(con, a[0], "Toggle");
    return {};
  }

  static Value cmdCall(Console& con, const Words& a) {
    // "call Class.op [args...]": a static operation, when the class has one.
    if (const std::size_t dot = a[0].text.find('.'); dot != std::string::npos && dot > 0) {
      const StaticInfo* info = Registry::global().findStatic(a[0].text.substr(0, dot));
      // An object whose path is the whole word wins over a static class, so an object with a dot
      // in its name can still be called.
      if (info && !con.engine_.find(a[0].text)) {
        const std::string opName = a[0].text.substr(dot + 1);
        const StaticOp* op = info->op(opName);
        if (!op) {
          std::vector<std::string> names;
          for (const StaticOp& o : info->ops) names.push_back(o.name);
          scriptError(info->name + " has no static operation " + quotedName(opName) + " (" +
                      (names.empty() ? std::string("it has none") : "operations: " + joined(names)) + ")" +
                      didYouMean(opName, names));
        }
        std::vector<Value> args;
        for (std::size_t i = 1; i < a.size(); ++i) args.push_back(consoleWordValue(a[i].text));
        // Static operations do not go through callOp, so the argument count is checked here as
        // well.
        if (args.size() != op->arity)
          scriptError(a[0].text + " takes " + std::to_string(op->arity) + " argument(s), given " +
                      std::to_string(args.size()));
        ConsoleBindContext ctx(con.engine_);
        try {
          Value result = op->call(args, ctx);
          // The empty object place together with the class name marks this as a static call in the
          // recording.
          note(con, ReplayAction::Kind::Call, nullptr, info->name, opName, argsJson(args));
          return result;
        } catch (const DataError& e) {
          scriptError(a[0].text + ": " + e.what());
        } catch (const std::exception& e) {
          gameFailure(a[0].text + " failed: " + e.what());
        }
      }
    }
    // The table asks for only one word, which is enough for the static form; the object form needs
    // its second word checked here.
    if (a.size() < 2) scriptError("usage: call <path> <Type>.<op> [args...]   or   call <Class>.<op> [args...]");
    SceneObject& o = objectAt(con, a[0]);
    const auto [typeName, opName] = splitMember(a[1], "operation");
    const TypeInfo& type = typeNamed(typeName);
    Component& c = componentOf(o, type);
    const OpInfo& op = opOf(type, opName);
    std::vector<Value> args;
    for (std::size_t i = 2; i < a.size(); ++i) args.push_back(consoleWordValue(a[i].text));
    return callOp(con, c, op, std::move(args));
  }

  // ---- fields --------------------------------------------------------------------------

  static Value cmdGet(Console& con, const Words& a) {
    // The number of words tells the forms apart: one word is a static field, two are a path and a
    // component's field.
    if (a.size() == 1) {
      const auto [cls, name] = splitMember(a[0], "field");
      const StaticField& f = staticFieldOf(staticNamed(cls), name);
      // Tells checkCondition which enumeration the value belongs to, so that a name read from the
      // field can be compared with a number.
      con.lastEnum_ = f.enumType;
      try {
        return f.save();
      } catch (const std::exception& e) {
        gameFailure("reading " + a[0].text + " failed: " + e.what());
      }
    }
    SceneObject& o = objectAt(con, a[0]);
    const auto [typeName, name] = splitMember(a[1], "field");
    // Handled before the type look-up, as an object's place is read from the object itself and not
    // from a component.
    if (typeName == kTransform) return transformField(o, name).get(o);
    const TypeInfo& type = typeNamed(typeName);
    // Every component has this flag without registering it. A type that registers a field called
    // "enabled" of its own gets that field instead.
    if (name == "enabled" && !type.field(name)) return Value(componentOf(o, type).enabled());
    const FieldInfo& f = fieldOf(type, name);
    Component& c = componentOf(o, type);
    con.lastEnum_ = f.enumType;
    return readField(f, c);
  }

  static Value cmdSet(Console& con, const Words& a) {
    ConsoleBindContext ctx(con.engine_);
    if (a.size() == 2) {
      const auto [cls, name] = splitMember(a[0], "field");
      const StaticField& f = staticFieldOf(staticNamed(cls), name);
      // The note comes after the load inside the same function. If 42 is refused and the text "42"
      // is then accepted, only the text is recorded, as the value that really took effect.
      loadWord([&](const Value& v) {
        f.load(v, ctx);
        note(con, ReplayAction::Kind::Set, nullptr, std::string(cls), std::string(name), v.toJson());
      }, a[1], a[0].text);
      return {};
    }
    SceneObject& o = objectAt(con, a[0]);
    const auto [typeName, name] = splitMember(a[1], "field");
    const std::string what = a[1].text + " of " + quotedName(o.path());
    if (typeName == kTransform) {
      const TransformField& t = transformField(o, name);
      loadWord([&](const Value& v) {
        t.set(o, v);
        note(con, ReplayAction::Kind::Set, &o, std::string(kTransform), std::string(name), v.toJson());
      }, a[2], what);
      return {};
    }
    const TypeInfo& type = typeNamed(typeName);
    // The component is looked up before the field, so both the enabled flag and a registered field
    // can use it.
    Component& c = componentOf(o, type);
    if (name == "enabled" && !type.field(name)) {
      loadWord([&](const Value& v) {
        c.setEnabled(v.asBool());
        note(con, ReplayAction::Kind::Set, &o, type.name, "enabled", v.toJson());
      }, a[2], what);
      return {};
    }
    const FieldInfo& f = fieldOf(type, name);
    loadWord([&](const Value& v) {
      f.load(c, v, ctx);
      note(con, ReplayAction::Kind::Set, &o, type.name, std::string(name), v.toJson());
    }, a[2], what);
    return {};
  }

  // ---- transforms ----------------------------------------------------------------------

  // "Transform" stands for an object's place: world and local position and rotation
  // (Euler degrees) and the local scale.
  static constexpr std::string_view kTransform = "Transform";
  // A name with a pair of plain function pointers; the lambdas in the table capture nothing, which
  // is what lets them convert to these.
  struct TransformField {
    std::string_view name;
    Value (*get)(const SceneObject&);
    void (*set)(SceneObject&, const Value&);
  };
  static Vec3 vec3Of(const Value& v) {
    // A vector or a rotation names no objects, so loading one needs no way to resolve references.
    NoReferenceContext none;
    Vec3 x;
    FieldTraits<Vec3>::load(x, v, none);
    return x;
  }
  static Quat quatOf(const Value& v) {
    NoReferenceContext none;
    Quat q;
    FieldTraits<Quat>::load(q, v, none);
    return q;
  }
  static const TransformField& transformField(const SceneObject&, const std::string& name) {
    static const TransformField fields[] = {
        {"position", [](const SceneObject& o) { return FieldTraits<Vec3>::save(o.position()); },
         [](SceneObject& o, const Value& v) { o.setPosition(vec3Of(v)); }},
        {"rotation", [](const SceneObject& o) { return FieldTraits<Quat>::save(o.rotation()); },
         [](SceneObject& o, const Value& v) { o.setRotation(quatOf(v)); }},
        {"localPosition", [](const SceneObject& o) { return FieldTraits<Vec3>::save(o.localPosition()); },
         [](SceneObject& o, const Value& v) { o.setLocalPosition(vec3Of(v)); }},
        {"localRotation", [](const SceneObject& o) { return FieldTraits<Quat>::save(o.localRotation()); },
         [](SceneObject& o, const Value& v) { o.setLocalRotation(quatOf(v)); }},
        {"localScale", [](const SceneObject& o) { return FieldTraits<Vec3>::save(o.localScale()); },
         [](SceneObject& o, const Value& v) { o.setLocalScale(vec3Of(v)); }},
    };
    // Collected while searching, so that the error message can list every field without a second
    // pass.
    std::vector<std::string> names;
    for (const TransformField& f : fields) {
      if (f.name == name) return f;
      names.emplace_back(f.name);
    }
    scriptError("Transform has no field " + quotedName(name) + " (fields: " + joined(names) + ")" + didYouMean(name, names));
  }

  static Value cmdShown(Console& con, const Words& a) { return Value(objectAt(con, a[0]).shown()); }
  // Changes the object's own flag only. The `shown` command can still answer false afterwards when
  // an object above this one is hidden.
  static Value cmdShow(Console& con, const Words& a) {
    SceneObject& o = objectAt(con, a[0]);
    o.setShown(true);
    note(con, ReplayAction::Kind::Show, &o, "", "", "true");
    return {};
  }
  static Value cmdHide(Console& con, const Words& a) {
    SceneObject& o = objectAt(con, a[0]);
    o.setShown(false);
    note(con, ReplayAction::Kind::Show, &o, "", "", "false");
    return {};
  }

  // A short form of `get <path> Text.text`, with the same errors for a missing object or
  // component.
  static Value cmdLabel(Console& con, const Words& a) {
    SceneObject& o = objectAt(con, a[0]);
    const TypeInfo& type = typeNamed("Text");
    return readField(fieldOf(type, "text"), componentOf(o, type));
  }

  // ---- state of the run ----------------------------------------------------------------

  static Value cmdScene(Console& con, const Words&) { return Value(con.engine_.sceneName()); }
  static Value cmdTime(Console& con, const Words&) { return Value(con.engine_.time()); }
  static Value cmdVolume(Console& con, const Words&) { return Value(masterVolume(con.engine_)); }
  static Value cmdQuality(Console& con, const Words&) { return Value(qualityLevel(con.engine_)); }
  static Value cmdFrame(Console& con, const Words&) {
    return Value(static_cast<std::int64_t>(con.engine_.clock().frameCount));
  }
  static Value cmdLogHas(Console& con, const Words& a) {
    // Brings in lines the engine logged since the last look, then searches everything kept so far,
    // not just this line's output. Lines dropped beyond kLogLinesKept are no longer found.
    con.takeLog();
    const std::string text = joinWords(a);
    return Value(std::any_of(con.history_.begin(), con.history_.end(),
                             [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; }));
  }
  static Value cmdCountTag(Console& con, const Words& a) {
    return Value(static_cast<std::int64_t>(con.engine_.findAllWithTag(a[0].text).size()));
  }

  // A query's command and its arguments, checked.
  static const Command& queryCommand(const ConsoleWord& word) {
    const Command& query = lookup(word);
    // Only commands flagged as queries return a meaningful value; without this check `expect
    // frames 3 == 3` would run frames and then compare nothing.
    if (!query.query) {
      std::vector<std::string> queries;
      for (const Command& c : commands()) {
        if (c.query) queries.emplace_back(c.name);
      }
      scriptError(quotedName(query.name) + " has no value to expect; queries are " + joined(queries));
    }
    return query;
  }

  static Value runQuery(Console& con, const Words& words) {
    const Command& query = queryCommand(words[0]);
    const Words args(words.begin() + 1, words.end());
    checkArity(query, args);
    // Forgets the enumeration of an earlier query, which would otherwise change how an unrelated
    // text compares.
    con.lastEnum_.reset();
    return query.run(con, args);
  }

  // "<query...> <op> <value>": the failure message when the condition does not hold.
  static std::optional<std::string> checkCondition(Console& con, const Words& a) {
    std::size_t sep = 0;
    static const std::vector<std::string> kOperators = {"==", "!=", "<", "<=", ">", ">="};
    // A quoted word is never the operator, so `expect log-has "<" == true` looks for a less-than
    // sign in the log.
    const auto isOperator = [](const ConsoleWord& w) {
      return !w.quoted && std::find(kOperators.begin(), kOperators.end(), w.text) != kOperators.end();
    };
    while (sep < a.size() && !isOperator(a[sep])) ++sep;
    // Exactly one word has to follow the operator and at least one come before it. In `get Menu
    // Text.size == 3` the operator is at index 3 of 5 words, and 3 + 2 equals 5. The longer case
    // gets its own message, since unquoted text with blanks is the usual cause.
    if (sep == a.size() || sep + 2 != a.size() || sep == 0) {
      if (sep + 2 < a.size())
        scriptError("expect takes one word after " + a[sep].text + "; put text with blanks in double quotes");
      scriptError("usage: expect <query...> == <value>   (or !=, <, <=, >, >= <number>)");
    }
    Value actual = runQuery(con, Words(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(sep)));
    const ConsoleWord& word = a[sep + 1];
    const Value expected = consoleWordValue(word.text);
    // An enumeration read by name compares with a number as its number.
    if (con.lastEnum_ && actual.isString() && expected.isInt()) {
      try {
        actual = Value(enumInfo(*con.lastEnum_).parse(actual));
      } catch (const std::exception&) {
        // Not one of its names after all: compared as text.
      }
    }
    const std::string& op = a[sep].text;
    if (op != "==" && op != "!=") {
      // A label reading a number compares as that number.
      const Value number = actual.isString() ? consoleWordValue(actual.asString()) : actual;
      if (!number.isNumber() || !expected.isNumber())
        scriptError(op + " compares numbers; found " + json(actual) + " and " + json(expected));
      const double x = number.asDouble(), y = expected.asDouble();
      // The last branch is >=, the one operator left. With NaN on either side all four comparisons
      // are false, so the condition fails.
      const bool holds = op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
      if (!holds) return "expected a value " + op + " " + json(expected) + ", found " + json(actual);
      return std::nullopt;
    }
    // A label reading "3" matches `== 3`: text compares with the word as written.
    const bool same = consoleValuesMatch(actual, expected) || (actual.isString() && actual.asString() == word.text);
    if (op == "==" && !same) return "expected " + json(expected) + ", found " + json(actual);
    // Uses the same generous match as ==, so `!= 3` also fails for 3.0001, which lies within the
    // tolerance.
    if (op == "!=" && same) return "expected anything but " + json(expected) + ", found " + json(actual);
    return std::nullopt;
  }

  static Value cmdExpect(Console& con, const Words& a) {
    if (auto failed = checkCondition(con, a)) gameFailure(*failed);
    return {};
  }

  static Value cmdWaitUntil(Console& con, const Words& a) {
    const double seconds = parseNonNegative(a[0], "the time-out in seconds");
    // These words have had their `$name` parts replaced already, so remembered values stay fixed
    // while the condition itself is evaluated anew each time.
    const Words condition(a.begin() + 1, a.end());
    Engine& e = con.engine_;
    const double start = e.time();
    for (;;) {
      // Checked before the first frame and again after each one. A condition that already holds
      // runs no frames, and a time-out of 0 means a single check.
      std::optional<std::string> failed = checkCondition(con, condition);
      if (!failed) return {};
      // The same slack as in cmdSeconds, so rounding in the frame times does not add a frame to
      // the wait.
      if (e.time() - start >= seconds - 1e-9)
        gameFailure("waited " + a[0].text + " s of game time for " + joinWords(condition) + ": " + *failed);
      // Worked out on each turn, as in cmdSeconds: without game time passing, the time-out above
      // could never be reached.
      const double perFrame = std::min(con.frameDt_, e.clock().maximumDeltaTime) * e.timeScale();
      if (perFrame <= 0)
        scriptError("the game clock is stopped (time scale 0), so 'wait-until' would never time out; set timescale first");
      if ((seconds - (e.time() - start)) / perFrame > kMostFramesPerCommand)
        scriptError("'wait-until " + a[0].text + "' could take more frames than one command runs");
      runFrame(con);
    }
  }

  static Value cmdLet(Console& con, const Words& a) {
    const std::string& name = a[0].text;
    // Keeps names free of '+' and '-', where substitute ends a name, and refuses a quoted or empty
    // one.
    const bool plain = !name.empty() && !a[0].quoted && std::all_of(name.begin(), name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!plain) scriptError("a name for let is letters, digits and '_', found " + quotedName(name));
    // The query runs before the entry is touched, so one that fails leaves an earlier value of the
    // same name in place. A later let replaces the value.
    con.variables_[name] = runQuery(con, Words(a.begin() + 1, a.end()));
    return {};
  }

  // ---- audio ---------------------------------------------------------------------------

  static const AudioSource& audioAt(Console& con, const ConsoleWord& path) {
    SceneObject& o = objectAt(con, path);
    // The cast is sound only as long as the name "AudioSource" is registered for this very class.
    return static_cast<const AudioSource&>(componentOf(o, typeNamed("AudioSource")));
  }
  static Value cmdPlaying(Console& con, const Words& a) { return Value(audioAt(con, a[0]).isPlaying()); }
  // Counts starts by Play, including those on becoming active and those after PlayDelayed;
  // one-shots are not in this number.
  static Value cmdPlays(Console& con, const Words& a) {
    return Value(static_cast<std::int64_t>(audioAt(con, a[0]).playCount()));
  }

  // ---- analytics -----------------------------------------------------------------------

  static Value cmdEvents(Console& con, const Words& a) {
    Value::Array out;
    for (const AnalyticsEvent& e : con.engine_.system<AnalyticsService>().sent()) {
      // Without a name every event is listed; with one, only exact matches are, in the order of
      // the service's own list.
      if (!a.empty() && e.name != a[0].text) continue;
      Value params = Value::object();
      for (const auto& [k, v] : e.params) params.set(k, v);
      Value entry = Value::object();
      entry.set("event", e.name);
      entry.set("params", std::move(params));
      out.push_back(std::move(entry));
    }
    return Value(std::move(out));
  }
  static Value cmdEventCount(Console& con, const Words& a) {
    // Builds the same list as cmdEvents, so both commands always agree on which events count.
    return Value(static_cast<std::int64_t>(cmdEvents(con, a).asArray().size()));
  }

  // ---- dumps ---------------------------------------------------------------------------

  static void listShown(const SceneObject& o, const TypeInfo* text, Value::Array& out) {
    if (!o.shown()) return;  // nothing under a hidden object is shown either
    Value entry = Value::object();
    entry.set("path", o.path());
    entry.set("tag", o.tag());
    // Null when no Text type is registered; the entries then simply have no "text".
    if (text) {
      if (const Component* c = o.getComponent(text->type)) {
        if (const FieldInfo* f = text->field("text")) entry.set("text", readField(*f, *c));
      }
    }
    // Added before its children are visited, so a parent stands ahead of everything below it in
    // the output.
    out.push_back(std::move(entry));
    for (const auto& child : o.children()) listShown(*child, text, out);
  }

  static Value dumpObject(const SceneObject& o) {
    Value v = Value::object();
    v.set("path", o.path());
    v.set("tag", o.tag());
    v.set("layer", o.layer());
    v.set("shown", o.shown());
    v.set("shownSelf", o.shownSelf());
    // These three are local to the parent, unlike `get <path> Transform.position`, which reads the
    // world position. For a root with nothing above it the two should be the same place.
    v.set("position", FieldTraits<Vec3>::save(o.localPosition()));
    v.set("rotation", FieldTraits<Quat>::save(o.localRotation()));
    v.set("scale", FieldTraits<Vec3>::save(o.localScale()));
    Value components = Value::array();
    for (const auto& c : o.components()) {
      Value cv = Value::object();
      cv.set("type", c->type().name);
      cv.set("enabled", c->enabled());
      for (const FieldInfo& f : c->type().fields) {
        // A field that cannot be read becomes a text in the output, so one bad field does not cost
        // the rest of the dump.
        try {
          cv.set(f.name, f.save(*c));
        } catch (const std::exception& e) {
          cv.set(f.name, std::string("<unreadable: ") + e.what() + ">");
        }
      }
      components.push(std::move(cv));
    }
    v.set("components", std::move(components));
    Value children = Value::array();
    // Only the names: the dump does not go down into children, which can be dumped by their own
    // paths.
    for (const auto& child : o.children()) children.push(child->name());
    v.set("children", std::move(children));
    return v;
  }

  static Value cmdDump(Console& con, const Words& a) {
    // With a path, one object is printed in full, hidden or not. Without one, the whole run is:
    // the clock, the static fields and a short entry for each shown object.
    if (!a.empty()) {
      con.out_ << prettyJson(dumpObject(objectAt(con, a[0]))) << '\n';
      return {};
    }
    Engine& e = con.engine_;
    Value v = Value::object();
    v.set("scene", e.sceneName());
    v.set("frame", static_cast<std::int64_t>(e.clock().frameCount));
    v.set("time", e.time());
    v.set("realtime", e.realtime());
    Value statics = Value::object();
    for (const std::string& name : Registry::global().staticNames()) {
      const StaticInfo* info = Registry::global().findStatic(name);
      if (!info) continue;
      Value fields = Value::object();
      for (const StaticField& f : info->fields) {
        try {
          fields.set(f.name, f.save());
        } catch (const std::exception& ex) {
          fields.set(f.name, std::string("<unreadable: ") + ex.what() + ">");
        }
      }
      statics.set(name, std::move(fields));
    }
    v.set("statics", std::move(statics));
    Value::Array objects;
    const TypeInfo* text = Registry::global().find("Text");
    for (const auto& r : e.roots()) listShown(*r, text, objects);
    v.set("objects", Value(std::move(objects)));
    con.out_ << prettyJson(v) << '\n';
    return {};
  }

  // ---- the rest ------------------------------------------------------------------------

  static Value cmdLoad(Console& con, const Words& a) {
    // Noted before the load starts, so the recording has the request even if the load then fails.
    note(con, ReplayAction::Kind::LoadScene, nullptr, "", a[0].text, "");
    const std::string error = con.engine_.loadSceneNow(a[0].text);
    // An empty text from loadSceneNow means that the scene was loaded.
    if (!error.empty()) gameFailure("scene " + quotedName(a[0].text) + " was not loaded: " + error);
    return {};
  }

  // Asks the renderer for a PNG of the next drawn frame; headless runs log that
  // nothing is written.
  static Value cmdScreenshot(Console& con, const Words& a) {
    const std::uint64_t superSize = a.size() > 1 ? parseCount(a[1], "the size multiple") : 1;
    // The default of 1 always passes, so a[1] is read only when it was given.
    if (superSize < 1 || superSize > 8) scriptError("the size multiple must be from 1 to 8, found " + a[1].text);
    const bool taken = con.engine_.captureScreenshot(a[0].text, static_cast<int>(superSize));
    // A run without a renderer is not a failure: the command says so and the script goes on.
    con.out_ << (taken ? "screenshot of the next frame: " : "no renderer, nothing written: ") << a[0].text << '\n';
    return {};
  }

  static Value cmdEcho(Console& con, const Words& a) {
    con.out_ << joinWords(a) << '\n';
    return {};
  }

  static Value cmdLog(Console& con, const Words&) {
    con.takeLog();
    // logPrinted_ and historyDropped_ both count lines from the start of the run, so their
    // difference is a position in history_. With 10 dropped and 7 printed, 3 lines were lost
    // unseen and printing starts at index 0; with 10 dropped and 15 printed it starts at index 5.
    if (con.logPrinted_ < con.historyDropped_) {
      con.out_ << "(" << con.historyDropped_ - con.logPrinted_ << " older lines were dropped)\n";
      con.logPrinted_ = con.historyDropped_;
    }
    for (std::size_t i = static_cast<std::size_t>(con.logPrinted_ - con.historyDropped_); i < con.history_.size(); ++i) {
      const LogEntry& e = con.history_[i];
      con.out_ << '[' << Log::levelName(e.level) << "] " << e.text << '\n';
    }
    // Back to a count from the start of the run, so lines dropped later do not shift the place.
    con.logPrinted_ = con.historyDropped_ + con.history_.size();
    return {};
  }

  static Value cmdAllowErrors(Console& con, const Words& a) {
    // execute reads the flag after the command has run, so the new setting already applies to
    // errors logged during this line.
    if (a[0].text == "on") {
      con.allowErrors_ = true;
    } else if (a[0].text == "off") {
      con.allowErrors_ = false;
    } else {
      scriptError("usage: allow-errors on|off");
    }
    return {};
  }

  static Value cmdQuit(Console& con, const Words&) {
    // Only sets the flag: the line is finished as usual, and run stops before reading the next
    // one.
    con.quit_ = true;
    return {};
  }

  // Every registered type, or one type's fields and operations (the type reference).
  static Value cmdTypes(Console& con, const Words& a) {
    const Registry& registry = Registry::global();
    if (a.empty()) {
      for (const TypeInfo* t : registry.types()) con.out_ << "  " << t->name << '\n';
      for (const std::string& n : registry.staticNames()) con.out_ << "  " << n << " (static class)\n";
      return {};
    }
    const std::string text = describeType(registry, a[0].text);
    // describeType gives an empty text for a name it does not know.
    if (text.empty()) scriptError("no component type or static class '" + a[0].text + "'");
    con.out_ << text;
    return {};
  }

  static Value cmdHelp(Console& con, const Words&) {
    for (const Command& c : commands()) {
      std::string head = std::string(c.name) + (c.arguments.empty() ? "" : " ") + std::string(c.arguments);
      // Pads short heads to one column; a longer head is never cut and pushes its help text to the
      // right.
      if (head.size() < 36) head.resize(36, ' ');
      con.out_ << "  " << head << "  " << c.help << '\n';
    }
    return {};
  }
};

// The single list of commands, built at the first call. Dispatch, help, usage lines and name
// suggestions all read it, so a new row is enough to add a command, and help prints the rows in
// this order. The two numbers are the least and most arguments; the flag after them marks a query,
// whose run function has to return the value to print.
const std::vector<Console::Impl::Command>& Console::Impl::commands() {
  static const std::vector<Command> table = {
      {"load", "<scene>", "load a scene now", 1, 1, false, &cmdLoad},
      {"frames", "<n>", "run n frames", 1, 1, false, &cmdFrames},
      {"seconds", "<s>", "run frames until s seconds of game time have passed", 1, 1, false, &cmdSeconds},
      {"realseconds", "<s>", "run frames until s real seconds have passed", 1, 1, false, &cmdRealSeconds},
      {"framedt", "<s>", "set the real duration of one frame", 1, 1, false, &cmdFrameDt},
      {"timescale", "<x>", "set the game clock's speed (0 pauses it)", 1, 1, false, &cmdTimeScale},
      {"press", "<key>", "hold a key down", 1, 1, false, &cmdPress},
      {"release", "<key>", "let a key go", 1, 1, false, &cmdRelease},
      {"tap", "<key>", "press a key, run one frame, release it", 1, 1, false, &cmdTap},
      {"back", "", "tap the back key (Escape)", 0, 0, false, &cmdBack},
      {"axis", "<name> <value>", "set a named input axis", 2, 2, false, &cmdAxis},
      {"touch-down", "<x> <y> [finger]", "put a finger (0: the mouse) down at screen pixels", 2, 3, false, &cmdTouchDown},
      {"touch-move", "<x> <y> [finger]", "move a finger that is down (finger 0 also moves the pointer)", 2, 3, false, &cmdTouchMove},
      {"touch-up", "[finger]", "lift a finger", 0, 1, false, &cmdTouchUp},
      {"drag", "<x1> <y1> <x2> <y2> [frames]", "press, move over frames (default 10), release; runs frames", 4, 5, false, &cmdDrag},
      {"scroll", "<amount>", "turn the scroll wheel for the next frame", 1, 1, false, &cmdScroll},
      {"click", "<path>", "click the Button of an object", 1, 1, false, &cmdClick},
      {"toggle", "<path>", "click the Toggle of an object", 1, 1, false, &cmdToggle},
      {"call", "<path> <Type>.<op> [args...]", "call a registered (or Class.op static) operation; prints a result", 1, kAny, true, &cmdCall},
      {"get", "[<path>] <Type>.<field>", "print a field (a static field without a path)", 1, 2, true, &cmdGet},
      {"set", "[<path>] <Type>.<field> <value>", "set a field (a static field without a path)", 2, 3, false, &cmdSet},
      {"shown", "<path>", "print whether an object is shown in the hierarchy", 1, 1, true, &cmdShown},
      {"show", "<path>", "show an object (its own shown flag)", 1, 1, false, &cmdShow},
      {"hide", "<path>", "hide an object (its own shown flag)", 1, 1, false, &cmdHide},
      {"label", "<path>", "print the text of an object's Text", 1, 1, true, &cmdLabel},
      {"scene", "", "print the current scene's name", 0, 0, true, &cmdScene},
      {"time", "", "print the game time in seconds", 0, 0, true, &cmdTime},
      {"frame", "", "print the number of frames run", 0, 0, true, &cmdFrame},
      {"volume", "", "print the master volume in force (0 to 1)", 0, 0, true, &cmdVolume},
      {"quality", "", "print the graphics quality level in force (0 Very Low to 5 Ultra)", 0, 0, true, &cmdQuality},
      {"log-has", "<text...>", "print whether a log line contains the text", 1, kAny, true, &cmdLogHas},
      {"count-tag", "<tag>", "print how many shown objects have the tag", 1, 1, true, &cmdCountTag},
      {"expect", "<query...> == <value>", "fail unless the query gives the value (also !=)", 3, kAny, false, &cmdExpect},
      {"wait-until", "<s> <query...> == <value>", "run frames until the condition holds; fail after s game seconds", 4, kAny, false, &cmdWaitUntil},
      {"let", "<name> <query...>", "remember a query's value as $name for later lines", 2, kAny, false, &cmdLet},
      {"playing", "<path>", "print whether the object's AudioSource is playing", 1, 1, true, &cmdPlaying},
      {"plays", "<path>", "print how often the object's AudioSource was started", 1, 1, true, &cmdPlays},
      {"events", "[<name>]", "print the analytics events sent so far (of one name)", 0, 1, true, &cmdEvents},
      {"event-count", "[<name>]", "print how many analytics events were sent (of one name)", 0, 1, true, &cmdEventCount},
      {"dump", "[<path>]", "print the state of the run, or of one object, as JSON", 0, 1, false, &cmdDump},
      {"screenshot", "<file> [<multiple>]", "write the next drawn frame as a PNG", 1, 2, false, &cmdScreenshot},
      {"echo", "<words...>", "print the words", 0, kAny, false, &cmdEcho},
      {"log", "", "print the log lines since the last log command", 0, 0, false, &cmdLog},
      {"allow-errors", "on|off", "whether errors the game logs fail the script", 1, 1, false, &cmdAllowErrors},
      {"types", "[<Type>]", "list the registered types, or one type's fields and operations", 0, 1, false, &cmdTypes},
      {"help", "", "list the commands", 0, 0, false, &cmdHelp},
      {"quit", "", "stop the script", 0, 0, false, &cmdQuit},
  };
  return table;
}

// ---- the console -----------------------------------------------------------------------

Console::Console(Engine& engine, std::ostream& out, std::string scriptName)
    : engine_(engine), out_(out), err_(&out), scriptName_(std::move(scriptName)) {
  takeLog();  // lines from before the script are history, not its errors
  newErrors_.clear();
}

Console::~Console() = default;

void Console::setFrameDuration(double seconds) {
  // A value that is not usable is ignored and the old one stays, which keeps frameDt_ above 0 for
  // the divisions in the frame commands.
  if (std::isfinite(seconds) && seconds > 0) frameDt_ = seconds;
}

// Moves the engine's log into history_ and returns how many error lines were among the new ones.
// Error texts are also gathered in newErrors_, which execute empties at the start of each line.
std::size_t Console::takeLog() {
  const std::size_t errorsBefore = newErrors_.size();
  Log& log = engine_.log();
  for (const LogEntry& e : log.entries()) {
    if (e.level == LogLevel::Error) newErrors_.push_back(e.text);
    history_.push_back(e);
    // Trimmed after every added line, so the history never holds more than the limit once this
    // returns.
    if (history_.size() > kLogLinesKept) {
      history_.pop_front();
      ++historyDropped_;
    }
  }
  // Without this the next call would read the same lines again and count their errors twice.
  log.clear();
  // A difference and not the size: with errors allowed, newErrors_ may still hold some from
  // earlier frames of the same line.
  return newErrors_.size() - errorsBefore;
}

bool Console::execute(const std::string& line) {
  // Blank lines and comments count too, so the number in a message matches the line in the script.
  ++line_;
  newErrors_.clear();
  try {
    std::vector<ConsoleWord> words;
    try {
      words = tokenizeConsoleLine(line);
    } catch (const DataError& e) {
      // Turns a tokenizer error into a Failure, so it gets the same message format and status as
      // other script mistakes.
      scriptError(e.what());
    }
    if (!words.empty()) Impl::dispatch(*this, words);
    // Catches errors logged by commands that run no frame, such as call or set. Those from frames
    // have already been taken, and have thrown, in runFrame.
    if (takeLog() > 0 && !allowErrors_) Impl::failOnLoggedErrors(*this);
    out_.flush();
    return true;
  } catch (const Failure& f) {
    // Takes what the failed line still left in the engine's log, so that its errors are not blamed
    // on the next line when the script keeps going.
    takeLog();
    out_.flush();
    *err_ << scriptName_ << ':' << line_ << ": " << f.message << std::endl;
    // Only the first failure sets the exit status; later ones are printed but do not change it.
    if (status_ == kConsolePassed) status_ = f.status;
    return false;
  }
}

// Reads lines until the input ends, quit is given, or a line fails without keepGoing_ set. The
// returned status is that of the first failure, or kConsolePassed if there was none.
int Console::run(std::istream& in) {
  std::string line;
  while (!quit_) {
    if (prompt_) out_ << "> " << std::flush;
    if (!std::getline(in, line)) {
      // The input ended right behind a prompt, so the line is finished before whatever prints
      // next.
      if (prompt_) out_ << '\n';
      break;
    }
    // Scripts with Windows line ends leave a carriage return here, because std::getline removes
    // only the newline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!execute(line) && !keepGoing_) break;
  }
  out_.flush();
  return status_;
}

}  // namespace qm
