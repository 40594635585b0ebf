// A value that threads share under a lock.
#pragma once

#include <mutex>

#include "platform/thread.h"

namespace vexo {

// A small record that several threads read and change, each seeing it whole.
template <class Value>
class Synchronized {
 public:
  Value get() const {
    const std::lock_guard lock(lock_);
    return value_;
  }

  // The change runs under a spin lock, so it must be brief and call nothing outside.
  template <class Change>
  void update(Change change) {
    const std::lock_guard lock(lock_);
    change(value_);
  }

  void set(const Value& value) {
    update([&](Value& held) { held = value; });
  }

  template <class Field>
  void set(Field Value::*field, const std::type_identity_t<Field>& value) {
    update([&](Value& held) { held.*field = value; });
  }

 private:
  mutable platform::SpinLock lock_;
  Value value_{};
};

}  // namespace vexo
