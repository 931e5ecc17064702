#pragma once
// The save tool for players and level designers ("quillmoor save ..."):
//
//   save show FILE                 prints a profile or promotion file as JSON
//   save write JSON_FILE OUT_FILE  writes such a file from JSON of that form
//
// The JSON holds the root record's members by name in file order, each list as an
// array of its entries. `write` takes the kind from the members (PromoListList
// means a promotion file), gives missing members the record's defaults and fills
// lists by appending. A bad file or bad JSON gives one line on `err` naming the
// problem and where, exit status 1, and nothing is written.

#include <iosfwd>
#include <string>
#include <vector>

namespace qm {

// `args` are the words after "save". Returns the exit status: 0 done, 1 bad input,
// 2 bad usage.
int saveToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qm
