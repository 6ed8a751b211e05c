// The match as kolbrin-sim shows it: the values its trace hashes each frame
// (MatchStateHash) and its dump prints (match/json.h), walked from the records'
// descriptions (match/describe.h), so a field added to a record shows in both.
//
// This view is older than the descriptions, and old traces, goldens and the rules
// fingerprint stand on its exact order, so it keeps that order and its omissions:
//   - a record's single values first, in described order, then its arrays and records;
//     the match's arrays as the scores, the seats, then the grids;
//   - a seat is its player slot with its computer state ("comState") after the slot's
//     single values: one record to the players' eyes, two in the match;
//   - the notice as its x at the current frame ("noticeX", before noticeIndex) instead
//     of noticeFrame and noticeShown, and the grids (the fields after the seats) named
//     with a capital;
//   - the settings and the random generator are left out (a trace compares play, not
//     options or the generator's state), as are Derived and Local fields.
//
// A view visitor has Open(name, flat, array) and Close() around every record and array
// (name null for an array's element; flat: it holds single values only), and
// Value(name, int) and Value(name, float) for each single value; enumerations, bytes
// and flags come as int.
#pragma once

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "match/describe.h"
#include "match/state.h"
#include "match/tick.h"

namespace match {

namespace shown {

template <class T>
constexpr bool IsSingle = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Hands f(name, field, kind) each field a record describes, in its order.
template <class F>
struct EachField {
  F& f;
  template <class T, class... Bounds>
  void operator()(const char* name, T& field, Bounds...) {
    f(name, field, FieldKind::State);
  }
  template <class T, class... Bounds>
  void Derived(const char* name, T& field, Bounds...) {
    f(name, field, FieldKind::Derived);
  }
  template <class T>
  void Local(const char* name, T& field) {
    f(name, field, FieldKind::Local);
  }
};
template <class Record, class F>
void ForEachField(Record& record, F f) {
  EachField<F> each{f};
  Describe(each, record);
}

template <class V, class T>
void Emit(V& v, const char* name, T& value);

// Single values, then `between`, then the rest.
template <class V, class Record, class Between>
void EmitRecord(V& v, const char* name, Record& record, Between between) {
  bool flat = true;
  ForEachField(record, [&](const char*, auto& field, FieldKind kind) {
    if constexpr (!IsSingle<std::remove_reference_t<decltype(field)>>) flat = flat && kind != FieldKind::State;
  });
  v.Open(name, flat, false);
  ForEachField(record, [&](const char* n, auto& field, FieldKind kind) {
    if constexpr (IsSingle<std::remove_reference_t<decltype(field)>>)
      if (kind == FieldKind::State) Emit(v, n, field);
  });
  between();
  ForEachField(record, [&](const char* n, auto& field, FieldKind kind) {
    if constexpr (!IsSingle<std::remove_reference_t<decltype(field)>>)
      if (kind == FieldKind::State) Emit(v, n, field);
  });
  v.Close();
}

template <class V, class T>
void Emit(V& v, const char* name, T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    v.Value(name, static_cast<float>(value));
  } else if constexpr (IsSingle<T>) {
    static_assert(sizeof(T) <= sizeof(int), "shown as an int");
    v.Value(name, static_cast<int>(value));
  } else if constexpr (std::is_array_v<T> || IsStdArray<T>::value) {
    v.Open(name, IsSingle<std::remove_reference_t<decltype(*std::begin(value))>>, true);
    for (auto& element : value) Emit(v, nullptr, element);
    v.Close();
  } else {
    EmitRecord(v, name, value, [] {});
  }
}

inline bool Named(const char* name, const char* is) { return std::strcmp(name, is) == 0; }

}  // namespace shown

// Walks the match for a view visitor, in the view's order and with its omissions.
template <class V>
void WalkShown(V& v, const Match& match) {
  using namespace shown;
  Match& m = const_cast<Match&>(match);  // only read
  v.Open(nullptr, false, false);
  ForEachField(m, [&](const char* name, auto& field, FieldKind kind) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (IsSingle<T>) {
      if (kind != FieldKind::State) return;
      // Never in the view: the notice showed as its x, the generator not at all.
      if (Named(name, "noticeFrame") || Named(name, "noticeShown") || Named(name, "random")) return;
      if (Named(name, "noticeIndex")) v.Value("noticeX", NoticeX(m, m.matchFrame));
      Emit(v, name, field);
    }
  });
  ForEachField(m, [&](const char* name, auto& field, FieldKind kind) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (std::rank_v<T> == 1 && IsSingle<std::remove_extent_t<T>>)
      if (kind == FieldKind::State) Emit(v, name, field);
  });
  v.Open("seats", false, true);
  for (int s = 0; s < SeatCount; ++s)
    EmitRecord(v, nullptr, m.players[s], [&] { Emit(v, "comState", m.comStates[s]); });
  v.Close();
  // Then every other field, the grids among them: none is left out unless named here.
  ForEachField(m, [&](const char* name, auto& field, FieldKind kind) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (!IsSingle<T> && !(std::rank_v<T> == 1 && IsSingle<std::remove_extent_t<T>>)) {
      if (kind != FieldKind::State || Named(name, "players") || Named(name, "comStates") || Named(name, "settings"))
        return;
      std::string capital = name;
      capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
      Emit(v, capital.c_str(), field);
    }
  });
  v.Close();
}

}  // namespace match
