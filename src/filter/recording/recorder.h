// A recording from start to stop: it owns the encoder and the data set, and knows nothing of DirectShow.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "dicom/dataset/attribute_writer.h"
#include "dicom/tables/iod_table.h"
#include "filter/recording/frame_encoder.h"
#include "filter/recording/frame_queue.h"
#include "filter/recording/output_file.h"
#include "platform/thread.h"

namespace vexo {

// Where a recording's data set comes from and goes to.
struct RecordingFiles {
  Path templateFileName{};
  Path outputFileName{};
  uint32_t dicomClass = DCM_CLASS_UNKNOWN;
};

struct Preparation {
  enum Outcome { ready, noMemory, failed } outcome = failed;
  bool templateCorrupted = false;  // and was done without
};

// A queued frame is stored later, in its turn, unless a frame before it fails. Then none after that one is stored:
// the samples that come until StopStreaming are given its failure.
enum class SampleResult { stored, queued, dropped, notCoded, notStored };

// Any thread may call it. No call throws.
class Recorder {
 public:
  // A run is these two, then its samples, then StopStreaming. The first gives a COMPRESSOR_ code, as the last does.
  int32_t StartStreaming(const VideoFormat& format, const CompressionSettings& settings);
  Preparation LoadDICOMDS(const RecordingFiles& files);
  // The sample is copied when it is queued. It waits only while the frames in flight are as many as may be.
  SampleResult ProcessSample(std::span<const uint8_t> sample);
  // Stores the frames in flight first, and joins the threads that coded them. A frame among them that failed, and that
  // no sample was told of, gives COMPRESSOR_BAD_FORMAT if nothing else fails.
  int32_t StopStreaming();

  // Stores the frames in flight, so that the data set holds every frame taken so far, as at the end of a stream. Gives
  // `stored`, or the failure of a frame that no sample has been told of.
  SampleResult StoreFramesInFlight();

  // The data set lives on until the next run, and is all there is of the recording when nothing could be saved.
  SaveResult save(const char* outputFileName);

  // Whether the data set holds a frame: one that a run took or, in an application's data set, one of its own.
  bool hasFrames();

  bool isCompressorBegun();

  // These two never wait.
  bool isStreaming() const { return streaming_; }
  CDicomDataSet* dataSet() const { return dataSet_; }

  // Later runs record into the application's data set, or into a copy of it; null goes back to the recorder's own.
  // False, with no change, while streaming or when it cannot be done.
  bool SetDicomDS(CDicomDataSet* outside, DicomElement* pixelData, bool copy);

  // Returns once every frame in flight is stored and no frame is being stored. False when there is no data set to lock.
  bool LockDicomDS(bool locked);

 private:
  Preparation prepareOwnDataSet(const RecordingFiles& files);
  bool prepareForFrames(AttributeWriter& attributes);
  bool prepareAfterUnlock();
  bool InsertDICOMFrame(std::span<const uint8_t> frame);
  std::optional<SampleResult> queueSample(std::span<const uint8_t> sample, const FrameEncoder::Queueing& queueing);
  enum class Waiting { forRoom, forAll };
  // Stores the frames of the queue that are coded, oldest first; a failure drops the others.
  void storeCoded(Waiting waiting);
  void endQueue();
  void adopt(CDicomDataSet* dataSet, std::unique_ptr<CDicomDataSet> owned, DicomElement* pixelData);

  platform::CriticalSection lock_;
  std::optional<FrameEncoder> encoder_;
  std::atomic<bool> streaming_ = false;

  std::atomic<CDicomDataSet*> dataSet_ = nullptr;
  std::unique_ptr<CDicomDataSet> ownedDataSet_;  // the same one, unless that is the application's
  DicomElement* pixelDataElement_ = nullptr;
  bool outsideDataSet_ = false;
  bool dataSetLocked_ = false;
  bool preparationDeferred_ = false;  // the application's data set was locked at Run, and has had no frame since
  uint32_t instanceCounter_ = 1;

  // From the first frame of a run that codes frames at once until its StopStreaming; last, since it codes through the
  // encoder.
  std::optional<SampleResult> inFlightFailure_;
  bool failureReported_ = false;  // to a sample
  std::unique_ptr<FrameQueue> queue_;
};

}  // namespace vexo
