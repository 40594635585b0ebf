#include "filter/pages/compression_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "filter/pages/controls.h"
#include "filter/resources/resource.h"
#include "filter/settings/stored_settings.h"

namespace vexo {
namespace {

constexpr int32_t kNoFormat = -2;
constexpr uint32_t kLossyCapabilities = CAN_CMP | CAN_JPEG_411 | CAN_JPEG_422 | CAN_JPEG_444 | CAN_J2K;

int32_t selectedFormat(HWND dialog) {
  const LRESULT row = sendToControl(dialog, IDC_FORMAT, CB_GETCURSEL);
  return row == CB_ERR ? FORMAT_UNCOMPRESSED
                       : static_cast<int32_t>(sendToControl(dialog, IDC_FORMAT, CB_GETITEMDATA, row));
}

std::optional<int32_t> typedQuality(HWND dialog) {
  BOOL isNumber = FALSE;
  const auto quality = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_QUALITY, &isNumber, TRUE));
  return isNumber ? std::optional(quality) : std::nullopt;
}

int32_t allowedFormat(int32_t format, uint32_t capabilities) {
  constexpr int32_t kPreferred[] = {FMT_JPEG_422, FMT_CMP, FMT_JPEG_444, FMT_JPEG_411};
  const auto isAllowed = [&](int32_t candidate) { return (capabilityOf(candidate) & capabilities) != 0; };
  if (std::ranges::count(kPreferred, format) == 0 || isAllowed(format)) return format;
  const auto* replacement = std::ranges::find_if(kPreferred, isAllowed);
  return replacement != std::end(kPreferred) ? *replacement : FMT_JPEG_411;
}

void fitToCapabilities(CompressionSettings& settings, uint32_t capabilities) {
  // Shown as plain JPEG, a lossless choice would turn lossy when the page is left.
  const bool isLosslessJpeg =
      (settings.Format == FMT_JPEG_444 || settings.Format == FMT_JPEG_422) && settings.QFactor == FLT_QUALITY_LOSSLESS;
  if (isLosslessJpeg && (capabilities & CAN_LOSSLESS_JPEG)) settings.Format = FORMAT_LOSSLESS_JPEG;

  if (capabilities & kLossyCapabilities) {
    settings.Format = allowedFormat(settings.Format, capabilities);
  } else {
    settings.QFactor = FLT_QUALITY_LOSSLESS;
    const bool staysUncompressed = settings.Format == FORMAT_UNCOMPRESSED && (capabilities & CAN_UNCOMPRESSED);
    if (!staysUncompressed) settings.Format = FORMAT_LOSSLESS_JPEG;
  }
  if (!(capabilities & CAN_UNCOMPRESSED)) settings.Flags &= ~SETTING_COMPRESSION_OFF;
}

// Not every trackbar keeps its thumb in range, and one beyond it draws none.
void moveSlider(HWND dialog, int32_t quality) {
  sendToControl(dialog, IDC_QUALITY_SLIDER, TBM_SETPOS, TRUE,
                std::clamp<int32_t>(quality, FLT_QUALITY_FINEST, FLT_QUALITY_COARSEST));
}

void showQuality(HWND dialog, int32_t quality) {
  constexpr WPARAM kTickDistance = 11;
  sendToControl(dialog, IDC_QUALITY_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(FLT_QUALITY_FINEST, FLT_QUALITY_COARSEST));
  moveSlider(dialog, quality);
  sendToControl(dialog, IDC_QUALITY_SLIDER, TBM_SETTICFREQ, kTickDistance);
  SetDlgItemInt(dialog, IDC_QUALITY, quality > 0 ? quality : FLT_QUALITY_FINEST, FALSE);
}

void fillFormatList(HWND dialog, int32_t format, uint32_t capabilities) {
  sendToControl(dialog, IDC_FORMAT, CB_RESETCONTENT);
  LRESULT selected = 0;
  for (const CompressionChoice& choice : kCompressionChoices) {
    if (!(choice.capability & capabilities)) continue;
    const LRESULT row = sendToControl(dialog, IDC_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.name));
    sendToControl(dialog, IDC_FORMAT, CB_SETITEMDATA, row, choice.format);
    if (choice.format == format) selected = row;
  }
  sendToControl(dialog, IDC_FORMAT, CB_SETCURSEL, selected);
}

void followEnableBox(HWND dialog) {
  const bool compressing = isChecked(dialog, IDC_ENABLE);
  enableControls(dialog, {IDC_FORMAT}, compressing);
  EnableQualityControls(dialog, compressing ? selectedFormat(dialog) : FORMAT_UNCOMPRESSED);
}

