// The filter's record in a saved graph.
#include "filter/dicom_writer.h"
#include "platform/bytes.h"
#include "platform/text.h"

namespace vexo {
namespace {

// The template's name and the output's, then five words: the class, Format, QFactor, whether a JPEG compressor was at
// work, and Flags.
constexpr size_t kWordCount = 5;
using Record = std::array<uint8_t, 2 * sizeof(Path) + kWordCount * sizeof(uint32_t)>;
// Saved graphs carry it, so it never changes.
static_assert(sizeof(Record) == 540);

Path readPath(ByteReader& reader) {
  const auto field = reader.take(sizeof(Path));
  Path path;
  copyText(path, textOf({reinterpret_cast<const char*>(field.data()), field.size()}));
  return path;
}

}  // namespace

uint32_t CDICOMWrt::SizeMax() { return sizeof(Record) + sizeof(uint32_t); }

HRESULT CDICOMWrt::WriteToStream(IStream& stream) {
  const RecordingFiles files = state_.files.get();
  const CompressionSettings settings = state_.settings.get();
  const uint32_t words[kWordCount] = {files.dicomClass, static_cast<uint32_t>(settings.Format),
                                      static_cast<uint32_t>(settings.QFactor), state_.recorder.isCompressorBegun(),
                                      settings.Flags};
  Record record{};
  auto* at = std::ranges::copy(files.templateFileName, record.data()).out;
  at = std::ranges::copy(files.outputFileName, at).out;
  for (const uint32_t word : words) storeLittle<uint32_t>(std::exchange(at, at + sizeof word), word);
  return writeExactly(stream, record.data(), record.size());
}

HRESULT CDICOMWrt::ReadFromStream(IStream& stream) {
  Record record;
  if (const HRESULT result = readExactly(stream, record.data(), record.size()); FAILED(result)) return result;
  ByteReader reader(record);
  state_.files.set({readPath(reader), readPath(reader), reader.little<uint32_t>()});

  CompressionSettings settings{.Format = reader.little<int32_t>(), .QFactor = reader.little<int32_t>()};
  reader.skip(sizeof(uint32_t));  // another object's compressor says nothing about this one's
  settings.Flags = reader.little<uint32_t>();
  if (capabilityOf(settings.Format) != 0 && isSettableQuality(settings.QFactor)) state_.settings.set(settings);
  if (isLossyQuality(state_.settings.get().QFactor)) markDirty();
  return S_OK;
}

}  // namespace vexo
