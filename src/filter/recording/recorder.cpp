#include "filter/recording/recorder.h"

#include <mutex>

#include "dicom/io/frame_layout.h"
#include "filter/recording/default_attributes.h"
#include "filter/recording/image_attributes.h"
#include "platform/text.h"

namespace vexo {
namespace {

// Whether it holds more than its file meta information. An empty file reads as holding nothing at all.
bool describesAnything(CDicomDataSet& dataSet) {
  for (DicomElement* element = dataSet.GetFirstElement(nullptr, TRUE, FALSE); element;
       element = dataSet.GetNextElement(element, TRUE, FALSE)) {
    if (element->tag >> 16 != DCM_META_GROUP) return true;
  }
  return false;
}

// Copies all but the pixels and closes the file, which may well be the output too. The copy has the data set's own
// encoding, whatever the template's. A template with nothing to give counts as corrupted: a recording from it would
// have no patient, study or series.
bool copyTemplate(AttributeWriter& attributes, const char* fileName) {
  const auto source = std::make_unique<CDicomDataSet>();
  if (source->LoadDS(fileName, 0) != DCM_SUCCESS) return false;
  AttributeWriter(*source).remove({TAG_PIXEL_DATA});
  if (!describesAnything(*source)) return false;
  attributes.check(attributes.dataSet().CopyDS(nullptr, source.get(), nullptr) == DCM_SUCCESS);
  return true;
}

// A frame is an item beside the offset table, or native bytes.
bool holdsFrames(const DicomElement& pixelData) {
  return pixelData.hasValue() || encapsulatedFrameCount(pixelData) > 0;
}

// Until a run knows the compression, Pixel Data is only a place for frames.
DicomElement* emptyPixelData(CDicomDataSet& dataSet) {
  return AttributeWriter(dataSet).setEmpty(TAG_PIXEL_DATA, VR_OB);
}

}  // namespace

void Recorder::adopt(CDicomDataSet* dataSet, std::unique_ptr<CDicomDataSet> owned, DicomElement* pixelData) {
  // An application may hand back the data set that it got from here.
  if (dataSet != ownedDataSet_.get()) ownedDataSet_ = std::move(owned);
  dataSet_ = dataSet;
  pixelDataElement_ = pixelData;
}

int32_t Recorder::StartStreaming(const VideoFormat& format, const CompressionSettings& settings) {
  const std::lock_guard lock(lock_);
  // The queue codes through the encoder.
  storeCoded(Waiting::forAll);
  endQueue();
  const int32_t code =
      guarded(COMPRESSOR_NO_MEMORY, [&] { return encoder_.emplace(format, settings).StartStreaming(); });
  if (code != COMPRESSOR_OK) encoder_.reset();
  return code;
}

bool Recorder::prepareForFrames(AttributeWriter& attributes) {
  pixelDataElement_ = nullptr;
  SetImageAttrib(attributes, encoder_->format(), encoder_->compressionKind());
  pixelDataElement_ = resetPixelData(attributes, encoder_->format(), encoder_->compressionKind());
  return attributes.succeeded();
}

// The application may have prepared the data set itself. If not, that is done now, unless it would cost earlier frames.
bool Recorder::prepareAfterUnlock() {
  CDicomDataSet& dataSet = *dataSet_;
  AttributeWriter attributes(dataSet);
  DicomElement* topLevel = attributes.find(TAG_PIXEL_DATA);
  if (!dataSet.IsElementInDataSet(pixelDataElement_)) pixelDataElement_ = topLevel;
  if (takesFrames(dataSet, pixelDataElement_, encoder_->format(), encoder_->compressionKind())) return true;
  if (topLevel && holdsFrames(*topLevel)) return false;
  return prepareForFrames(attributes);
}

Preparation Recorder::prepareOwnDataSet(const RecordingFiles& files) {
  // The last recording goes first, to give its room on the disk to the new one.
  adopt(nullptr, nullptr, nullptr);
  if (textOf(files.outputFileName).empty()) return {Preparation::failed};

  auto dataSet = std::make_unique<CDicomDataSet>();
  AttributeWriter attributes(*dataSet);
  const bool hasTemplate = !textOf(files.templateFileName).empty();
  const bool fromTemplate = hasTemplate && copyTemplate(attributes, files.templateFileName.data());
  if (!fromTemplate && files.dicomClass == DCM_CLASS_UNKNOWN) {
    NewDS(attributes, instanceCounter_++);
  } else if (!fromTemplate) {
    attributes.check(dataSet->InitDS(files.dicomClass, DCM_DS_DEFAULT));
    CleanDSAndSetDefaultValues(attributes, files.dicomClass, instanceCounter_++);
  }
  const bool ready = prepareForFrames(attributes);
  if (ready) adopt(&attributes.dataSet(), std::move(dataSet), pixelDataElement_);
  return {ready ? Preparation::ready : Preparation::failed, hasTemplate && !fromTemplate};
}

Preparation Recorder::LoadDICOMDS(const RecordingFiles& files) {
  const std::lock_guard lock(lock_);
  preparationDeferred_ = outsideDataSet_ && dataSetLocked_;
  const Preparation preparation = guarded(Preparation{Preparation::noMemory}, [&]() -> Preparation {
    if (!outsideDataSet_) return prepareOwnDataSet(files);
    AttributeWriter attributes(*dataSet_);
    return {preparationDeferred_ || prepareForFrames(attributes) ? Preparation::ready : Preparation::failed};
  });
  streaming_ = preparation.outcome == Preparation::ready;
  if (!streaming_) encoder_.reset();
  return preparation;
}

bool Recorder::InsertDICOMFrame(std::span<const uint8_t> frame) {
  CDicomDataSet& dataSet = *dataSet_;
  const bool isNative = encoder_->compressionKind() == DCM_COMPRESSION_NONE;
  return (isNative ? dataSet.AddNativeFrame(pixelDataElement_, frame)
                   : dataSet.AddEncapsulatedFrame(pixelDataElement_, frame)) == DCM_SUCCESS;
}

SampleResult Recorder::ProcessSample(std::span<const uint8_t> sample) {
  const std::lock_guard lock(lock_);
  if (!streaming_ || dataSetLocked_ || sample.empty()) return SampleResult::dropped;
  if (preparationDeferred_ && !guarded(false, [&] { return prepareAfterUnlock(); })) return SampleResult::notStored;
  preparationDeferred_ = false;
  // Decided once for the queue that it makes, as the memory that sizes it changes.
  const FrameEncoder::Queueing queueing = queue_ ? FrameEncoder::Queueing{} : encoder_->queueing();
  if (queue_ || queueing.threads > 0) {
    // Without threads the frame is coded here, as on one processor.
    const auto queued = guarded(std::optional(SampleResult::notCoded), [&] { return queueSample(sample, queueing); });
    if (queued) return *queued;
  }
  std::span<const uint8_t> frame;
  if (encoder_->CompressData(sample, frame) != COMPRESSOR_OK) return SampleResult::notCoded;
  return InsertDICOMFrame(frame) ? SampleResult::stored : SampleResult::notStored;
}

// Nothing when no thread could be had.
std::optional<SampleResult> Recorder::queueSample(std::span<const uint8_t> sample,
                                                  const FrameEncoder::Queueing& queueing) {
  if (sample.size() < encoder_->sampleBytes()) return SampleResult::notCoded;
  if (!queue_) {
    const FrameEncoder& encoder = *encoder_;
    // Owned by the queue's coder, so the pool's threads are joined with the queue.
    struct Coding {
      std::vector<J2kWorkspace> workspaces;
      platform::WorkerPool pool;
    };
    auto coding = std::make_shared<Coding>();
    coding->workspaces.resize(queueing.threads);
    auto queue = std::make_unique<FrameQueue>(
        queueing.threads, queueing.frames, encoder.sampleBytes(), encoder.codeBytes(),
        [&encoder, coding, queueing](int slot, std::span<const uint8_t> frame, std::span<uint8_t> output,
                                     platform::MemoryBudget& budget, size_t& length, uint64_t& keptBytes) {
          J2kWorkspace& workspace = coding->workspaces[slot];
          workspace.shareBudget(&budget);
          const int32_t code =
              encoder.codeFrame(frame, output, length, workspace, queueing.threadsPerFrame, &coding->pool);
          keptBytes = workspace.keptBytes();
          return code;
        },
        FrameQueue::Room{.bytes = queueing.room,
                         .mostWritten = queueing.mostWritten,
                         .keptGuess = queueing.keptGuess,
                         .takenGuess = queueing.takenGuess});
    if (queue->threads() == 0) return std::nullopt;
    queue_ = std::move(queue);
  }
  storeCoded(Waiting::forRoom);
  if (inFlightFailure_) {
    failureReported_ = true;
    return *inFlightFailure_;
  }
  queue_->add(sample);
  return SampleResult::queued;
}

void Recorder::storeCoded(Waiting waiting) {
  if (!queue_ || inFlightFailure_) return;
  const auto store = [&](int32_t code, std::span<const uint8_t> frame) {
    if (code != COMPRESSOR_OK) {
      inFlightFailure_ = SampleResult::notCoded;
    } else if (!guarded(false, [&] { return InsertDICOMFrame(frame); })) {
      inFlightFailure_ = SampleResult::notStored;
    }
  };
  const auto waits = [&] { return waiting == Waiting::forAll || (waiting == Waiting::forRoom && queue_->isFull()); };
  while (!inFlightFailure_ && queue_->takeOldest(waits(), store)) {
  }
  if (inFlightFailure_) queue_->drop();
}

int32_t Recorder::StopStreaming() {
  const std::lock_guard lock(lock_);
  streaming_ = false;
  storeCoded(Waiting::forAll);
  const bool unreported = inFlightFailure_ && !failureReported_;
  endQueue();
  const int32_t code = encoder_ ? encoder_->StopStreaming() : COMPRESSOR_OK;
  encoder_.reset();
  return code == COMPRESSOR_OK && unreported ? COMPRESSOR_BAD_FORMAT : code;
}

SampleResult Recorder::StoreFramesInFlight() {
  const std::lock_guard lock(lock_);
  storeCoded(Waiting::forAll);
  if (!inFlightFailure_ || std::exchange(failureReported_, true)) return SampleResult::stored;
  return *inFlightFailure_;
}

void Recorder::endQueue() {
  queue_.reset();
  inFlightFailure_.reset();
  failureReported_ = false;
}

SaveResult Recorder::save(const char* outputFileName) {
  const std::lock_guard lock(lock_);
  return dataSet_ ? saveRecording(*dataSet_, outputFileName) : SaveResult{SaveProblem::writeFailed};
}

bool Recorder::hasFrames() {
  const std::lock_guard lock(lock_);
  CDicomDataSet* dataSet = dataSet_;
  if (!dataSet) return false;
  DicomElement* pixelData = dataSet->IsElementInDataSet(pixelDataElement_)
                                ? pixelDataElement_
                                : AttributeWriter(*dataSet).find(TAG_PIXEL_DATA);
  return pixelData && holdsFrames(*pixelData);
}

bool Recorder::isCompressorBegun() {
  const std::lock_guard lock(lock_);
  return encoder_ && encoder_->isCompressorBegun();
}

bool Recorder::SetDicomDS(CDicomDataSet* outside, DicomElement* pixelData, bool copy) {
  const std::lock_guard lock(lock_);
  if (streaming_) return false;
  return guarded(false, [&] {
    std::unique_ptr<CDicomDataSet> owned;
    if (outside && copy) {
      owned = std::make_unique<CDicomDataSet>();
      if (owned->CopyDS(nullptr, outside, nullptr) != DCM_SUCCESS) return false;
      outside = owned.get();
      pixelData = nullptr;
    }
    if (outside && !pixelData) pixelData = emptyPixelData(*outside);
    if (outside && !pixelData) return false;
    adopt(outside, std::move(owned), pixelData);
    outsideDataSet_ = outside != nullptr;
    // With no data set a lock could not be taken off, and the next run would store nothing.
    if (!outside) dataSetLocked_ = false;
    return true;
  });
}

bool Recorder::LockDicomDS(bool locked) {
  const std::lock_guard lock(lock_);
  if (!dataSet_) return false;
  if (locked) storeCoded(Waiting::forAll);
  dataSetLocked_ = locked;
  return true;
}

}  // namespace vexo
