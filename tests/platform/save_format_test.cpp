// The MS-NRBF reader and writer on a small graph of their own: a depot with a list
// of crates, the crates in a library of their own.

#include "platform/save/nrbf.h"
#include "platform/save/record.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using nrbf::MemberType;
using nrbf::PrimitiveType;
using W = nrbf::Writer;

constexpr const char* kDepotLib = "Depot.Records, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kCrateLib = "Crate.Records, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";

struct Crate {
  std::int32_t Id = 0;
  nrbf::NullableString Label;
  float Weight = 0;
  bool Sealed = false;
  bool operator==(const Crate&) const = default;
  // Maps the stream's member names to fields, in the order the members stand in a record. The
  // static is built once, on the first call, so the reference returned stays valid for the rest of
  // the program.
  static const nrbf::RecordType<Crate>& type() {
    static const auto t = nrbf::RecordType<Crate>("Crate", kCrateLib)
                              .field("Id", &Crate::Id)
                              .field("Label", &Crate::Label)
                              .field("Weight", &Crate::Weight)
                              .field("Sealed", &Crate::Sealed);
    return t;
  }
};

struct Depot {
  std::int32_t Bay = 0;
  nrbf::RecordList<Crate> Crates;
  bool operator==(const Depot&) const = default;
  static const nrbf::RecordType<Depot>& type() {
    static const auto t =
        nrbf::RecordType<Depot>("Depot", kDepotLib).field("Bay", &Depot::Bay).field("Crates", &Depot::Crates, Crate::type());
    return t;
  }
};

const std::string kListName = "System.Collections.Generic.List`1[[Crate, " + std::string(kCrateLib) + "]]";
const std::string kLabel = "Gravel \xCE\xB1";  // "Gravel α"

// What every accepted form below holds: two crates in an array of four.
Depot expectedDepot() {
  // Built with add(), so that the list ends with capacity 4 and version 2, the same numbers the
  // hand-written streams put in the array length and _version.
  Depot d;
  d.Bay = 7;
  d.Crates.add(Crate{1, kLabel, 1.5f, true});
  d.Crates.add(Crate{2, std::nullopt, 0.25f, false});
  return d;
}

// ---- hand-written streams ----------------------------------------------------------

std::vector<W::Member> crateMembers(MemberType weight = MemberType::primitiveOf(PrimitiveType::Single)) {
  // The member order is the order in which crateRecords writes the values. The weight parameter
  // lets a test declare that one member wrongly and leave the others right.
  return {{"Id", MemberType::primitiveOf(PrimitiveType::Int32)},
          {"Label", MemberType::string()},
          {"Weight", weight},
          {"Sealed", MemberType::primitiveOf(PrimitiveType::Boolean)}};
}
const std::string_view kCrateNames[] = {"Id", "Label", "Weight", "Sealed"};
const std::string_view kListNames[] = {"_items", "_size", "_version"};

// The ways a stream may lay out the expected depot. Ids: depot 1, list 2, array 3,
// crates 4 and 5, the label 6; libraries 10 (depot), 11 (crate), 12 (unused).
struct Form {
  bool types = true;           // class records with member types
  bool reuseMetadata = true;   // the second crate as ClassWithId
  enum ArrayKind { Typed, ObjectElements, SingleObject } array = Typed;
  enum NullKind { OneByOne, Run256, Run } nulls = Run256;
  bool inlineEntries = false;      // the crates written inside the array
  bool labelByReference = false;   // the label as a record of its own, referenced
  bool librariesLate = false;      // crate library after the depot, behind an unused one
  bool backwards = false;          // every object before the one that refers to it
};

void depotRecord(W& w, const Form& f, std::int32_t listId = 2, std::string_view name = "Depot") {
  // Names the class either with member types or with names alone. The values follow in member
  // order: Bay as 7, then the list as a reference, whose record may stand before or after this
  // one.
  if (f.types) {
    const W::Member members[] = {{"Bay", MemberType::primitiveOf(PrimitiveType::Int32)},
                                 {"Crates", MemberType::systemClass(kListName)}};
    w.classWithMembersAndTypes(1, name, members, 10);
  } else {
    const std::string_view names[] = {"Bay", "Crates"};
    w.classWithMembers(1, name, names, 10);
  }
  w.int32(7);
  w.reference(listId);
}

