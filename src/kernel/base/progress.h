// Reporting the course of a long operation to the calling thread's status callback.
#pragma once

#include <cstdint>

#include "kernel/base/thread_settings.h"
#include "platform/result.h"

namespace vexo {

// Spreads the percentages from `first` to `last` over a number of steps, and reports each new one. Any result but
// SUCCESS is the callback's wish to stop, and the operation's own result.
class Progress {
 public:
  explicit Progress(uint32_t steps, uint32_t first = 0, uint32_t last = 100);

  // The same for the thread's copy status callback.
  static Progress ofCopy(uint32_t steps);

  [[nodiscard]] int32_t start() const { return report(first_); }
  [[nodiscard]] int32_t step();

  // For work that ends before its last step.
  [[nodiscard]] int32_t finish() const { return report(last_); }

  // Starts, then calls `work(0)`, `work(1)` and so on as the steps, until a result is not SUCCESS.
  template <class Work>
  [[nodiscard]] int32_t run(Work&& work) {
    int32_t code = start();
    for (uint32_t index = 0; index < steps_ && code == SUCCESS; ++index) {
      code = work(index);
      if (code == SUCCESS) code = step();
    }
    return code;
  }

 private:
  int32_t report(uint32_t percent) const { return callback_ ? callback_(percent, userData_) : SUCCESS; }

  UserData userData_ = 0;
  StatusCallback callback_;
  uint32_t steps_;
  uint32_t first_;
  uint32_t last_;
  uint32_t done_ = 0;
  uint32_t percent_;
};

// Keeps nested work from reporting to the thread's status callback while it lives.
class StatusPause {
 public:
  StatusPause() { imgSetStatusCallback(nullptr, 0, &callback_, &userData_); }
  StatusPause(const StatusPause&) = delete;
  StatusPause& operator=(const StatusPause&) = delete;
  ~StatusPause() { imgSetStatusCallback(callback_, userData_, nullptr, nullptr); }

 private:
  StatusCallback callback_ = nullptr;
  UserData userData_ = 0;
};

}  // namespace vexo
