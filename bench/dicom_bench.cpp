// What a host waits for: the tables at start-up, each frame, and the save at the end.
#include <cstdlib>
#include <memory>
#include <numeric>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/dictionary.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/uid_table.h"
#include "dicom/tables/vr_table.h"
#include "report.h"
#include "support/scratch_dir.h"

namespace vexo::bench {
namespace {

// Unlike assert, this evaluates its argument in each build, which matters because the timed work
// itself is passed as the condition.
void require(bool condition) {
  if (!condition) std::abort();
}

void loadTables() {
  // Each run stores its class table in a slot of its own, so that freeing it is not timed and the
  // first can still be counted below. The run count is the array's size for that reason: one more
  // run would write past the end.
  std::unique_ptr<CDicomIodTable> classes[5];
  auto* next = classes;
  // Called ahead of the timing, so that whatever the first use of the shared dictionary costs
  // stays out of the runs. Its rows are the ones counted in the note.
  dicomDictionary();
  const double seconds = bestSeconds(
      [&] {
        // These three are temporaries, so their destruction is part of the measured time.
        CDicomVrTable().Load();
        CDicomUidTable().Load();
        CDicomDictionary().Load();
        (*next++ = std::make_unique<CDicomIodTable>())->Load();
      },
      std::size(classes));
  print({"load the four tables", seconds, "", 0,
         format("%u dictionary rows, %u class items", dicomDictionary().Count(), classes[0]->Count(nullptr, false))});

  CDicomDataSet dataSet;
  print({"make an ultrasound data set", bestSeconds([&] { dataSet.InitDS(DCM_CLASS_US_MULTI_FRAME_IMAGE, 0); })});
}

struct Recording {
  const char* name;
  bool native;
  uint16_t rows, columns;
  uint32_t frames;
};

// The element returned belongs to the data set and is only looked up here, so it has to come from
// InitDS.
DicomElement* startImage(CDicomDataSet& dataSet, const Recording& recording) {
  dataSet.InitDS(DCM_CLASS_US_MULTI_FRAME_IMAGE, 0);
  const uint16_t bits = 8;
  dataSet.SetAttributeValues(nullptr, TAG_ROWS, &recording.rows, 1, DCM_VALUE_WORD);
  dataSet.SetAttributeValues(nullptr, TAG_COLUMNS, &recording.columns, 1, DCM_VALUE_WORD);
  dataSet.SetAttributeValues(nullptr, TAG_BITS_ALLOCATED, &bits, 1, DCM_VALUE_WORD);
  dataSet.SetTransferSyntaxByKind(DCM_DS_DEFAULT, recording.native ? DCM_COMPRESSION_NONE : DCM_COMPRESSION_JPEG);
  return dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
}

// The frames are added in ten batches, so that the last can be compared with the first.
void record(const Recording& recording) {
  // The division drops a remainder, so frame counts should be multiples of ten: 300 gives batches
  // of 30, and 50,000 batches of 5,000.
  constexpr uint32_t kBatches = 10;
  // Declared before the data set and the open file that use its path, so it is destroyed after
  // both.
  const test::ScratchDir dir;
  const test::Bytes frame(recording.rows * recording.columns, 0x5A);
  CDicomDataSet dataSet(dir.path().c_str());
  DicomElement* pixelData = startImage(dataSet, recording);
  const platform::File plain(dir.path("plain").c_str(),
                             {.access = platform::Access::write, .disposition = platform::Disposition::createAlways});
  const auto batchOf = [&](const auto& step) {
    // Timed once, as a step appends and a repeat would measure a longer recording.
    return bestSeconds(
        [&] {
          for (uint32_t index = 0; index < recording.frames / kBatches; ++index) require(step());
        },
        1);
  };
  const auto add = recording.native ? &CDicomDataSet::AddNativeFrame : &CDicomDataSet::AddEncapsulatedFrame;
  double ours[kBatches], writes[kBatches];
  for (uint32_t batch = 0; batch < kBatches; ++batch) {
    // Our batch and the plain writes take turns, so that a slow spell of the disk falls on both.
    ours[batch] = batchOf([&] { return (dataSet.*add)(pixelData, frame, DCM_APPEND) == DCM_SUCCESS; });
    writes[batch] = batchOf(
        [&] { return platform::writeFile(plain.get(), frame.data(), static_cast<uint32_t>(frame.size())) > 0; });
  }
  // A ratio near 1 means that adding a frame costs the same however many are already there.
  print({format("add %s", recording.name), std::accumulate(ours, std::end(ours), 0.0), "plain writes",
         std::accumulate(writes, std::end(writes), 0.0),
         format("last tenth takes %.2f of the first", ours[kBatches - 1] / ours[0])});

  const std::string saved = dir.path("saved"), copied = dir.path("copied");
  // The save comes before the copy and the load, which both read its file. Repeats write to the
  // same names, and FALSE lets CopyFileA replace the earlier copy.
  const double save =
      bestSeconds([&] { require(dataSet.SaveDS(saved.c_str(), DCM_SAVE_GROUP_LENGTHS) == DCM_SUCCESS); }, 3);
  const double copy = bestSeconds([&] { require(CopyFileA(saved.c_str(), copied.c_str(), FALSE)); }, 3);
  print({format("save %s", recording.name), save, "CopyFile", copy});
  print({format("load %s", recording.name),
         bestSeconds([&] { require(dataSet.LoadDS(saved.c_str(), 0) == DCM_SUCCESS); }, 3)});
}

}  // namespace
}  // namespace vexo::bench

int main() {
  using namespace vexo::bench;
  // Set before the first data set is made, so that all of them work under the same mode.
  vexo::dcmSetMemoryMode(vexo::DCM_MEMORY_GLOBAL);
  printHeading("DICOM data sets");
  loadTables();
  record({"300 native frames of 900 KB", true, 480, 1920, 300});
  record({"50,000 fragments of 5 KB", false, 50, 100, 50'000});
}
