// Each record describes its fields once, in a fixed order, beside its definition:
//
//   template <class V> void Describe(V& v, Unit& u) { v("x", u.x); v("y", u.y); ... }
//
// `v(name, field)` for what decides what happens next; `v.Derived(name, field)` for
// what follows from that and is kept only to save work (it travels with the state but
// is never hashed or compared); `v.Local(name, field)` for this machine's own facts,
// picture and sound handles, which never leave it. The hash two machines compare, the
// state sent to a joining machine and the comparison in a desync report all walk the
// same descriptions, so no field can be left out of one of them.
//
// Two more arguments bound a field's values, both ends included, and those of every
// element of an array field: `v("scene", g.scene, Scene::Title, Scene::KeyConfig)`. A
// saved game from elsewhere with a value outside is refused. Every value that indexes,
// counts, loops or picks a case has bounds, and every float the rules turn into a cell
// or a pixel. Bounds may depend on fields described before (a loader has read them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace match {

enum class FieldKind : uint8_t { State, Derived, Local };

// A field's values, both ends included; NaN is in no range.
struct Range {
  double lo, hi;
  constexpr bool Holds(double v) const { return v >= lo && v <= hi; }
};
template <class B>
constexpr double Bound(B b) {
  if constexpr (std::is_enum_v<B>) return static_cast<double>(static_cast<std::underlying_type_t<B>>(b));
  else return static_cast<double>(b);
}

template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

// Hands every value of a record to `visitor`, through arrays and nested records. A
// visitor has Wants(FieldKind), Enter(name), Index(i), Leave() (after each Enter and
// each Index), Value(v) for every arithmetic type the records hold, and `Writes`: whether
// Value may change what it is given (enumerations are written back then). A visitor
// whose Value takes any type is given enumerations as they are. A visitor with
// OutOfRange() hears of each value outside its field's range, after its Value.
template <class Visitor>
struct Walker {
  Visitor& visitor;
  FieldKind kind = FieldKind::State;
  Range range{0, 0};  // of the field being walked, when `bounded`
  bool bounded = false;

  template <class T>
  void operator()(const char* name, T& field) {
    Field(name, field, FieldKind::State, nullptr);
  }
  template <class T, class L, class H>
  void operator()(const char* name, T& field, L lo, H hi) {
    const Range r{Bound(lo), Bound(hi)};
    Field(name, field, FieldKind::State, &r);
  }
  template <class T>
  void Derived(const char* name, T& field) {
    Field(name, field, FieldKind::Derived, nullptr);
  }
  template <class T, class L, class H>
  void Derived(const char* name, T& field, L lo, H hi) {
    const Range r{Bound(lo), Bound(hi)};
    Field(name, field, FieldKind::Derived, &r);
  }
  template <class T>
  void Local(const char* name, T& field) {
    Field(name, field, FieldKind::Local, nullptr);
  }

  // The range is kept by value: a pointer to the caller's would outlive it in nothing,
  // but GCC cannot see that once a whole game's walk is inlined.
  template <class T>
  void Field(const char* name, T& field, FieldKind k, const Range* r) {
    const FieldKind outer = kind;
    const Range outerRange = range;
    const bool outerBounded = bounded;
    if (k > kind) kind = k;  // a nested field is at least as local as its record
    bounded = r != nullptr;
    if (r) range = *r;
    if (visitor.Wants(kind)) {
      visitor.Enter(name);
      Walk(field);
      visitor.Leave();
    }
    kind = outer;
    range = outerRange;
    bounded = outerBounded;
  }

  void Check(double value) {
    if constexpr (requires { visitor.OutOfRange(); })
      if (bounded && !range.Holds(value)) visitor.OutOfRange();
  }

  template <class T>
  void Walk(T& value) {
    if constexpr (std::is_array_v<T> || IsStdArray<T>::value) {
      size_t i = 0;
      for (auto& element : value) {
        visitor.Index(i++);
        Walk(element);
        visitor.Leave();
      }
    } else if constexpr (std::is_enum_v<T> && requires { visitor.Value(value); }) {
      visitor.Value(value);  // a visitor that takes any type
    } else if constexpr (std::is_enum_v<T>) {
      auto raw = static_cast<std::underlying_type_t<T>>(value);
      visitor.Value(raw);
      Check(static_cast<double>(raw));
      if constexpr (Visitor::Writes) value = static_cast<T>(raw);
    } else if constexpr (std::is_arithmetic_v<T>) {
      visitor.Value(value);
      Check(static_cast<double>(value));
    } else {
      Describe(*this, value);  // the record's own, found beside it
    }
  }
};

template <class Visitor, class Record>
void Walk(Visitor& visitor, Record& record) {
  Walker<Visitor> walker{visitor};
  walker.Walk(record);
}

}  // namespace match