void listRecord(W& w, const Form& f, std::int32_t size = 2, std::int32_t itemsId = 3) {
  if (f.types) {
    // The typed form names library 11 for Crate[], so that library has to be written before this
    // record. The list is a system class and has no library id of its own.
    const W::Member members[] = {{"_items", MemberType::classOf("Crate[]", 11)},
                                 {"_size", MemberType::primitiveOf(PrimitiveType::Int32)},
                                 {"_version", MemberType::primitiveOf(PrimitiveType::Int32)}};
    w.systemClassWithMembersAndTypes(2, kListName, members);
  } else {
    w.systemClassWithMembers(2, kListName, kListNames);
  }
  w.reference(itemsId);
  w.int32(size);
  w.int32(2);
}

void crateRecords(W& w, const Form& f) {
  if (f.types) {
    w.classWithMembersAndTypes(4, "Crate", crateMembers(), 11);
  } else {
    w.classWithMembers(4, "Crate", kCrateNames, 11);
  }
  w.int32(1);
  if (f.labelByReference) {
    w.reference(6);
  } else {
    w.string(6, kLabel);
  }
  w.single(1.5f);
  w.boolean(true);
  // Crate 5 can borrow the members of record 4, written just above; otherwise it repeats them
  // under its own id. Its label is missing, which is written as a null record and not as an empty
  // string.
  if (f.reuseMetadata) {
    w.classWithId(5, 4);
  } else if (f.types) {
    w.classWithMembersAndTypes(5, "Crate", crateMembers(), 11);
  } else {
    w.classWithMembers(5, "Crate", kCrateNames, 11);
  }
  w.int32(2);
  w.objectNull();
  w.single(0.25f);
  w.boolean(false);
}

void arrayRecord(W& w, const Form& f) {
  // Three ways to declare the same 4 slots: elements of class Crate, elements of any object type,
  // or a record with no element type at all. The entries that follow are the same for each.
  switch (f.array) {
    case Form::Typed: w.binaryArray(3, 4, MemberType::classOf("Crate", 11)); break;
    case Form::ObjectElements: w.binaryArray(3, 4, MemberType{nrbf::BinaryType::Object, {}, {}, 0}); break;
    case Form::SingleObject: w.arraySingleObject(3, 4); break;
  }
  if (f.inlineEntries) {
    crateRecords(w, f);
  } else {
    w.reference(4);
    w.reference(5);
  }
  // Slots 2 and 3 are free, so each form has to account for exactly two nulls: two records, a run
  // with a one-byte count, or a run with a 32-bit count.
  switch (f.nulls) {
    case Form::OneByOne:
      w.objectNull();
      w.objectNull();
      break;
    case Form::Run256: w.nullMultiple256(2); break;
    case Form::Run: w.nullMultiple(2); break;
  }
}

