// The registry: every registered field loads and reads back, operations are called
// by name with converted arguments, and the values read like the data they came from.

#include "tests/support/fixture.h"
#include "platform/core/registry.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

TEST(Reflection, EveryRegisteredFieldOfEveryTypeReadsBackWhatItLoads) {
  auto engine = makeEngine();
  SceneObject& obj = engine->createObject("Probe");
  for (const TypeInfo* type : Registry::global().types()) {
    // A type without a create function cannot be added to an object, so there is nothing to read
    // its fields from.
    if (!type->create) continue;
    Component& c = obj.addComponent(*type);
    for (const FieldInfo& f : type->fields) {
      const Value saved = f.save(c);
      NoReferenceContext ctx;
      // Nulls, strings, objects and values with a "template" entry are only saved here, not loaded
      // back. The rest starts from the defaults of a new component.
      if (!saved.isNull() && !saved.isString() && !saved.isObject() && saved.find("template") == nullptr) {
        // Plain values: a second load of the saved form changes nothing.
        try {
          f.load(c, saved, ctx);
        } catch (const DataError& e) {
          // Records the failure without ending the test, so one run lists every field that refuses
          // its own value.
          ADD_FAILURE() << type->name << "." << f.name << " cannot load its own value " << saved.toJson() << ": "
                        << e.what();
          continue;
        }
        EXPECT_EQ(f.save(c), saved) << type->name << "." << f.name;
      }
    }
  }
}

TEST(Reflection, FieldsLoadFromSceneDataAndSaveTheSameValues) {
  auto engine = makeEngine();
  const char* holder = R"({"type": "Holder", "flag": true, "count": -12, "amount": 0.1, "label": "Bin \"7\"",
      "offset": [1.5, -2, 3], "turn": [0, 90, 0], "weights": [0.25, 4], "target": "Depot/Yard",
      "peer": "Depot", "targets": ["Depot", "Depot/Yard", null], "blueprint": {"template": "TestBin"}})";
  loadScene(*engine, std::string(R"({"objects": [{"name": "Depot", "components": [)") + holder +
                         R"(], "children": [{"name": "Yard"}]}]})");
  // The same text is put into the scene and parsed on its own as the expectation, so the two
  // cannot drift apart.
  const Value input = Value::parseJson(holder);
  Holder& h = *objectAt(*engine, "Depot").getComponent<Holder>();
  for (const FieldInfo& f : h.type().fields) {
    const Value* expected = input.find(f.name);
    // The loop runs over the type's fields and not over the data, so a field added to Holder
    // without a value in the text above fails here.
    ASSERT_NE(expected, nullptr) << f.name;
    EXPECT_EQ(f.save(h), *expected) << f.name << ": " << f.save(h).toJson() << " vs " << expected->toJson();
  }
}

TEST(Reflection, OperationsConvertTheirArgumentsAndReturnResults) {
  auto engine = makeEngine();
  Holder& h = engine->createObject("H").addComponent<Holder>();
  const OpInfo* add = h.type().op("Add");
  ASSERT_NE(add, nullptr);
  NoReferenceContext ctx;
  EXPECT_EQ(add->call(h, {Value(2), Value(40)}, ctx), Value(42));
  // Too few arguments must be refused, and so must text where a number belongs, instead of being
  // filled in or turned to zero.
  EXPECT_THROW(add->call(h, {Value(2)}, ctx), DataError);
  EXPECT_THROW(add->call(h, {Value("two"), Value(1)}, ctx), DataError);
  // An operation without a result gives a null value; its effect shows in the count, which went
  // from 0 to 1.
  EXPECT_TRUE(h.type().op("Bump")->call(h, {}, ctx).isNull());
  EXPECT_EQ(h.count, 1);
}

TEST(Reflection, EnumerationsReadNamesOrNumbersAndWriteNames) {
  enum class Gear { Reverse = -1, Neutral = 0, First = 1 };
  registerEnum<Gear>("Gear", {{"Reverse", Gear::Reverse}, {"Neutral", Gear::Neutral}, {"First", Gear::First}});
  NoReferenceContext ctx;
  Gear g = Gear::Neutral;
  FieldTraits<Gear>::load(g, Value("First"), ctx);
  EXPECT_EQ(g, Gear::First);
  // The number is the enumerator's own value and not its place in the list: -1 is Reverse, which
  // is listed first.
  FieldTraits<Gear>::load(g, Value(-1), ctx);
  EXPECT_EQ(g, Gear::Reverse);
  EXPECT_EQ(FieldTraits<Gear>::save(Gear::Neutral), Value("Neutral"));
  // Written out by hand because EXPECT_THROW cannot look at the message. FAIL() catches the case
  // where nothing is thrown.
  try {
    FieldTraits<Gear>::load(g, Value("Second"), ctx);
    FAIL();
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'Second' is not a value of Gear (Reverse, Neutral, First)"));
  }
  EXPECT_THROW(FieldTraits<Gear>::load(g, Value(7), ctx), DataError);
}

