// For tests that change the thread's settings or make files and mappings.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/temp_files.h"
#include "kernel/bitmap/storage_kind.h"
#include "support/bitmaps.h"

namespace vexo::test {

struct StorageInfo {
  uint32_t kind = 0;
  uint32_t tileBytes = 0;
  uint32_t tileCount = 0;
  uint32_t memoryTiles = 0;
  uint32_t maxMapped = 0;
  uint32_t mappedCount = 0;
};

inline StorageInfo storageOf(const BitmapDesc& bitmap) {
  StorageInfo info;
  EXPECT_EQ(imgGetBitmapStorageInfo(&bitmap, &info.kind, &info.tileBytes, &info.tileCount, &info.memoryTiles,
                                    &info.maxMapped, &info.mappedCount),
            SUCCESS);
  return info;
}

// Restores the settings, and fails a test that leaves a handle or a temporary file behind.
class StorageTest : public testing::Test {
 protected:
  StorageTest() {
    SCOPED_TRACE("");  // on Windows the first trace takes a handle for good
    imgSetTempDirectory(directory_.path().c_str());
    directory_.writeText("probe", "");
    handlesBefore_ = nextHandles();
  }

  ~StorageTest() override {
    threadSettings() = settings_;
    EXPECT_EQ(nextHandles(), handlesBefore_);
    EXPECT_EQ(directory_.list(), std::vector<std::string>{"probe"});
  }

 private:
  // Both systems hand out their lowest free handles first.
  std::vector<FileHandle> nextHandles() const {
    std::vector<platform::File> files;
    std::vector<FileHandle> handles;
    while (handles.size() < 24) {
      handles.push_back(files.emplace_back(directory_.path("probe").c_str(), platform::OpenOptions{}).get());
    }
    return handles;
  }

  ThreadSettings settings_ = threadSettings();
  ScratchDir directory_;
  std::vector<FileHandle> handlesBefore_;
};

}  // namespace vexo::test
