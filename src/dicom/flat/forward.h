// The pattern of the flat interface, for callers that hold a data set only as an opaque pointer.
//
// A flat function has the calling convention of an export. It takes the data set, which it does not check, and then the
// arguments of its method, and gives the method's result. Those of the tables take no data set.
#pragma once

#include <type_traits>

#include "platform/windows_types.h"

namespace vexo::flat {

template <class Method>
struct Signature;

template <class Result, class Class, class... Arguments>
struct Signature<Result (Class::*)(Arguments...)> {
  using FlatResult = std::conditional_t<std::is_same_v<Result, bool>, BOOL, Result>;

  template <auto method>
  static FlatResult WINAPI onObject(Class* object, Arguments... arguments) {
    return (object->*method)(arguments...);
  }

  template <auto table, auto method>
  static FlatResult WINAPI onTable(Arguments... arguments) {
    return onObject<method>(&table(), arguments...);
  }
};

template <class Result, class Class, class... Arguments>
struct Signature<Result (Class::*)(Arguments...) const> : Signature<Result (Class::*)(Arguments...)> {};

template <auto method>
inline constexpr auto of = &Signature<decltype(method)>::template onObject<method>;

template <auto table, auto method>
inline constexpr auto ofTable = &Signature<decltype(method)>::template onTable<table, method>;

}  // namespace vexo::flat
