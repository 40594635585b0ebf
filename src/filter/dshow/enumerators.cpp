/*
 * Walks a sink's pins for the graph, and offers an enumerator of media types that is always at its
 * end. A PinEnumerator keeps its own position but asks the filter for the pin count each time. In
 * both, S_OK means that the full number was delivered or skipped, and S_FALSE that it was not.
 */
#include "filter/dshow/enumerators.h"

#include <algorithm>

#include "filter/dshow/base_filter.h"
#include "filter/dshow/input_pin.h"
#include "filter/dshow/unknown.h"

namespace vexo {
namespace {

// Only a caller that asks for a single item may do without the count.
HRESULT checkNextArguments(ULONG wanted, const void* items, const ULONG* fetched) {
  if (!items) return E_POINTER;
  return fetched || wanted <= 1 ? S_OK : E_INVALIDARG;
}

class PinEnumerator final : public SimpleObject<IEnumPins> {
 public:
  PinEnumerator(CBaseFilter* filter, ULONG position) : filter_(filter), position_(position) {}

  STDMETHODIMP Next(ULONG wanted, IPin** pins, ULONG* fetched) override {
    if (const HRESULT result = checkNextArguments(wanted, pins, fetched); FAILED(result)) return result;
    // With one pin and the position at 0, a request for three gives min(3, 1) = 1 pin, sets
    // fetched to 1 and returns S_FALSE.
    const ULONG count = std::min(wanted, remaining());
    // Each pin goes out with a reference that the caller must release.
    for (ULONG i = 0; i < count; ++i) pins[i] = ComPtr<IPin>(filter_->GetPin(position_++)).release();
    if (fetched) *fetched = count;
    return count == wanted ? S_OK : S_FALSE;
  }

  STDMETHODIMP Skip(ULONG count) override {
    // A skip past the end moves nothing: with one pin left, Skip(2) leaves the position where it
    // was.
    if (count > remaining()) return S_FALSE;
    position_ += count;
    return S_OK;
  }

  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(IEnumPins** result) override {
    return giveNewObject<PinEnumerator>(result, filter_.get(), position_);
  }

 private:
  // Next and Skip keep the position within the count. The subtraction is unsigned, so a filter
  // whose pin count shrank would make it wrap.
  ULONG remaining() const { return filter_->GetPinCount() - position_; }

  // The reference keeps the filter alive for as long as a caller holds the enumerator.
  ComPtr<CBaseFilter> filter_;
  ULONG position_;
};

class NoMediaTypes final : public SimpleObject<IEnumMediaTypes> {
 public:
  STDMETHODIMP Next(ULONG wanted, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (const HRESULT result = checkNextArguments(wanted, types, fetched); FAILED(result)) return result;
    if (fetched) *fetched = 0;
    return Skip(wanted);
  }
  STDMETHODIMP Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
  STDMETHODIMP Reset() override { return S_OK; }
  STDMETHODIMP Clone(IEnumMediaTypes** result) override { return enumerateNoMediaTypes(result); }
};

}  // namespace

HRESULT enumeratePins(CBaseFilter& filter, IEnumPins** result) {
  return giveNewObject<PinEnumerator>(result, &filter, 0);
}

HRESULT enumerateNoMediaTypes(IEnumMediaTypes** result) { return giveNewObject<NoMediaTypes>(result); }

}  // namespace vexo
