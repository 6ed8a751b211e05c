/*
 * Turns the Open, Value and Close calls of WalkShown into indented JSON, written out as they
 * arrive. A stack of open levels tells Item which separator and line break come before an entry,
 * so each Open must be matched by a Close.
 */
#include "match/json.h"

#include "match/shown.h"

namespace match {

int JsonWriter::Item(const char* name, bool single) {
  if (open.empty()) return 0;
  Level& in = open.back();
  int column = in.indent;
  if (in.root) {
    column = in.indent + 2;
    std::fprintf(out, "%s%*s", in.count > 0 ? ",\n" : "", column, "");
  } else if (in.flat) {
    if (in.count > 0) std::fputs(", ", out);
  } else if (in.array) {
    column = in.indent + 2;
    std::fprintf(out, "%s%*s", in.count > 0 ? ",\n" : "", column, "");
  } else if (in.count > 0 && !single) {
    // A larger field lines up one column past its record's start: an element of seats starts at
    // column 4, so its comState goes to column 5.
    column = in.indent + 1;
    std::fprintf(out, ",\n%*s", column, "");
  } else if (in.count > 0) {
    std::fputs(", ", out);
  }
  ++in.count;
  if (name) std::fprintf(out, "\"%s\": ", name);
  return column;
}

void JsonWriter::Open(const char* name, bool flat, bool array) {
  const bool root = open.empty() && !array;
  const int column = Item(name, false);
  std::fputs(array ? "[" : "{", out);
  // Item writes no line break before a first entry, so that break has to come from here.
  if (root || (array && !flat)) std::fputc('\n', out);
  open.push_back({flat, array, root, column});
}

void JsonWriter::Close() {
  const Level c = open.back();
  open.pop_back();
  if (c.root) std::fputs("\n}\n", out);
  else if (c.array && !c.flat) std::fprintf(out, "\n%*s]", c.indent, "");
  else std::fputs(c.array ? "]" : "}", out);
}

void JsonWriter::Value(const char* name, int v) {
  Item(name, true);
  std::fprintf(out, "%d", v);
}

void JsonWriter::Value(const char* name, float v) {
  Item(name, true);
  std::fprintf(out, "%.9g", v);
}

void WriteMatchJson(const Match& m, FILE* out) {
  JsonWriter w{out, {}};
  WalkShown(w, m);
}

}  // namespace match
