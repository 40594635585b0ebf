#include "filter/dshow/persist_stream.h"

#include <array>

namespace vexo {
namespace {

// Eleven decimal digits and a space.
using VersionText = std::array<wchar_t, 12>;

VersionText textOfVersion(uint32_t version) {
  VersionText text;
  text.back() = L' ';
  for (auto digit = text.rbegin() + 1; digit != text.rend(); ++digit, version /= 10) {
    *digit = static_cast<wchar_t>(L'0' + version % 10);
  }
  return text;
}

bool endsVersion(wchar_t character) {
  return character == L'\0' || std::wstring_view(L" \t\r\n").find(character) != std::wstring_view::npos;
}

}  // namespace

HRESULT CPersistStream::readExactly(IStream& stream, void* buffer, ULONG size) {
  ULONG done = 0;
  const HRESULT result = stream.Read(buffer, size, &done);
  if (FAILED(result)) return result;
  return done == size ? S_OK : STG_E_READFAULT;
}

HRESULT CPersistStream::writeExactly(IStream& stream, const void* buffer, ULONG size) {
  ULONG done = 0;
  const HRESULT result = stream.Write(buffer, size, &done);
  if (FAILED(result)) return result;
  return done == size ? S_OK : STG_E_MEDIUMFULL;
}

// Every version has the same record, so the number is only stepped over.
STDMETHODIMP CPersistStream::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  for (bool first = true;; first = false) {
    wchar_t character = 0;
    if (const HRESULT result = readExactly(*stream, &character, sizeof character); FAILED(result)) return result;
    if (endsVersion(character)) return ReadFromStream(*stream);
    if ((character < L'0' || character > L'9') && !(first && character == L'-')) return STG_E_INVALIDHEADER;
  }
}

STDMETHODIMP CPersistStream::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  const VersionText version = textOfVersion(GetSoftwareVersion());
  HRESULT result = writeExactly(*stream, version.data(), sizeof version);
  if (SUCCEEDED(result)) result = WriteToStream(*stream);
  if (SUCCEEDED(result) && clearDirty) dirty_ = false;
  return result;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
  return giveValue({.QuadPart = sizeof(VersionText) + SizeMax()}, size);
}

}  // namespace vexo
