// Puts an image back as it was, unless the change that was begun on it is committed.
#pragma once

#include <array>
#include <vector>

#include "dicom/dataset/data_set.h"

namespace vexo {

// It covers the transfer syntax, the attributes that making an image touches and the overlay groups. The value store
// only grows, so it keeps where the old values are and not their bytes, and undoing writes nothing.
class CDicomDataSet::ImageTransaction {
 public:
  // For the image on the level under `parent`.
  ImageTransaction(CDicomDataSet& dataSet, DicomElement* parent);
  ImageTransaction(const ImageTransaction&) = delete;
  ImageTransaction& operator=(const ImageTransaction&) = delete;
  ~ImageTransaction();

  // False for lack of memory. Nothing may be changed then.
  bool begun() const { return begun_; }

  // Leaves the element empty and native. Its frames come back, or go for good at the commit.
  void setFramesAside(DicomElement& pixelData);

  void commit() { committed_ = true; }

 private:
  static constexpr size_t kCoveredTags = 29;

  struct Saved {
    DicomElement* parent = nullptr;
    bool existed = false;
    DicomElement element;
  };

  bool save(DicomElement* parent, uint32_t tag, Saved& saved);
  bool saveOverlays();
  void restoreOverlays();
  void restore(Saved& saved);
  void exchangeFrames();
  void dropFrames();

  CDicomDataSet& dataSet_;
  DicomElement* parent_;
  uint16_t flags_;
  bool hadPixelData_;
  bool begun_ = false;
  bool committed_ = false;
  std::array<Saved, kCoveredTags> saved_;
  std::vector<Saved> overlays_;  // every element of the overlay groups at the top level
  DicomElement* emptied_ = nullptr;
  DicomElement aside_;  // the items that it holds still name `emptied_` as their parent
};

}  // namespace vexo
