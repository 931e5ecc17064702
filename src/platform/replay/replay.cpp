/*
 * Digests the state of a running game, addresses objects by their position in the scene tree and
 * carries out stored actions on a live engine; the recorder and the player are built on these. The
 * recorder copies the start state, lets the engine's frame and step callbacks fill the file, and
 * seals it in finish(). The player goes the other way: start(), then stepFrame() until atEnd(),
 * then finish(), while the same callbacks feed in the recorded input and compare digests. Both sit
 * in the engine's one frame observer slot, so setting one displaces the other.
 */
#include "platform/replay/replay.h"

#include "platform/core/digest.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>

namespace qm {

namespace {

// Each kind puts its own tag byte first and containers add their size, so values with the same
// leaves stay apart: [1,[2]] and [[1],2] would otherwise both feed in just 1 and 2.
void addValue(Digest& d, const Value& v) {
  if (v.isNull()) {
    d.add(std::uint8_t{0});
  } else if (v.isBool()) {
    d.add(std::uint8_t{1}).add(v.asBool());
  } else if (v.isInt()) {
    d.add(std::uint8_t{2}).add(v.asInt());
  } else if (v.isNumber()) {
    d.add(std::uint8_t{3}).add(v.asDouble());
  } else if (v.isString()) {
    d.add(std::uint8_t{4}).text(v.asString());
  } else if (v.isArray()) {
    d.add(std::uint8_t{5}).add(static_cast<std::uint64_t>(v.asArray().size()));
    for (const Value& e : v.asArray()) addValue(d, e);
  } else if (v.isObject()) {
    d.add(std::uint8_t{6}).add(static_cast<std::uint64_t>(v.asObject().size()));
    for (const auto& [k, e] : v.asObject()) {
      d.text(k);
      addValue(d, e);
    }
  }
}

// Resolves references in action values the way the console does: by name paths.
class ActionContext final : public BindContext {
 public:
  explicit ActionContext(Engine& engine) : engine_(engine) {}
  // Fixups run at once, so whatever an action refers to must already exist when its value is
  // loaded.
  void defer(std::function<void()> fixup) override { fixup(); }
  // A name path, or "#" and a place (objectAtPlace) where names repeat.
  SceneObject& resolveObject(std::string_view path) override {
    // A leading '#' is taken as a place, so an object whose own name starts with '#' can be
    // reached here by place but not by name.
    if (path.starts_with('#')) {
      if (SceneObject* o = objectAtPlace(engine_, path.substr(1))) return *o;
      throw DataError("no object at place " + std::string(path.substr(1)));
    }
    if (SceneObject* o = engine_.find(path)) return *o;
    throw DataError("no object '" + std::string(path) + "'");
  }
  SceneObject& resolveTemplate(std::string_view name) override {
    // The caller gets the engine's template itself, not an instance: a write through this
    // reference changes the asset.
    return const_cast<SceneObject&>(engine_.templateAsset(name));
  }

 private:
  Engine& engine_;
};

// Returns the first match in component order. The test is isInstance, not a comparison of names,
// and when an object has several matching components the later ones cannot be addressed.
Component& componentOf(SceneObject& o, const std::string& typeName) {
  const TypeInfo* type = Registry::global().find(typeName);
  if (!type) throw DataError("unknown component type '" + typeName + "'");
  for (const auto& c : o.components()) {
    if (type->isInstance(*c)) return *c;
  }
  throw DataError("'" + o.path() + "' has no " + typeName);
}

Value parseValue(const std::string& json) {
  try {
    return Value::parseJson(json);
  } catch (const std::exception& e) {
    throw DataError("the value '" + json + "' is not JSON: " + e.what());
  }
}

// The name is about to be joined to the data directory. A slash would lead to another folder (an
// absolute path even replaces the directory in the join), "." and ".." are folders themselves, and
// a zero byte would end the name early in the system call.
bool validDataFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::uint64_t runStateDigest(Engine& engine) {
  Digest d;
  engine.system<PhysicsWorld>().addStateTo(d);
  // A field that cannot be read (the ads' counters in a run without ads) is left
  // out from then on: it would throw at every step, and throwing is slow.
  static std::set<const StaticField*> unreadable;
  const Registry& registry = Registry::global();
  for (const std::string& name : registry.staticNames()) {
    const StaticInfo* info = registry.findStatic(name);
    for (const StaticField& f : info->fields) {
      if (!f.save || unreadable.contains(&f)) continue;
      try {
        // When save() throws, addValue has not yet run, so a failed field adds nothing to the
        // digest, the same as one skipped on later steps.
        addValue(d, f.save());
      } catch (const std::exception&) {
        unreadable.insert(&f);
      }
    }
  }
  return d.value();
}

// Climbs from the object to its root noting the index at each level, then writes them in reverse:
// child 5 of child 0 of root 2 collects 5, 0, 2 and gives "2/0/5".
std::string placeOf(const SceneObject& object) {
  std::vector<std::size_t> indices;
  for (const SceneObject* o = &object; o; o = o->parent()) {
    const auto& siblings = o->parent() ? o->parent()->children() : o->engine().roots();
    std::size_t i = 0;
    while (i < siblings.size() && siblings[i].get() != o) ++i;
    indices.push_back(i);
  }
  std::string out;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += std::to_string(*it);
  }
  return out;
}

// Takes one index per round: "2/0/5" picks root 2, then its child 0, then that one's child 5. An
// empty place, a part that is not a number or an index past the end of its list gives nullptr.
SceneObject* objectAtPlace(const Engine& engine, std::string_view place) {
  SceneObject* at = nullptr;
  while (!place.empty()) {
    const std::size_t slash = place.find('/');
    const std::string_view part = place.substr(0, slash);
    std::size_t i = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), i);
    // The whole part has to be digits: "2x" stops before its end, "-1" does not parse as unsigned,
    // and a number too big for size_t sets ec.
    if (ec != std::errc() || ptr != part.data() + part.size() || part.empty()) return nullptr;
    const auto& list = at ? at->children() : engine.roots();
    if (i >= list.size()) return nullptr;
    at = list[i].get();
    if (slash == std::string_view::npos) break;
    place = place.substr(slash + 1);
    // Without this, "2/" would end the loop and pass for "2".
    if (place.empty()) return nullptr;
  }
  return at;
}