void crateLibraries(W& w, const Form& f) {
  if (f.librariesLate) w.library(12, "Unused, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
  w.library(11, kCrateLib);
}

std::vector<std::uint8_t> depotStream(const Form& f) {
  W w;
  // The header names object 1, the depot, as the root, so the root is found by id and not by its
  // place: in the backwards form it comes last.
  w.header(1);
  w.library(10, kDepotLib);
  if (!f.librariesLate) crateLibraries(w, f);
  if (f.backwards) {
    // Here the libraries cannot wait until after the depot, since the crates, array and list
    // before it name library 11. Late then only adds the unused library in front.
    if (f.librariesLate) crateLibraries(w, f);
    if (f.labelByReference) w.string(6, kLabel);
    if (!f.inlineEntries) crateRecords(w, f);
    arrayRecord(w, f);
    listRecord(w, f);
    depotRecord(w, f);
  } else {
    depotRecord(w, f);
    if (f.librariesLate) crateLibraries(w, f);
    listRecord(w, f);
    arrayRecord(w, f);
    // The array has already referred to 4 and 5 at this point, and crate 4 may refer to label 6
    // below, so the reader must keep references open until their objects arrive.
    if (!f.inlineEntries) crateRecords(w, f);
    if (f.labelByReference) w.string(6, kLabel);
  }
  w.end();
  return w.take();
}

Depot decodeDepot(const std::vector<std::uint8_t>& bytes) { return nrbf::decode(bytes, Depot::type()); }

// ---- accepted forms ------------------------------------------------------------------

TEST(SaveFormat, ReadsEveryFormOfTheSameGraph) {
  struct Case {
    const char* name;
    Form form;
  };
  auto form = [](std::function<void(Form&)> change) {
    Form f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"as the formatter writes it", Form{}},
      {"without member types", form([](Form& f) { f.types = false; })},
      {"without member types or metadata reuse", form([](Form& f) { f.types = false, f.reuseMetadata = false; })},
      {"each crate with its own metadata", form([](Form& f) { f.reuseMetadata = false; })},
      {"an array of object elements", form([](Form& f) { f.array = Form::ObjectElements; })},
      {"a single-object array", form([](Form& f) { f.array = Form::SingleObject; })},
      {"one null record per slot", form([](Form& f) { f.nulls = Form::OneByOne; })},
      {"a 32-bit null run", form([](Form& f) { f.nulls = Form::Run; })},
      {"crates inside the array", form([](Form& f) { f.inlineEntries = true; })},
      {"the label referenced, written after", form([](Form& f) { f.labelByReference = true; })},
      {"libraries several in a row, late", form([](Form& f) { f.librariesLate = true; })},
      {"objects before their referrers", form([](Form& f) { f.backwards = true; })},
      {"all of these at once", form([](Form& f) {
         // inlineEntries is left out, since a crate stands either inside the array or on its own;
         // the next case covers it.
         f.types = false, f.array = Form::SingleObject, f.nulls = Form::OneByOne, f.labelByReference = true,
         f.librariesLate = true, f.backwards = true;
       })},
      {"untyped crates inline in an object array", form([](Form& f) {
         f.types = false, f.reuseMetadata = false, f.array = Form::ObjectElements, f.inlineEntries = true,
         f.nulls = Form::Run;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Catches per case, so that one form that throws is reported under its name and the others
    // still run.
    try {
      const Depot d = decodeDepot(depotStream(c.form));
      EXPECT_EQ(d, expectedDepot());
      // The capacity must be the 4 slots of the array, free ones included, and not the 2 entries
      // in use.
      EXPECT_EQ(d.Crates.capacity(), 4);
      EXPECT_EQ(d.Crates.version(), 2);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(SaveFormat, ReadsLongStringsAndKeepsEntriesThatAppearTwice) {
  Depot d;
  // The prefix holds 7 bits a byte, lowest first: 20000 is A0 9C 01. One length byte reaches 127
  // and two reach 16383, so this is past both.
  const std::string longLabel(20000, 'x');  // a three-byte length prefix
  auto shared = std::make_shared<Crate>(Crate{9, longLabel, -0.0f, true});
  d.Crates.add(shared);
  d.Crates.add(Crate{10, "", FLT_MIN / 4, false});
  d.Crates.add(shared);
  const std::vector<std::uint8_t> bytes = nrbf::encode(Depot::type(), d);
  const Depot back = decodeDepot(bytes);
  EXPECT_EQ(back, d);
  // Equal contents are not enough: entries 0 and 2 must be one object again, not two copies, or a
  // change to one would no longer show in the other.
  EXPECT_EQ(back.Crates.entry(0), back.Crates.entry(2)) << "one object, listed twice";
  EXPECT_NE(back.Crates.entry(0), back.Crates.entry(1));
  // -0.0f == 0.0f, so the comparison above would not notice a lost sign.
  EXPECT_TRUE(std::signbit(back.Crates[0].Weight));
  EXPECT_EQ(nrbf::encode(Depot::type(), back), bytes);
}

// ---- rejected input -----------------------------------------------------------------

struct Bad {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;  // where the error must point
};

// The libraries a bad stream declares after its header.
enum Libraries { kNoLibrary, kDepotOnly, kCrateOnly, kDepotAndCrate };

// A stream started the way every depot save starts: the header, then the libraries.
W stream(Libraries libraries) {
  W w;
  w.header(1);
  if (libraries == kDepotOnly || libraries == kDepotAndCrate) w.library(10, kDepotLib);
  if (libraries == kCrateOnly || libraries == kDepotAndCrate) w.library(11, kCrateLib);
  return w;
}

// The stream so far, then the bad part that `write` adds; the error must point at
// the bad part's first byte.
Bad badPart(W& w, const std::function<void(W&)>& write) {
  // Takes the size before write() runs, so the offset is that of the first byte write() adds. The
  // lambda works on the same writer, and take() then hands over the whole stream, the valid start
  // included.
  Bad b;
  b.at = w.size();
  write(w);
  b.bytes = w.take();
  return b;
}

TEST(SaveFormat, RejectsWhatItCannotMapNamingTheOffsetAndRecord) {
  struct Case {
    const char* name;
    std::function<Bad()> make;
    const char* message;
  };
  const Form typed;
  const Case cases[] = {
      {"an unknown root class",
       [&] {
         W w = stream(kDepotAndCrate);
         return badPart(w, [&](W& rest) {
           depotRecord(rest, typed, 2, "Warehouse");
           listRecord(rest, typed);
           arrayRecord(rest, typed);
           crateRecords(rest, typed);
           rest.end();
         });
       },
       "ClassWithMembersAndTypes record of class 'Warehouse': a Depot object was expected"},
      {"an unknown class without member types",
       [&] {
         W w = stream(kDepotOnly);
         return badPart(w, [&](W& rest) {
           // With no member types and an unknown name the reader cannot tell how long the values
           // are, so it cannot even skip the object.
           const std::string_view names[] = {"Bay", "Crates"};
           rest.classWithMembers(1, "Warehouse", names, 10);
         });
       },
       "ClassWithMembers record of class 'Warehouse': the record gives no member types"},
      {"a member of the wrong type",
       [&] {
         W w = stream(kDepotAndCrate);
         depotRecord(w, typed);
         listRecord(w, typed);
         arrayRecord(w, typed);
         return badPart(w, [&](W& rest) {
           // An Int32 and a Single both take 4 bytes, and the values below follow the wrong
           // declaration, so the stream keeps in step and only the declared type shows the
           // mismatch.
           rest.classWithMembersAndTypes(4, "Crate", crateMembers(MemberType::primitiveOf(PrimitiveType::Int32)), 11);
           rest.int32(1);
           rest.string(6, "x");
           rest.int32(3);
           rest.boolean(true);
           rest.classWithId(5, 4);
           rest.int32(2);
           rest.objectNull();
           rest.int32(4);
           rest.boolean(false);
           rest.end();
         });
       },
       "member 'Weight' is declared Int32, expected Single"},
      {"a null run past the array's end",
       [&] {
         W w = stream(kDepotAndCrate);
         depotRecord(w, typed);
         listRecord(w, typed);
         w.binaryArray(3, 4, MemberType::classOf("Crate", 11));
         w.reference(4);
         w.reference(5);
         return badPart(w, [&](W& rest) {
           // Elements 0 and 1 are filled, so 2 more fit; 3 would end at 5 in an array of 4.
           rest.nullMultiple256(3);
         });
       },
       "ObjectNullMultiple256 record: a run of 3 nulls from element 2 passes the end of array 3 (4 elements)"},
      {"a reference to a missing object",
       [&] {
         W w = stream(kDepotOnly);
         Bad b;
         depotRecord(w, typed);
         // depotRecord ends with the reference to the list, one type byte and a 4-byte id, so that
         // record starts 5 bytes back. No object 2 follows.
         b.at = w.size() - 5;
         w.end();
         b.bytes = w.take();
         return b;
       },
       "MemberReference record: object 2 is not in the stream"},
      {"a stream without its header",
       [&] {
         W w;
         w.library(10, kDepotLib);
         return Bad{w.take(), 0};
       },
       "starts with BinaryLibrary, not a SerializedStreamHeader record"},
      {"a later format version",
       [&] {
         W w;
         // A header written field by field: byte 0 is the record type, 1 to 4 the root id, 5 to 8
         // the header id and 9 to 12 the major version, the 2 that the error must point at.
         w.byte(0);
         w.int32(1);
         w.int32(-1);
         w.int32(2);
         w.int32(0);
         return Bad{w.take(), 9};
       },
       "format version 2.0, expected 1.0"},
      {"data after the end record",
       [&] {
         Bad b{depotStream(typed), 0};
         b.at = b.bytes.size();
         b.bytes.push_back(0);
         return b;
       },
       "1 byte(s) of data follow the MessageEnd record"},
      {"an object id used twice",
       [&] {
         W w = stream(kDepotAndCrate);
         depotRecord(w, typed);
         listRecord(w, typed);
         w.binaryArray(3, 4, MemberType::classOf("Crate", 11));
         w.reference(4);
         w.reference(5);
         w.nullMultiple256(2);
         // Crate 4 is complete and valid, so the error belongs to the string that takes its id
         // again.
         w.classWithMembersAndTypes(4, "Crate", crateMembers(), 11);
         w.int32(1);
         w.objectNull();
         w.single(1);
         w.boolean(true);
         return badPart(w, [&](W& rest) {
           rest.string(4, "again");
           rest.end();
         });
       },
       "BinaryObjectString record: object id 4 is already used by the record at byte"},
      {"metadata reuse of no earlier class",
       [&] {
         W w = stream(kNoLibrary);
         return badPart(w, [&](W& rest) {
           rest.classWithId(1, 7);
         });
       },
       "ClassWithId record: metadata id 7 names no earlier class record"},
      {"a library that was never defined",
       [&] {
         W w = stream(kNoLibrary);
         const W::Member members[] = {{"Bay", MemberType::primitiveOf(PrimitiveType::Int32)}};
         w.classWithMembersAndTypes(1, "Depot", members, 10);
         Bad b;
         // The library id is the last field of the record and no values have been written, so it
         // is the 4 bytes before the end.
         b.at = w.size() - 4;
         b.bytes = w.take();
         return b;
       },
       "library 10 is not defined by an earlier BinaryLibrary record"},
      {"a list larger than its array",
       [&] {
         W w = stream(kDepotAndCrate);
         depotRecord(w, typed);
         const W::Member members[] = {{"_items", MemberType::classOf("Crate[]", 11)},
                                      {"_size", MemberType::primitiveOf(PrimitiveType::Int32)},
                                      {"_version", MemberType::primitiveOf(PrimitiveType::Int32)}};
         w.systemClassWithMembersAndTypes(2, kListName, members);
         // The array's length is not known until its record is read further on, yet the error must
         // point back at _size, so the reader has to remember where that number stood.
         w.reference(3);
         return badPart(w, [&](W& rest) {
           rest.int32(5);
           rest.int32(2);
           arrayRecord(rest, typed);
           crateRecords(rest, typed);
           rest.end();
         });
       },
       "_size 5 of list 'Crates' does not fit its 4-element _items array"},
      {"a null entry inside the list's size",
       [&] {
         W w = stream(kDepotAndCrate);
         depotRecord(w, typed);
         listRecord(w, typed);
         return badPart(w, [&](W& rest) {
           rest.binaryArray(3, 4, MemberType::classOf("Crate", 11));
           // The 4 slots are all accounted for: a null, crate 5 and a run of 2. Nulls are allowed
           // past _size, but with _size 2 entry 0 must be a crate.
           rest.objectNull();
           rest.reference(5);
           rest.nullMultiple256(2);
           rest.classWithMembersAndTypes(5, "Crate", crateMembers(), 11);
           rest.int32(2);
           rest.objectNull();
           rest.single(1);
           rest.boolean(true);
           rest.end();
         });
       },
       "BinaryArray record: entry 0 of list 'Crates' is null"},
      {"text that is not UTF-8",
       [&] {
         W w = stream(kNoLibrary);
         // Record type 6 is a string, followed by its id and the length 3, all put down byte by
         // byte. 0xC3 opens a two-byte character and 'b' cannot continue it, so the error points
         // at 0xC3, one byte after the valid 'a'.
         w.byte(6);
         w.int32(1);
         w.byte(3);
         Bad b;
         b.at = w.size() + 1;
         w.byte('a');
         w.byte(0xC3);
         w.byte('b');
         b.bytes = w.take();
         return b;
       },
       "BinaryObjectString record: the string is not valid UTF-8"},
      {"a Boolean that is neither 0 nor 1",
       [&] {
         W w = stream(kCrateOnly);
         w.classWithMembersAndTypes(1, "Crate", crateMembers(), 11);
         w.int32(1);
         w.objectNull();
         w.single(1);
         return badPart(w, [&](W& rest) {
           rest.byte(2);
         });
       },
       "member 'Sealed' holds the byte 2, not a Boolean (0 or 1)"},
      {"a string length beyond 31 bits",
       [&] {
         W w = stream(kNoLibrary);
         w.byte(6);
         w.int32(1);
         return badPart(w, [&](W& rest) {
           // At 7 bits a byte, lowest first, FF FF FF FF gives 28 one bits and 08 adds 8 << 28:
           // 0x8FFFFFFF, above the limit of 0x7FFFFFFF. The error points at the first length byte.
           for (int i = 0; i < 4; ++i) rest.byte(0xFF);
           rest.byte(0x08);
         });
       },
       "the length of the string does not fit 31 bits"},
      {"records nested without end",
       [&] {
         W w = stream(kDepotOnly);
         const W::Member members[] = {{"next", MemberType{nrbf::BinaryType::Object, {}, {}, 0}}};
         w.classWithMembersAndTypes(1, "Node", members, 10);
         Bad b;
         for (int depth = 2; depth <= 40; ++depth) {
           // Each record is the value of next in the one before, and the first, written above, is
           // depth 1. So 33 is the first past the limit of 32; the loop goes on to 40, and the
           // error must still point at 33 and not at the end of the data.
           if (depth == 33) b.at = w.size();
           w.classWithId(depth, 1);
         }
         b.bytes = w.take();
         return b;
       },
       "records are nested more than 32 deep"},
      {"a string where the list belongs",
       [&] {
         W w = stream(kDepotOnly);
         depotRecord(w, typed);
         return badPart(w, [&](W& rest) {
           rest.string(2, "not a list");
           rest.end();
         });
       },
       "BinaryObjectString record: a string where list 'Crates' was expected"},
      {"members that are not the class's",
       [&] {
         W w = stream(kDepotOnly);
         return badPart(w, [&](W& rest) {
           const W::Member members[] = {{"Bay", MemberType::primitiveOf(PrimitiveType::Int32)},
                                        {"Boxes", MemberType::systemClass(kListName)}};
           rest.classWithMembersAndTypes(1, "Depot", members, 10);
           rest.int32(7);
           rest.objectNull();
           rest.end();
         });
       },
       "member 2 is 'Boxes', expected 'Crates'"},
      {"a record these files never hold",
       [&] {
         W w = stream(kDepotOnly);
         const W::Member members[] = {{"next", MemberType{nrbf::BinaryType::Object, {}, {}, 0}}};
         w.classWithMembersAndTypes(1, "Node", members, 10);
         return badPart(w, [&](W& rest) {
           rest.byte(8);  // MemberPrimitiveTyped
         });
       },
       "unexpected MemberPrimitiveTyped record for member 'next' of class 'Node'"},
      {"a two-dimensional array",
       [&] {
         W w = stream(kNoLibrary);
         // 7 is the BinaryArray record type and 1 the object id; the kind byte comes next, and the
         // error points at it rather than at the record's start.
         w.byte(7);
         w.int32(1);
         return badPart(w, [&](W& rest) {
           rest.byte(2);  // rectangular
         });
       },
       "BinaryArray record: array kind 2; only single-dimension arrays are used in these files"},
      {"a library defined twice",
       [&] {
         W w = stream(kDepotOnly);
         return badPart(w, [&](W& rest) {
           rest.library(10, kCrateLib);
         });
       },
       "BinaryLibrary record: library 10 is defined twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bad bad = c.make();
    try {
      decodeDepot(bad.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const nrbf::FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The offset is checked twice, in offset() and as the start of the text: rfind with position
      // 0 matches at the very beginning or not at all.
      EXPECT_EQ(e.offset(), bad.at) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("at byte " + std::to_string(bad.at) + ": ", 0), 0u) << e.what();
    }
  }
}

TEST(SaveFormat, EveryTruncationIsAnErrorAtOrBeforeTheCut) {
  Form untypedInline;
  untypedInline.types = false;
  untypedInline.inlineEntries = true;
  for (const auto& bytes : {depotStream(Form{}), depotStream(untypedInline)}) {
    // n stops short of the full size, so each cut lacks at least the end record. An offset past n
    // would point outside the data the reader was given.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      try {
        decodeDepot(cut);
        ADD_FAILURE() << "a stream cut to " << n << " bytes was accepted";
      } catch (const nrbf::FormatError& e) {
        EXPECT_LE(e.offset(), n) << e.what();
      }
    }
  }
}

// ---- writing ------------------------------------------------------------------------

TEST(SaveFormat, ListsGrowAndCountChangesAsTheRuntimesListDoes) {
  nrbf::RecordList<Crate> list;
  // The first add makes room for 4, and a full list doubles: the 5th entry gives 8, the 9th gives
  // 16.
  const std::int32_t capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
  for (std::int32_t i = 0; i < 9; ++i) {
    list.add(Crate{i, std::nullopt, 0, false});
    EXPECT_EQ(list.capacity(), capacities[i]) << "after " << i + 1 << " entries";
    EXPECT_EQ(list.version(), i + 1);
  }
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.capacity(), 16) << "clearing keeps the array";
  EXPECT_EQ(list.version(), 10);
  EXPECT_THROW(list.add(std::shared_ptr<Crate>()), std::invalid_argument);
  // Two entries cannot fit a capacity of 1, and a null entry is refused even where there is room.
  EXPECT_THROW(list.assign({std::make_shared<Crate>(), std::make_shared<Crate>()}, 1, 0), DataError);
  EXPECT_THROW(list.assign({std::shared_ptr<void>()}, 4, 0), DataError);
}

TEST(SaveFormat, WritesWhatItReadsBackExactly) {
  auto withState = [](std::vector<Crate> crates, std::int32_t capacity, std::int32_t version) {
    Depot d;
    d.Bay = -5;
    std::vector<std::shared_ptr<void>> entries;
    for (Crate& c : crates) entries.push_back(std::make_shared<Crate>(std::move(c)));
    // assign() sets capacity and version directly, which add() could not: it grows by its own rule
    // and counts each entry.
    d.Crates.assign(std::move(entries), capacity, version);
    return d;
  };
  struct Case {
    const char* name;
    Depot depot;
  };
  // Free slots are capacity less entries. A run with a one-byte count reaches 255, so 256 - 1 =
  // 255 is the last that fits it and 257 - 1 = 256 needs the 32-bit count. A full list has no
  // nulls to write at all.
  const Case cases[] = {
      {"an empty list without an array", withState({}, 0, 0)},
      {"an empty list with room", withState({}, 4, 9)},
      {"one free slot", withState({{1, "a", 1, true}, {2, "b", 2, false}, {3, "c", 3, true}}, 4, 3)},
      {"255 free slots", withState({{1, "a", 1, true}}, 256, 1)},
      {"256 free slots", withState({{1, "a", 1, true}}, 257, 1)},
      {"a full list", withState({{1, "a", 1, true}, {2, "b", 2, false}}, 2, 77)},
      {"extreme numbers",
       withState({{INT32_MIN, std::nullopt, FLT_MAX, true}, {INT32_MAX, "", -FLT_MIN, false}}, 3, -1)},
      {"text beyond ASCII", withState({{1, "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x9A", 0.1f, false}}, 4, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = nrbf::encode(Depot::type(), c.depot);
    const Depot back = decodeDepot(bytes);
    EXPECT_EQ(back, c.depot);
    // Writing again must give the same bytes, which also catches differences that == does not see,
    // such as the sign of a zero.
    EXPECT_EQ(nrbf::encode(Depot::type(), back), bytes);
  }
}

TEST(SaveFormat, RefusesToWriteTextItCouldNotReadBack) {
  Depot d;
  // 0xFF occurs nowhere in UTF-8. The encoder must throw here, since the reader would reject the
  // stream and the save could not be loaded.
  d.Crates.add(Crate{1, std::string("bad \xFF byte"), 0, false});
  EXPECT_THROW(nrbf::encode(Depot::type(), d), DataError);
}

}  // namespace
}  // namespace qm::test
