// Records as JSON text, for people and scripts to read: kolbrin-sim's dump of the final
// match. Floats carry enough digits to read back the exact value.
#pragma once

#include <cstdio>
#include <vector>

#include "match/state.h"

namespace match {

// A view visitor (match/shown.h) that prints what it is walked over. The layout keeps
// small things on one line: a record or an array of single values is one line; an
// array of larger things has an element a line; a larger record has its single values
// on its first line and each larger field on a line of its own. The outermost record
// has a field a line.
struct JsonWriter {
  FILE* out;
  struct Level {
    bool flat, array, root;
    int indent;  // the column its key (or, for an element, itself) starts at
    int count = 0;
  };
  std::vector<Level> open;

  void Open(const char* name, bool flat, bool array);
  void Close();
  void Value(const char* name, int v);
  void Value(const char* name, float v);
  // The separator and key before an item; the column the item starts at.
  int Item(const char* name, bool single);
};

// The match as kolbrin-sim shows it, as a JSON object.
void WriteMatchJson(const Match& m, FILE* out);

}  // namespace match
