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
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace match {

enum class FieldKind : uint8_t { State, Derived, Local };

template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

// Hands every value of a record to `visitor`, through arrays and nested records. A
// visitor has Wants(FieldKind), Enter(name), Index(i), Leave() (after each Enter and
// each Index), Value(v) for every arithmetic type the records hold, and `Writes`: whether
// Value may change what it is given (enumerations are written back then). A visitor
// whose Value takes any type is given enumerations as they are.
template <class Visitor>
struct Walker {
  Visitor& visitor;
  FieldKind kind = FieldKind::State;

  template <class T>
  void operator()(const char* name, T& field) {
    Field(name, field, FieldKind::State);
  }
  template <class T>
  void Derived(const char* name, T& field) {
    Field(name, field, FieldKind::Derived);
  }
  template <class T>
  void Local(const char* name, T& field) {
    Field(name, field, FieldKind::Local);
  }

  template <class T>
  void Field(const char* name, T& field, FieldKind k) {
    const FieldKind outer = kind;
    if (k > kind) kind = k;  // a nested field is at least as local as its record
    if (visitor.Wants(kind)) {
      visitor.Enter(name);
      Walk(field);
      visitor.Leave();
    }
    kind = outer;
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
      if constexpr (Visitor::Writes) value = static_cast<T>(raw);
    } else if constexpr (std::is_arithmetic_v<T>) {
      visitor.Value(value);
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
