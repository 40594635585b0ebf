// The compression settings that outlive a filter object: the process's defaults, and the registry.
#pragma once

#include "filter/recording/compression_settings.h"
#include "platform/synchronized.h"
#include "platform/windows_types.h"

namespace vexo {

// What each new filter object starts with.
extern constinit Synchronized<CompressionSettings> processDefaults;

// The process defaults, once they have taken over the registry's values if those are a valid CMP or JPEG choice.
CompressionSettings LoadCompressionSettings();

// Gives the registry's result. Settings marked SETTING_NOT_SAVED are not written, and give their Flags.
LSTATUS SaveCompressionSettings(const CompressionSettings& settings);

// Marks the key as that of a registered module. The settings stay when the mark goes.
void writeVersionValue();
void deleteVersionValue();

}  // namespace vexo
