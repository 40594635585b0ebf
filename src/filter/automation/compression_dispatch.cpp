// The compression settings as raw values, and their way to and from an INI file and the registry.
#include <cwchar>
#include <optional>
#include <string>

#include "filter/dicom_writer.h"
#include "filter/settings/stored_settings.h"

namespace vexo {
namespace {

// Callers ask GetCompression for this size, and allocate it.
static_assert(sizeof(CompressionRecord) == 12);

// Loading prefers a key's first name, and saving writes its second.
struct IniKey {
  const wchar_t* loadName;
  const wchar_t* saveName;
  LONG CompressionRecord::*field;
};

constexpr IniKey kIniKeys[] = {{L"nFormat", L"Format", &CompressionRecord::Format},
                               {L"qFactor", L"Factor", &CompressionRecord::QFactor},
                               {L"uFlags", L"Flags", &CompressionRecord::Flags}};

std::optional<LONG> readIniNumber(const wchar_t* file, const wchar_t* key) {
  wchar_t text[80];
  GetPrivateProfileStringW(kFilterDisplayName, key, L"", text, std::size(text), file);
  wchar_t* end = nullptr;
  const LONG number = std::wcstol(text, &end, 10);
  return end != text ? std::optional(number) : std::nullopt;
}

}  // namespace

STDMETHODIMP CDICOMWrt::get_Format(LONG* format) { return giveValue(state_.settings.get().Format, format); }

STDMETHODIMP CDICOMWrt::put_Format(LONG format) {
  if (capabilityOf(format) == 0 || format == FORMAT_LOSSLESS_J2K) return E_INVALIDARG;
  state_.settings.set(&CompressionSettings::Format, format);
  processDefaults.set(&CompressionSettings::Format, format);
  markDirty();
  return S_OK;
}

STDMETHODIMP CDICOMWrt::get_QFactor(LONG* quality) { return giveValue(state_.settings.get().QFactor, quality); }

STDMETHODIMP CDICOMWrt::put_QFactor(LONG quality) {
  if (!isSettableQuality(quality)) return E_INVALIDARG;
  state_.settings.set(&CompressionSettings::QFactor, quality);
  return S_OK;
}

STDMETHODIMP CDICOMWrt::get_Flags(ULONG* flags) { return giveValue(state_.settings.get().Flags, flags); }

STDMETHODIMP CDICOMWrt::put_Flags(ULONG flags) {
  state_.settings.set(&CompressionSettings::Flags, flags);
  return S_OK;
}

STDMETHODIMP CDICOMWrt::get_CompFlags(ULONG* capabilities) {
  return giveValue(capabilitiesOf(filter_.inputPin().connectedFormat().get()), capabilities);
}

STDMETHODIMP CDICOMWrt::SetCompression(const CompressionRecord* record) {
  if (!record) return E_POINTER;
  HRESULT result = put_Format(record->Format);
  if (SUCCEEDED(result)) result = put_QFactor(record->QFactor);
  return SUCCEEDED(result) ? put_Flags(record->Flags) : result;
}

STDMETHODIMP CDICOMWrt::GetCompression(CompressionRecord* record, LONG* size) {
  if (!record) return giveValue(sizeof *record, size);
  const CompressionSettings settings = state_.settings.get();
  *record = {settings.Format, settings.QFactor, static_cast<LONG>(settings.Flags)};
  return S_OK;
}

// Without a name, the profile functions would take the system's own file.
STDMETHODIMP CDICOMWrt::SaveSettingsToIni(BSTR file) {
  if (!file || !WritePrivateProfileStringW(kFilterDisplayName, nullptr, nullptr, file)) return E_FAIL;
  CompressionRecord record{};
  GetCompression(&record, nullptr);
  return comGuarded([&] {
    for (const IniKey& key : kIniKeys) {
      const std::wstring text = widen(std::to_string(record.*key.field));
      if (!WritePrivateProfileStringW(kFilterDisplayName, key.saveName, text.c_str(), file)) return E_FAIL;
    }
    return S_OK;
  });
}

STDMETHODIMP CDICOMWrt::LoadSettingsFromIni(BSTR file) {
  if (!file) return E_FAIL;
  CompressionRecord record{};
  for (const IniKey& key : kIniKeys) {
    auto number = readIniNumber(file, key.loadName);
    if (!number) number = readIniNumber(file, key.saveName);
    if (!number) return E_FAIL;
    record.*key.field = *number;
  }
  return SetCompression(&record);
}

STDMETHODIMP CDICOMWrt::LoadSettingsFromRegistry() {
  state_.settings.set(LoadCompressionSettings());
  return S_OK;
}

STDMETHODIMP CDICOMWrt::SaveSettingsToRegistry() {
  SaveCompressionSettings(state_.settings.get());
  return S_OK;
}

}  // namespace vexo
