// What the filter, its pin and the automation interfaces share.
#pragma once

#include <atomic>

#include "filter/dshow/event.h"
#include "filter/recording/recorder.h"
#include "platform/synchronized.h"

namespace vexo {

struct WriterState {
  // Whoever needs both takes them in this order.
  platform::CriticalSection filterLock;   // state changes, connections, flushing
  platform::CriticalSection receiveLock;  // a sample on its way

  // Set while a sample need not wait: from the end of Run until the stream ends or stops.
  ManualResetEvent readyEvent;

  // A run takes its own copy of these two, so they may change at any time.
  Synchronized<RecordingFiles> files;
  Synchronized<CompressionSettings> settings;

  // False when the application saves its own data set.
  std::atomic<bool> autoSave = true;

  Recorder recorder;
};

}  // namespace vexo