void disableAll(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    EnableWindow(child, FALSE);
  }
}

void setUp(HWND dialog, CompressionSettings& settings, uint32_t capabilities) {
  if (capabilities == 0) {
    settings.Flags |= SETTING_COMPRESSION_OFF | SETTING_NOT_SAVED;
    settings.Format = kNoFormat;
    CheckDlgButton(dialog, IDC_ENABLE, BST_UNCHECKED);
    return disableAll(dialog);
  }
  fitToCapabilities(settings, capabilities);
  showQuality(dialog, settings.QFactor);
  enableControls(dialog, {IDC_ENABLE}, capabilities & CAN_UNCOMPRESSED);
  CheckDlgButton(dialog, IDC_ENABLE, settings.Flags & SETTING_COMPRESSION_OFF ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, IDC_FLIP_YUV, settings.Flags & SETTING_FLIP_YUV ? BST_CHECKED : BST_UNCHECKED);
  fillFormatList(dialog, settings.Format, capabilities);
  enableControls(dialog, {IDC_FORMAT}, isChecked(dialog, IDC_ENABLE));
  EnableQualityControls(dialog, selectedFormat(dialog));
}

}  // namespace

void SetupCompressionControls(HWND dialog, CompressionSettings* settings, uint32_t capabilities) {
  if (settings) return setUp(dialog, *settings, capabilities);
  CompressionSettings defaults = processDefaults.get();
  setUp(dialog, defaults, capabilities);
  processDefaults.set(defaults);
}

void EnableQualityControls(HWND dialog, int32_t format) {
  const bool hasLabels = format != FORMAT_LOSSLESS_JPEG && format != FORMAT_UNCOMPRESSED;
  enableControls(dialog, {IDC_BETTER_QUALITY, IDC_SMALLER_SIZE}, hasLabels);
  enableControls(dialog, {IDC_QUALITY_SLIDER, IDC_QUALITY}, hasLabels && format != FORMAT_LOSSLESS_J2K);
}

bool HandleCompressionCommand(HWND dialog, UINT message, WPARAM wParam) {
  constexpr UINT kMiddleQuality = 127;
  if (message == WM_HSCROLL) {
    // The edit's own notification then reports the change.
    SetDlgItemInt(dialog, IDC_QUALITY, static_cast<UINT>(sendToControl(dialog, IDC_QUALITY_SLIDER, TBM_GETPOS)), FALSE);
  }
  if (message != WM_COMMAND) return false;

  if (LOWORD(wParam) == IDC_ENABLE) {
    followEnableBox(dialog);
  } else if (wParam == MAKEWPARAM(IDC_FORMAT, CBN_SELENDOK)) {
    EnableQualityControls(dialog, selectedFormat(dialog));
    if (typedQuality(dialog).value_or(-1) < 0) SetDlgItemInt(dialog, IDC_QUALITY, kMiddleQuality, FALSE);
  } else if (wParam == MAKEWPARAM(IDC_QUALITY, EN_CHANGE)) {
    const int32_t quality = typedQuality(dialog).value_or(0);
    if (quality > 0) moveSlider(dialog, quality);
  } else {
    return false;
  }
  return true;
}

CompressionSettings asFilterSettings(CompressionSettings settings) {
  if (settings.Format == FORMAT_LOSSLESS_J2K) {
    settings.Format = FMT_J2K;
    settings.QFactor = FLT_QUALITY_LOSSLESS;
  }
  return settings;
}

bool ReadCompressionControls(HWND dialog, CompressionSettings& settings, uint32_t options) {
  settings.Format = selectedFormat(dialog);
  if (settings.Format == FORMAT_LOSSLESS_JPEG) {
    settings.QFactor = FLT_QUALITY_LOSSLESS;
  } else if (const int32_t quality = typedQuality(dialog).value_or(0); isLossyQuality(quality)) {
    settings.QFactor = quality;
  } else {
    MessageBeep(MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, IDC_QUALITY));
    return false;
  }
  settings.Flags = (isChecked(dialog, IDC_FLIP_YUV) ? SETTING_FLIP_YUV : 0) |
                   (isChecked(dialog, IDC_ENABLE) ? 0 : SETTING_COMPRESSION_OFF) |
                   (options & READ_WITHOUT_PAGE_FLAG ? 0 : SETTING_PAGE_FLAG);
  if (options & READ_AND_SAVE) SaveCompressionSettings(settings);
  processDefaults.set(asFilterSettings(settings));
  return true;
}

}  // namespace vexo