Value performReplayAction(Engine& engine, const ReplayAction& a) {
  // Noted before it is done, so an action that throws below is still in the recording.
  if (ReplayRecorder* r = ReplayRecorder::of(engine)) r->noteAction(a);
  ActionContext ctx(engine);
  SceneObject* object = nullptr;
  // An empty place means the action is aimed at a static class. This field is always a place,
  // while references inside the value go through ctx, which also takes name paths.
  if (!a.object.empty()) {
    object = objectAtPlace(engine, a.object);
    if (!object) throw DataError("no object at place " + a.object);
  }
  switch (a.kind) {
    case ReplayAction::Kind::LoadScene: {
      const std::string error = engine.loadSceneNow(a.name);
      if (!error.empty()) throw DataError("scene '" + a.name + "' was not loaded: " + error);
      return {};
    }
    case ReplayAction::Kind::TimeScale: engine.setTimeScale(parseValue(a.value).asDouble()); return {};
    case ReplayAction::Kind::Show:
      if (!object) throw DataError("showing or hiding needs an object");
      object->setShown(parseValue(a.value).asBool());
      return {};
    case ReplayAction::Kind::Call: {
      const Value args = parseValue(a.value);
      if (!args.isArray()) throw DataError("the arguments are not an array");
      if (!object) {
        const StaticInfo* s = Registry::global().findStatic(a.type);
        const StaticOp* op = s ? s->op(a.name) : nullptr;
        if (!op) throw DataError("no static operation " + a.type + "." + a.name);
        return op->call(args.asArray(), ctx);
      }
      Component& c = componentOf(*object, a.type);
      // The type lookup cannot be null here, since componentOf has already thrown for an unknown
      // type.
      const OpInfo* op = Registry::global().find(a.type)->op(a.name);
      if (!op) throw DataError("no operation " + a.type + "." + a.name);
      return op->call(c, args.asArray(), ctx);
    }
    case ReplayAction::Kind::Set: {
      const Value v = parseValue(a.value);
      if (!object) {
        const StaticInfo* s = Registry::global().findStatic(a.type);
        const StaticField* f = s ? s->field(a.name) : nullptr;
        // A field that can be read but not set is reported like a missing one.
        if (!f || !f->load) throw DataError("no static field " + a.type + "." + a.name);
        f->load(v, ctx);
        return {};
      }
      // Transform is handled before the component lookup, through the object's own setters.
      // Vectors and quaternions hold no references, hence the empty context.
      if (a.type == "Transform") {
        NoReferenceContext none;
        if (a.name == "position" || a.name == "localPosition" || a.name == "localScale") {
          Vec3 p;
          FieldTraits<Vec3>::load(p, v, none);
          if (a.name == "position") object->setPosition(p);
          else if (a.name == "localPosition") object->setLocalPosition(p);
          else object->setLocalScale(p);
          return {};
        }
        if (a.name == "rotation" || a.name == "localRotation") {
          Quat q;
          FieldTraits<Quat>::load(q, v, none);
          if (a.name == "rotation") object->setRotation(q);
          else object->setLocalRotation(q);
          return {};
        }
        throw DataError("Transform has no field '" + a.name + "'");
      }
      Component& c = componentOf(*object, a.type);
      const FieldInfo* f = Registry::global().find(a.type)->field(a.name);
      // A registered field called "enabled" wins; the component's own switch is used when the type
      // has none.
      if (!f && a.name == "enabled") {
        c.setEnabled(v.asBool());
        return {};
      }
      if (!f) throw DataError("no field " + a.type + "." + a.name);
      f->load(c, v, ctx);
      return {};
    }
  }
  throw DataError("an action of unknown kind");
}

