/*
 * The fixture puts its own functions into the filter table and counts the files that are opened
 * and closed. Detection ends up in describe, which accepts for one filter code only, and loading
 * in load, which cuts up the served picture and passes it to the row callback as the delivery
 * settings say. Filters share these functions, so running tells from the use counts which one is
 * meant. The destructor checks that files, filters and file callbacks are back as they were.
 */
#include "fileformat/test_filter.h"

#include <atomic>

#include "geometry/perspective.h"
#include "geometry/region/startup.h"
#include "geometry/transform/crop.h"
#include "kernel/base/thread_slots.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"
#include "platform/guard.h"

namespace vexo::test {
namespace {

std::atomic<int> openFiles = 0;

FileHandle WINAPI countedOpen(const char* name, uint32_t flags, uint32_t permission, UserData) {
  const FileHandle file = imgDefaultOpen(name, flags, permission, 0);
  // A failed open has no close to match it, so it isn't counted.
  if (file != INVALID_FILE) ++openFiles;
  return file;
}

int32_t WINAPI countedClose(FileHandle file, UserData) {
  --openFiles;
  return imgDefaultClose(file, 0);
}

// The stored rows and columns that a filter which crops as the flags say would deliver.
RECT deliveredPart(const BitmapDesc& picture, const LoadContext& context, uint32_t crops) {
  const bool columns = crops & ROWS_COLUMNS_CROPPED;
  const bool rows = crops & ROWS_CROPPED;
  // A direction that isn't cropped spans the whole picture. With only rows cropped, top 2 and
  // height 3 give rows 2 to 5 over the full width. These are edges of the picture as shown, so
  // they are then turned to the stored order.
  RECT part{columns ? context.left : 0, rows ? context.top : 0,
            columns ? context.left + context.width : shownWidth(picture),
            rows ? context.top + context.height : shownHeight(picture)};
  geoRectFromPerspective(&picture, PERSP_TOP_LEFT, &part);
  return part;
}

}  // namespace

WithTestFilter::WithTestFilter() {
  imgInstallRegionHooks();
  fmtApplyFilterLists();
  imgSetFileCallbacks(countedOpen, nullptr, nullptr, nullptr, countedClose, 0);
  imgSetDefaultDitherMethod(DITHER_NONE);
  setFile("BM and what follows");
  on<&FilterRecord::fltInfo, InfoFilterContext>([this](InfoFilterContext& context) { return describe(context); });
  on<&FilterRecord::fltLoad, LoadContext>(
      [this](LoadContext& context) { return guarded([&] { return load(context); }); });
}

WithTestFilter::~WithTestFilter() {
  // exchange also resets the count, so a file left open fails this test and not the next ones too.
  EXPECT_EQ(openFiles.exchange(0), 0);
  EXPECT_EQ(running(), "");
  EXPECT_EQ(threadSettings().fileCallbacks.openCallback, &countedOpen);
  imgCleanupThreadSlots(TRUE);  // so that the next test starts with a new table
}

void WithTestFilter::plant(FilterEntry FilterRecord::*entry, FilterEntry function) {
  for (FilterRecord& record : filterTable().records) {
    if (&record == &filterRecord("DIC")) continue;
    // Marked as bound, so that the planted entry is used as that of a loaded filter.
    record.state = FILTER_BOUND;
    record.*entry = function;
  }
}

std::string WithTestFilter::running() {
  for (const FilterRecord& record : filterTable().records) {
    // The first record in table order wins if several are in use. An empty result means that none
    // is.
    if (record.useCount > 0) return record.code;
  }
  return {};
}

void WithTestFilter::serve(const BitmapDesc& picture) {
  // Only the address is kept, so the picture must outlive every load and info call.
  picture_ = &picture;
  rowsDelivered = 0;
}

int32_t WithTestFilter::describe(InfoFilterContext& context) {
  // Noted before the check, so that refused trials are listed too, in their order.
  trials += running() + " ";
  if (running() != knownTo) return ERR_INVALID_FORMAT;
  FileInfo& info = *context.info;
  info.format = format;
  // With 3 pages, page 0 becomes 1 and page 5 becomes 3.
  info.page = std::clamp(context.options.page, 1, pages);
  if (!picture_) return SUCCESS;
  info.width = picture_->width;
  info.height = picture_->height;
  info.bitsPerPixel = picture_->bitsPerPixel;
  info.colorOrder = picture_->colorOrder;
  info.viewPerspective = picture_->viewPerspective;
  if (delivery.runs) info.flags |= FILEINFO_COMPRESSED;
  return SUCCESS;
}

int32_t WithTestFilter::load(LoadContext& context) {
  BitmapDesc& description = *context.bitmap;
  // Palette, bit range and region must be in the description before the first rows are delivered.
  // A picture must have been served by then.
  if (picture_->palette && !imgCopyBitmapPalette(&description, picture_)) return ERR_NO_MEMORY;
  if (clrCopyBitRange(&description, picture_) != SUCCESS) return ERR_NO_MEMORY;
  if (picture_->region) regionHooks().duplicate(&description.region, picture_->region);

  const uint32_t crops = context.hasRect ? delivery.crops : 0;
  const RECT area = deliveredPart(*picture_, context, crops);
  OwnedBitmap part;
  int32_t code = geoCopyBitmapRect(part.get(), const_cast<BitmapDesc*>(picture_), kDesc, area.left, area.top,
                                   area.right - area.left, area.bottom - area.top);
  const StorageLock lock(*part);
  for (int32_t done = 0; done < part->height && code == SUCCESS; done += delivery.batch) {
    // Checked between batches only: with batches of 4 and an end after 6, 8 rows go out before it
    // stops.
    if (rowsDelivered >= delivery.endsAfter) return delivery.endsWith;
    const int32_t count = std::min(delivery.batch, part->height - done);
    // From the bottom, 10 rows in batches of 4 start at rows 6, 2 and 0, the last batch having 2.
    // The first and last flags follow the order of delivery, not the place in the picture.
    const int32_t first = delivery.bottomUp ? part->height - done - count : done;
    const uint32_t flags = ROWS_FIRST_PASS | ROWS_LAST_PASS | crops | (delivery.runs ? ROWS_AS_RUNS : 0) |
                           (done == 0 ? ROWS_FIRST : 0) | (done + count == part->height ? ROWS_LAST : 0);
    Bytes plain(count * part->bytesPerLine);
    uint8_t* rows = plain.data();
    imgGetBitmapRow(part.get(), rows, first, count * part->bytesPerLine);
    // Declared outside the branch, because rows may point into it until the callback has returned.
    std::optional<RunBuffer> runs;
    if (delivery.runs) {
      imgGetRowsAsRuns(part.get(), nullptr, runs.emplace(part->width, count).get(), first, count);
      rows = reinterpret_cast<uint8_t*>(runs->get());
    }
    rowsDelivered += count;
    code = context.rowCallback(context.info, context.bitmap, rows, flags, first, count, context.rowUserData);
  }
  // Catches a limit reached by the last batch, after which the loop makes no further check. An
  // error from the callback comes first.
  return code == SUCCESS && rowsDelivered >= delivery.endsAfter ? delivery.endsWith : code;
}

}  // namespace vexo::test
