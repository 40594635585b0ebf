/*
 * Moves compression settings between the registry and the process defaults. Loading copies the
 * registry's values into processDefaults if they pass a check, and then returns whatever the
 * defaults hold. Saving writes to the registry alone and leaves processDefaults as it is. Saving
 * and registration share createMarkedKey, so either one leaves the version mark on the key.
 */
#include "filter/settings/stored_settings.h"

#include <optional>

#include "filter/dshow/registry_key.h"

namespace vexo {
namespace {

constexpr wchar_t kKeyPath[] = L"SOFTWARE\\VEXO Technologies, Inc.\\DShow\\Codecs\\VXDICWRT";
constexpr wchar_t kFormatValue[] = L"Format";
constexpr wchar_t kQualityValue[] = L"QFactor";
constexpr wchar_t kFlagsValue[] = L"Flags";
constexpr wchar_t kVersionValue[] = L"Version";

// Other formats can be saved, but are passed over on loading.
bool isTakenFromRegistry(const CompressionSettings& settings) {
  const int32_t quality = settings.QFactor;
  switch (settings.Format) {
    case FMT_CMP: return isLossyQuality(quality) || (quality < 0 && isSettableQuality(quality));
    case FMT_JPEG_444:
    case FMT_JPEG_411:
    case FMT_JPEG_422: return isLossyQuality(quality) || quality == FLT_QUALITY_LOSSLESS;
    default: return false;
  }
}

// All three values must be there, so a partly written key counts as none. The casts undo those of
// saving: a QFactor of -1 is stored as 0xFFFFFFFF and comes back as -1.
std::optional<CompressionSettings> readRegistry() {
  RegistryKey key;
  if (key.open(HKEY_LOCAL_MACHINE, kKeyPath, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
  const auto format = key.readNumber(kFormatValue);
  const auto quality = key.readNumber(kQualityValue);
  const auto flags = key.readNumber(kFlagsValue);
  if (!format || !quality || !flags) return std::nullopt;
  return CompressionSettings{
      .Format = static_cast<int32_t>(*format), .QFactor = static_cast<int32_t>(*quality), .Flags = *flags};
}

LSTATUS createMarkedKey(RegistryKey& key) {
  const LSTATUS status = key.create(HKEY_LOCAL_MACHINE, kKeyPath);
  return status == ERROR_SUCCESS ? key.write(kVersionValue, L"Release") : status;
}

}  // namespace

constinit Synchronized<CompressionSettings> processDefaults;

CompressionSettings LoadCompressionSettings() {
  if (const auto stored = readRegistry(); stored && isTakenFromRegistry(*stored)) processDefaults.set(*stored);
  return processDefaults.get();
}

LSTATUS SaveCompressionSettings(const CompressionSettings& settings) {
  // The flag that was tested is itself in Flags, so the result is nonzero and cannot be taken for
  // ERROR_SUCCESS.
  if (settings.Flags & SETTING_NOT_SAVED) return static_cast<LSTATUS>(settings.Flags);
  RegistryKey key;
  LSTATUS status = createMarkedKey(key);
  // The first failure stops the writing and is returned; values written before it stay.
  if (status == ERROR_SUCCESS) status = key.write(kFormatValue, static_cast<DWORD>(settings.Format));
  if (status == ERROR_SUCCESS) status = key.write(kQualityValue, static_cast<DWORD>(settings.QFactor));
  if (status == ERROR_SUCCESS) status = key.write(kFlagsValue, DWORD{settings.Flags});
  return status;
}

void writeVersionValue() {
  RegistryKey key;
  createMarkedKey(key);
}

void deleteVersionValue() {
  RegistryKey key;
  // Opens the key without creating it, so removing the mark leaves no new key behind.
  if (key.open(HKEY_LOCAL_MACHINE, kKeyPath, KEY_SET_VALUE) == ERROR_SUCCESS) RegDeleteValueW(key.get(), kVersionValue);
}

}  // namespace vexo