// ---- recorder ------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(Engine& engine, const ReplayStart& start) : engine_(engine) {
  file_.gameVersion = start.gameVersion;
  file_.contentDigest = contentDigest(start.contentDir);
  file_.mode = start.mode;
  file_.level = start.level;
  file_.random = engine.random().state();
  file_.clock = engine.clockState();
  file_.qualityLevel = engine.device().qualityLevel;
  file_.settings = start.settings;
  file_.keptTemplates = start.keptTemplates;
  const Registry& registry = Registry::global();
  for (const std::string& name : registry.staticNames()) {
    for (const StaticField& f : registry.findStatic(name)->fields) {
      if (!f.save || !f.load) continue;
      // Only what can be set again: a field that cannot be read now, or only read
      // (the ads' counters), is left out.
      try {
        const Value v = f.save();
        if (v.isNull()) continue;
        ActionContext ctx(engine);
        // Loading back the value just read shows that it can be set. A field that throws here is
        // not listed, because ReplayPlayer::start gives up on any listed field it cannot set.
        f.load(v, ctx);
        file_.statics.emplace_back(name + "." + f.name, v.toJson());
      } catch (const std::exception&) {
      }
    }
  }
  for (const std::string& name : start.dataFiles) {
    std::ifstream in(engine.dataDirectory() / name, std::ios::binary);
    // A file that cannot be opened is left out of the recording, so the player does not create it
    // either.
    if (!in) continue;
    file_.dataFiles.emplace_back(name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  // Set last: the start state is complete before the first callback, and a throw above leaves the
  // engine's observer alone.
  engine.setFrameObserver(this);
}

ReplayRecorder::~ReplayRecorder() {
  // Another observer may have taken the slot since; that one must stay.
  if (engine_.frameObserver() == this) engine_.setFrameObserver(nullptr);
}

// Null when nothing watches or when the observer is a ReplayPlayer, which is why actions done
// during playback are not recorded again.
ReplayRecorder* ReplayRecorder::of(const Engine& engine) { return dynamic_cast<ReplayRecorder*>(engine.frameObserver()); }

void ReplayRecorder::noteAction(ReplayAction action) {
  if (finished_) return;
  // The first load names the run's scene, unless setScene has already given one.
  if (action.kind == ReplayAction::Kind::LoadScene && file_.scene.empty()) file_.scene = action.name;
  pending_.push_back(std::move(action));
}

void ReplayRecorder::setScene(std::string scene) { file_.scene = std::move(scene); }

void ReplayRecorder::follow(const SceneObject& object) {
  followed_ = Ref<SceneObject>(const_cast<SceneObject&>(object));
  // Samples are counted from this step, and a path kept for an earlier object is dropped. Followed
  // from step 10, the first sample comes at step 10 + kTrackSteps.
  file_.trackFromStep = steps();
  file_.track.clear();
}

void ReplayRecorder::frameStarting(double realSeconds) {
  if (finished_) return;
  ReplayFrame& f = file_.frames.emplace_back();
  f.realSeconds = realSeconds;
  f.input = engine_.input().snapshot();
  f.actions = std::move(pending_);
  // A moved-from vector has no promised contents, so it is emptied before the next frame's actions
  // arrive.
  pending_.clear();
}

void ReplayRecorder::stepDone() {
  if (finished_) return;
  const std::uint64_t d = runStateDigest(engine_);
  // Each step keeps the low 16 bits (0x1122334455667788 leaves 0x7788) to stay small; the full
  // value is kept once every kCheckpointSteps steps.
  file_.stepDigests.push_back(static_cast<std::uint16_t>(d));
  if (file_.stepDigests.size() % ReplayFile::kCheckpointSteps == 0) file_.checkpoints.push_back(d);
  if (followed_ && (file_.stepDigests.size() - file_.trackFromStep) % ReplayFile::kTrackSteps == 0)
    file_.track.push_back(TrackSample{followed_->position(), followed_->rotation()});
}

// A second call changes nothing and returns the same file, whatever its arguments.
ReplayFile ReplayRecorder::finish(std::string outcome, double playSeconds) {
  if (!finished_) {
    // Actions noted after the last frame have no frame to travel with. They have already taken
    // effect when the digest is read, so ReplayPlayer::finish performs them before taking its own.
    file_.finalActions = std::move(pending_);
    pending_.clear();
    file_.finalDigest = runStateDigest(engine_);
    file_.outcome = std::move(outcome);
    file_.playSeconds = playSeconds;
    finished_ = true;
    if (engine_.frameObserver() == this) engine_.setFrameObserver(nullptr);
  }
  return file_;
}

// ---- player --------------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(Engine& engine, const ReplayFile& file) : engine_(engine), file_(file) {
  // file_ is a reference, so the caller's ReplayFile must outlive the player.
  engine.setFrameObserver(this);
}

