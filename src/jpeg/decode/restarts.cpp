/*
 * Handles whatever interrupts a scan's MCUs. jpgCheckRestart runs before a stretch of them and
 * takes the markers found there, judging them by the MCUs counted since the last restart and by
 * the number expected next. After damage, jpgResyncToRestart finds a place to go on from, and
 * finishScan leads to the next scan or the end. The recorded end stays set until startScan clears
 * it.
 */
#include "jpeg/decode/restarts.h"

#include "jpeg/decode/marker_reader.h"
#include "platform/result.h"

namespace vexo::jpeg {
namespace {

// So many bits may go unused before a restart marker without counting as damage.
constexpr ptrdiff_t kToleratedPadding = 31;

constexpr size_t kShortestLastWindow = 3;  // a byte of data, and EOI

constexpr bool mayFollowScan(int32_t marker) {
  return (marker >= kSof0 && marker <= kDri) || isApp(marker) || marker == kCom || marker == kEndOfInput;
}

}  // namespace

int32_t ScanControl::startScan() {
  const size_t available = jpgInputWindow(state_.input).size();
  if (state_.jfif && state_.input.ended && available < kShortestLastWindow) return ERR_HUFFMAN_TABLE;
  end_ = ScanEnd::notYet;
  // A copy, so that a DRI met later takes effect with the next scan and not within this one.
  interval_ = state_.restartInterval;
  sinceRestart_ = expectedNumber_ = 0;
  reader_.jpgFillBitBuffer();
  return 0;
}

void ScanControl::restart(uint32_t number) {
  sinceRestart_ = 0;
  // The numbers go round: RST7 is followed by RST0.
  expectedNumber_ = (number + 1) % kRestartNumbers;
  reader_.jpgFillBitBuffer();
}

int32_t ScanControl::readBetweenScans(uint8_t marker) {
  const int32_t code = readSegment(state_.input, marker, headers_);
  // A segment cut short by the end of the input ends the image without an error.
  if (marker == kEoi || code == ERR_NO_BUFFER_SPACE) {
    end_ = marker == kEoi ? ScanEnd::endOfImage : ScanEnd::endOfInput;
    return 0;
  }
  if (code != 0) return code;
  switch (marker) {
    case kSos: end_ = ScanEnd::nextScan; return 0;
    case kDht: return jpgReadDht(state_, headers_);
    case kDqt: return jpgReadDqt(headers_);
    case kDri: return jpgReadSegmentWord(headers_, state_.restartInterval);
    // The buffers are sized, so no second frame can be taken.
    default: return marker < kRst0 ? ERR_INVALID_FORMAT : 0;
  }
}

// From the marker that ended the data to the end of the scan. Given `restart`, it stops instead at a restart marker
// that follows the segments, and leaves its code there: the scan goes on behind it.
int32_t ScanControl::jpgReadMarker(int32_t* restart) {
  for (int32_t marker = reader_.marker(); mayFollowScan(marker);) {
    if (marker == kEndOfInput) {
      end_ = ScanEnd::endOfInput;
      // Gives 0 for a plain end and the error when the source failed.
      return state_.input.status;
    }
    const int32_t code = readBetweenScans(static_cast<uint8_t>(marker));
    if (code != 0 || end_ != ScanEnd::notYet) return code;
    const int32_t next = readByte(state_.input);
    // Segments must follow each other directly; another byte here makes the data bad.
    if (next != kMarkerPrefix && next != kEndOfInput) break;
    marker = readMarkerCode(state_.input);
    if (restart && isRestart(marker)) {
      *restart = marker;
      return 0;
    }
  }
  return ERR_BAD_SCAN_DATA;
}

int32_t ScanControl::jpgCheckRestart(bool needsBits, bool& restarted) {
  for (restarted = false; end_ == ScanEnd::notYet; restarted = true) {
    const bool due = interval_ != 0 && sinceRestart_ == interval_;
    // A due marker may have some unused bits before it. Otherwise it counts once the data is used
    // up, or later still if the next MCU may need no bits.
    const bool atMarker = reader_.markerWithin(due ? kToleratedPadding : needsBits ? 0 : -1);
    if (!atMarker) return due ? ERR_RESYNC_NEEDED : 0;
    if (!isRestart(reader_.marker())) {
      int32_t marker = 0;
      const int32_t code = jpgReadMarker(&marker);
      if (code != 0 || !isRestart(marker)) {
        return code == ERR_BAD_SCAN_DATA && interval_ != 0 ? ERR_RESYNC_NEEDED : code;
      }
      // The marker was read past the reader, which must now look as if its data had ended there.
      reader_.stopAt(marker);
    }
    const int32_t marker = reader_.marker();
    if (const int32_t code = jpgCheckRestartMarker(marker, due, interval_, expectedNumber_)) return code;
    restart(static_cast<uint32_t>(marker - kRst0));
    // Goes round again, since another marker may follow at once.
    needsBits = true;
  }
  return 0;
}

int32_t ScanControl::judgeFailure(int32_t code) {
  // With fewer bits left than the longest code has, the code may just have been cut off by the
  // marker. That is no damage, and the leftover bits are dropped.
  if (!reader_.markerWithin(kMaxCodeLength - 1)) return interval_ != 0 ? ERR_RESYNC_NEEDED : code;
  reader_.skipToMarker();
  return 0;
}

uint32_t ScanControl::jpgResyncToRestart() {
  const auto endsSearch = [](int32_t marker) {
    return isRestart(marker) || marker == kEoi || marker == kSos || marker == kDht || marker == kEndOfInput;
  };
  for (reader_.skipToMarker(); !endsSearch(reader_.marker()); reader_.skipToMarker()) reader_.jpgFillBitBuffer();
  if (!isRestart(reader_.marker())) return kUnlimited;
  const uint32_t number = reader_.marker() - kRst0;
  // With an interval of 10, RST2 expected, 4 MCUs done and RST4 found, (2 + 1) * 10 - 4 = 26 are
  // lost. The unsigned difference also works across RST7. Eight whole intervals more or less
  // cannot be told apart.
  const uint32_t lost = ((number - expectedNumber_) % kRestartNumbers + 1) * interval_ - sinceRestart_;
  restart(number);
  return lost;
}

int32_t ScanControl::finishScan() {
  if (end_ != ScanEnd::notYet) return 0;
  // Surplus restart markers, and any data behind them, are passed over.
  for (reader_.skipToMarker(); isRestart(reader_.marker()); reader_.skipToMarker()) reader_.jpgFillBitBuffer();
  return jpgReadMarker();
}

}  // namespace vexo::jpeg
