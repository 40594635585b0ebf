#include "fileformat/dicom_plugin/entries.h"

#include "fileformat/dicom_plugin/plugin.h"
#include "fileformat/load/load_context.h"
#include "fileformat/metadata/metadata_contexts.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/text.h"

namespace vexo {
namespace {

PluginSaveTexts textsOf(const FileThreadState& state) {
  const auto text = [&](PluginText index) {
    const Comment& comment = state.comments[index];
    return textOf({reinterpret_cast<const char*>(comment.data), comment.length});
  };
  return {.patientName = text(DCM_TEXT_PATIENT_NAME),
          .patientId = text(DCM_TEXT_PATIENT_ID),
          .birthDate = text(DCM_TEXT_PATIENT_BIRTH_DATE),
          .sex = text(DCM_TEXT_PATIENT_SEX),
          .studyUid = text(DCM_TEXT_STUDY_UID),
          .studyDate = text(DCM_TEXT_STUDY_DATE),
          .studyTime = text(DCM_TEXT_STUDY_TIME),
          .referringPhysician = text(DCM_TEXT_REFERRING_PHYSICIAN),
          .accessionNumber = text(DCM_TEXT_ACCESSION_NUMBER),
          .modality = text(DCM_TEXT_MODALITY),
          .seriesNumber = text(DCM_TEXT_SERIES_NUMBER)};
}

// The plug-in needs the whole picture, where the caller supplies it row by row.
int32_t gatherRows(const SaveContext& save, BitmapDesc& picture) {
  BitmapDesc* rows = nullptr;
  SaveRowsWork* work = nullptr;
  uint32_t flags = save.flags | SAVE_ROWS_KEEP_RANGE | (save.bitsPerPixel > 8 ? SAVE_ROWS_BGR : 0);
  const ScopeExit end([&] { save.rows.end(save.bitmap, &rows, &flags, nullptr, &work); });
  int32_t code = save.rows.begin(save.bitmap, &rows, save.bitsPerPixel, &flags, nullptr, 0, 0, 0, &work);
  if (code != SUCCESS) return code;
  code = imgCreateBitmap(&picture, sizeof picture, MEM_CONVENTIONAL, rows->width, rows->height, rows->bitsPerPixel,
                         rows->colorOrder, work->targetPalette, save.bitmap->viewPerspective, nullptr, 0);
  if (code == SUCCESS) code = clrCopyBitRange(&picture, rows);
  if (code != SUCCESS) return code;
  picture.xResolution = rows->xResolution;
  picture.yResolution = rows->yResolution;
  picture.flags |= save.bitmap->flags & BMF_SIGNED;
  RowWriter writer(picture);
  for (int32_t y = 0; y < picture.height && code == SUCCESS; ++y) {
    code = save.rows.get(save.bitmap, rows, writer.start(y), y, 1, flags, save.rowCallback, save.rowUserData, work);
    if (code == SUCCESS) code = writer.commit();
  }
  return code;
}

bool addsPage(const SaveOptions& options) {
  return options.page > 1 || options.page == SAVE_PAGE_AT_END || (options.flags & SAVEOPT_INSERT_PAGE);
}

}  // namespace

int32_t WINAPI fltInfoDIC(void* argument) {
  auto* context = static_cast<InfoFilterContext*>(argument);
  const PluginInfoRequest request{context->handle, context->info, context->settings, context->options.page};
  const int32_t code = dcmPluginGetInfo(&request);
  if (code == SUCCESS && context->context) context->context->pageCount = context->info->pageCount;
  return code;
}

int32_t WINAPI fltLoadDIC(void* argument) {
  auto* context = static_cast<LoadContext*>(argument);
  const PluginLoadRequest request{context->fileName,    context->bitmap,   context->info,        context->rowCallback,
                                  context->rowUserData, context->settings, context->options.page};
  return dcmPluginLoad(&request);
}

int32_t WINAPI fltSaveDIC(void* argument) {
  auto* context = static_cast<SaveContext*>(argument);
  if (addsPage(context->options)) return ERR_UNSUPPORTED_FORMAT;
  OwnedBitmap gathered;
  if (context->rowCallback) {
    if (const int32_t code = guarded([&] { return gatherRows(*context, *gathered); }); code != SUCCESS) return code;
  }
  const PluginSaveRequest request{.fileName = context->fileName,
                                  .bitmap = context->rowCallback ? gathered.get() : context->bitmap,
                                  .settings = context->settings,
                                  .texts = textsOf(*context->threadState),
                                  .format = context->format,
                                  .quality = context->quality};
  return dcmPluginSave(&request);
}

int32_t WINAPI fltCommentDIC(void* argument) {
  auto* context = static_cast<CommentContext*>(argument);
  const PluginAttributeRequest request{context->fileName, context->index, reinterpret_cast<char*>(context->buffer),
                                       context->size, context->settings};
  return dcmPluginGetAttribute(&request);
}

}  // namespace vexo