TEST(Reflection, NumbersAreCheckedForTheirFieldType) {
  NoReferenceContext ctx;
  std::int32_t i = 0;
  // 2^40 does not fit into 32 bits and 2.5 is not whole; both are refused rather than cut. 3.0 has
  // no fraction and is accepted.
  EXPECT_THROW(FieldTraits<std::int32_t>::load(i, Value(std::int64_t{1} << 40), ctx), DataError);
  EXPECT_THROW(FieldTraits<std::int32_t>::load(i, Value(2.5), ctx), DataError);
  FieldTraits<std::int32_t>::load(i, Value(3.0), ctx);
  EXPECT_EQ(i, 3);
  float f = 0;
  EXPECT_THROW(FieldTraits<float>::load(f, Value(1e300), ctx), DataError);
  // Widened to double, 0.1f is 0.100000001490116, so saving must pick the short form that reads
  // back as the same float.
  EXPECT_EQ(FieldTraits<float>::save(0.1f).toJson(), "0.1");
}

TEST(Reflection, EulerAnglesRoundTripThroughRotations) {
  const Vec3 cases[] = {{0, 0, 0}, {0, 90, 0}, {30, 45, 60}, {350, 10, 5}, {0, 270, 90}, {10, 200, 0}};
  for (const Vec3& e : cases) {
    const Quat q = quatFromEuler(e);
    const Quat back = quatFromEuler(eulerFromQuat(q));
    // Rotations are compared and not angles, since several triples describe one rotation: 350 may
    // come back as -10. A quaternion and its negative also turn the same way, so only the size of
    // the dot product counts.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
  }
  // Heading turns forward about the up axis: 90 degrees faces +X.
  const Vec3 f = quatFromEuler({0, 90, 0}) * kForward;
  EXPECT_NEAR(glm::distance(f, kRight), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(lookRotation(kRight) * kForward, kRight), 0.0f, 1e-5f);
}

TEST(Reflection, RegistrationRejectsReservedAndRepeatedFieldNames) {
  struct Bad : Component {
    bool on = false;
    static void reflect(TypeBuilder<Bad>& t) { t.field("enabled", &Bad::on); }
  };
  EXPECT_THROW(Registry::global().add<Bad>("BadEnabled"), std::logic_error);
  // A refused type must not stay behind half registered under its name.
  EXPECT_EQ(Registry::global().find("BadEnabled"), nullptr);
}

// Declared types name themselves once; registration takes the name from the class
// and includes every base's fields and operations, the nearest base's first.
struct DeclaredBase : Component {
  QM_COMPONENT(DeclaredBase, Component)
  int baseValue = 0;
  void bump() { ++baseValue; }
};
// Only the class's own members are listed here; derived types get them through the base named in
// their declaration.
void DeclaredBase::reflect(TypeBuilder<DeclaredBase>& t) { t.field("baseValue", &DeclaredBase::baseValue).op("bump", &DeclaredBase::bump); }
struct DeclaredMiddle : DeclaredBase {
  QM_COMPONENT(DeclaredMiddle, DeclaredBase)
  float middleValue = 0;
};
void DeclaredMiddle::reflect(TypeBuilder<DeclaredMiddle>& t) { t.field("middleValue", &DeclaredMiddle::middleValue); }
struct DeclaredLeaf : DeclaredMiddle {
  QM_COMPONENT(DeclaredLeaf, DeclaredMiddle)
  bool leafValue = false;
};
void DeclaredLeaf::reflect(TypeBuilder<DeclaredLeaf>& t) { t.field("leafValue", &DeclaredLeaf::leafValue); }

TEST(Reflection, DeclaredTypesRegisterUnderTheirOwnNameWithEveryBaseField) {
  const TypeInfo& info = Registry::global().add<DeclaredLeaf>();
  EXPECT_EQ(info.name, "DeclaredLeaf");
  std::vector<std::string> names;
  for (const FieldInfo& f : info.fields) names.push_back(f.name);
  // The outermost base's field comes first and the class's own field last.
  EXPECT_EQ(names, (std::vector<std::string>{"baseValue", "middleValue", "leafValue"}));
  ASSERT_NE(info.op("bump"), nullptr);
  // The returned reference is the registry's own entry, not a copy, so a later lookup gives the
  // same address.
  EXPECT_EQ(Registry::global().find("DeclaredLeaf"), &info);

  const TypeInfo* renderer = Registry::global().find("MeshRenderer");
  ASSERT_NE(renderer, nullptr);
  EXPECT_NE(renderer->field("material"), nullptr);
  EXPECT_NE(renderer->op("setMaterial"), nullptr);
}

}  // namespace
}  // namespace qm::test
