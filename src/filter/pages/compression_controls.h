// The logic of the compression dialog's controls, apart from the page that shows them.
#pragma once

#include "filter/recording/compression_settings.h"
#include "platform/windows_types.h"

namespace vexo {

// Fills the controls. Settings that the capabilities do not allow are replaced, in `settings` too; null stands for the
// process defaults.
void SetupCompressionControls(HWND dialog, CompressionSettings* settings, uint32_t capabilities);

void EnableQualityControls(HWND dialog, int32_t format);

// True when the message changed a setting.
bool HandleCompressionCommand(HWND dialog, UINT message, WPARAM wParam);

// Only the page knows FORMAT_LOSSLESS_J2K. To the filter it is JPEG 2000 with a QFactor of 0.
CompressionSettings asFilterSettings(CompressionSettings settings);

// Options of ReadCompressionControls
inline constexpr uint32_t READ_WITHOUT_PAGE_FLAG = 0x2;
inline constexpr uint32_t READ_AND_SAVE = 0x4;  // to the registry

// Takes the controls into `settings` and the process defaults. For a quality out of range it beeps, puts the focus
// there and gives false, having taken only the format.
bool ReadCompressionControls(HWND dialog, CompressionSettings& settings, uint32_t options);

}  // namespace vexo
