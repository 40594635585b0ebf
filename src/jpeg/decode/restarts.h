// What lies between the MCUs of a scan and between scans: restart markers, other markers, and damage.
#pragma once

#include "jpeg/decode/scan_reader.h"
#include "jpeg/decode/segment_parsers.h"
#include "jpeg/markers.h"
#include "platform/result.h"

namespace vexo::jpeg {

// Whether a restart marker may end the MCUs in front of it: with no interval any may, and otherwise only the one
// expected, where a restart is due. ERR_RESYNC_NEEDED for any other.
constexpr int32_t jpgCheckRestartMarker(int32_t marker, bool due, uint32_t interval, uint32_t expectedNumber) {
  if (interval == 0) return 0;
  return due && marker == static_cast<int32_t>(kRst0 + expectedNumber) ? 0 : ERR_RESYNC_NEEDED;
}

enum class ScanEnd {
  notYet,
  nextScan,    // its SOS body waits in Headers::segment
  endOfImage,  // EOI
  endOfInput,  // no more input, and no EOI
};

class ScanControl {
 public:
  ScanControl(JpegCodecState& state, Headers& headers, ScanReader& reader)
      : state_(state), headers_(headers), reader_(reader) {}

  int32_t startScan();
  ScanEnd end() const { return end_; }

  // Before a stretch of MCUs: reads the restart marker that is due, or the marker at which the data has run out.
  // `needsBits` is false while the next MCU may take none. `restarted` tells that the predictors must be reset.
  int32_t jpgCheckRestart(bool needsBits, bool& restarted);

  uint32_t mcusSinceRestart() const { return sinceRestart_; }
  uint32_t mcusUntilRestart() const { return interval_ == 0 ? kUnlimited : interval_ - sinceRestart_; }
  void countMcus(uint32_t count) { sinceRestart_ += interval_ == 0 ? 0 : count; }

  // The result for a decoder's failure, which is none when the data merely broke off.
  int32_t judgeFailure(int32_t code);

  // After ERR_RESYNC_NEEDED: goes on behind the next restart marker, and gives the number of MCUs that were lost.
  // When none follows, all the rest is lost.
  uint32_t jpgResyncToRestart();

  // After the last MCU: passes on to the next scan or the end of the image.
  int32_t finishScan();

 private:
  int32_t jpgReadMarker(int32_t* restart = nullptr);
  int32_t readBetweenScans(uint8_t marker);
  void restart(uint32_t number);

  JpegCodecState& state_;
  Headers& headers_;
  ScanReader& reader_;
  ScanEnd end_ = ScanEnd::notYet;
  uint32_t interval_ = 0, sinceRestart_ = 0, expectedNumber_ = 0;
};

}  // namespace vexo::jpeg