ReplayPlayer::~ReplayPlayer() {
  if (engine_.frameObserver() == this) engine_.setFrameObserver(nullptr);
}

// Call once, before the first stepFrame. The static fields go last, so whatever making the kept
// templates did to them is overwritten with the recorded values.
void ReplayPlayer::start() {
  for (const auto& [name, bytes] : file_.dataFiles) {
    if (!validDataFileName(name)) throw ReplayError("the replay names a data file '" + name + "' outside its folder");
    const std::filesystem::path path = engine_.dataDirectory() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw ReplayError("cannot write '" + path.string() + "' to start the replay");
  }
  engine_.restoreClock(file_.clock);
  engine_.random().restore(file_.random);
  engine_.device().qualityLevel = file_.qualityLevel;
  for (const std::string& t : file_.keptTemplates) {
    try {
      engine_.keepAcrossLoads(engine_.instantiate(engine_.templateAsset(t)));
    } catch (const std::exception& e) {
      throw ReplayError("the replay starts with an object from the template '" + t + "': " + e.what());
    }
  }
  const Registry& registry = Registry::global();
  ActionContext ctx(engine_);
  for (const auto& [name, json] : file_.statics) {
    const std::size_t dot = name.find('.');
    // A name without a dot finds no class and ends in the error below.
    const StaticInfo* s = dot == std::string::npos ? nullptr : registry.findStatic(name.substr(0, dot));
    const StaticField* f = s ? s->field(name.substr(dot + 1)) : nullptr;
    if (!f || !f->load) throw ReplayError("the replay sets '" + name + "', which this game does not have");
    try {
      f->load(parseValue(json), ctx);
    } catch (const std::exception& e) {
      throw ReplayError("the replay's value of '" + name + "' cannot be set: " + e.what());
    }
  }
}

void ReplayPlayer::stepFrame() {
  if (atEnd()) return;
  const ReplayFrame& f = file_.frames[next_];
  for (const ReplayAction& a : f.actions) {
    try {
      performReplayAction(engine_, a);
    } catch (const std::exception& e) {
      // Steps so far may all have matched, so the next one is the first that cannot.
      noteParted(steps_ + 1);
      throw ReplayError("frame " + std::to_string(next_ + 1) + ": the recorded action (" + a.type + "." + a.name +
                        ") failed: " + e.what());
    }
  }
  // frameStarting reads frames[next_] from inside this call, so next_ moves on only after the
  // frame has run.
  inFrame_ = true;
  engine_.frame(f.realSeconds);
  inFrame_ = false;
  ++next_;
}

void ReplayPlayer::finish() {
  if (finishedRun_) return;
  for (const ReplayAction& a : file_.finalActions) {
    try {
      performReplayAction(engine_, a);
    } catch (const std::exception& e) {
      throw ReplayError("after the last frame: the recorded action (" + a.type + "." + a.name + ") failed: " + e.what());
    }
  }
  finalDigest_ = runStateDigest(engine_);
  // Fewer steps than recorded: it parted at the first missing one. Every step the
  // same but the final state not: after the last step.
  if (steps_ < file_.steps() || finalDigest_ != file_.finalDigest) noteParted(steps_ + 1);
  finishedRun_ = true;
}

bool ReplayPlayer::matches() const { return parted_ == 0 && (!finishedRun_ || finalDigest_ == file_.finalDigest); }

void ReplayPlayer::frameStarting(double) {
  // Replaces the live input with the recorded one. A frame run outside stepFrame keeps the live
  // input.
  if (inFrame_) engine_.input().restore(file_.frames[next_].input);
}

void ReplayPlayer::stepDone() {
  // Counting goes on after the runs part, though the digests are no longer taken.
  ++steps_;
  if (parted_ != 0) return;
  // Has to come before the lookup below, which has no entry for a step past the recorded ones.
  if (steps_ > file_.steps()) return noteParted(steps_);
  const std::uint64_t d = runStateDigest(engine_);
  if (static_cast<std::uint16_t>(d) != file_.stepDigests[steps_ - 1]) return noteParted(steps_);
  // Two different states share their low 16 bits about once in 65536, so a miss can slip past the
  // line above; the full digest catches it here. Entry 0 belongs to step kCheckpointSteps.
  if (steps_ % ReplayFile::kCheckpointSteps == 0 && d != file_.checkpoints[steps_ / ReplayFile::kCheckpointSteps - 1])
    noteParted(steps_);
}

}  // namespace qm
