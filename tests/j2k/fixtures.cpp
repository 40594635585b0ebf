/*
 * Builds encoder options from a picture, decodes streams with OpenJPEG's command line tool, and
 * picks codestreams apart for the tests. Decoding passes through numbered files in a scratch
 * directory, so picture i of the result belongs to stream i.
 */
#include "j2k/fixtures.h"

#include <stdexcept>

#include "j2k/markers.h"
#include "platform/row_layout.h"

namespace vexo::test {

J2kOptions optionsFor(const Picture& picture, int32_t target) {
  const int depth = picture.channels * picture.bits;
  return {.lossless = target == 0,
          .colourTransform = 1,
          .byteTarget = target,
          .bytesPerLine = static_cast<int32_t>(paddedRowBytes(picture.width, depth)),
          .bitsPerPixel = depth,
          .width = picture.width,
          .height = picture.height};
}

std::vector<Picture> decodeIndependently(const std::vector<Bytes>& streams, const std::string& options) {
  const ScratchDir dir;
  // The number in the name ties a stream to its picture: 3.j2k decodes to all/3.pgm or all/3.ppm,
  // and the shell loop renames either to 3.pnm.
  for (size_t i = 0; i < streams.size(); ++i) dir.write(std::to_string(i) + ".j2k", streams[i]);
  // It warns of an empty packet without SOP, which T.800 allows.
  const std::string complaints =
      dir.run("mkdir all; mv *.j2k all; opj_decompress -ImgDir all -OutFor PNM " + options +
              " >log 2>errors; grep -h -e WARNING -e ERROR log errors | grep -v 'xpected SOP marker'; "
              "for f in all/*.p?m; do n=${f#all/}; mv $f ${n%.*}.pnm; done");
  if (!complaints.empty()) throw std::runtime_error(complaints);
  std::vector<Picture> pictures;
  pictures.reserve(streams.size());
  for (size_t i = 0; i < streams.size(); ++i) pictures.push_back(fromPnm(dir.read(std::to_string(i) + ".pnm")));
  return pictures;
}

Bytes fromHex(std::string_view digits) {
  Bytes bytes;
  // Spaces may stand between bytes but not inside one: "0013 40" gives 00, 13, 40. An empty string
  // gives no bytes.
  for (size_t at = 0; (at = digits.find_first_not_of(' ', at)) != std::string_view::npos; at += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(digits.substr(at, 2)), nullptr, 16)));
  }
  return bytes;
}

std::vector<Bytes> segmentsOf(const Bytes& stream, uint16_t marker) {
  std::vector<Bytes> segments;
  // Starts behind the two bytes of SOC and stops at EOC, which has no room for a marker and a
  // length.
  for (size_t at = 2, partEnd = 0; at + 4 <= stream.size();) {
    const auto code = loadBig<uint16_t>(&stream[at]);
    // A tile-part's length counts from its SOT marker, so an SOT at 80 with length 20 ends at 100.
    // SOD has no length of its own and needs this value to get past the packets.
    if (code == j2k::kSot) partEnd = at + loadBig<uint32_t>(&stream[at + 6]);
    const size_t end = code == j2k::kSod ? partEnd : at + 2 + loadBig<uint16_t>(&stream[at + 2]);
    if (code == marker) segments.emplace_back(&stream[at], &stream.at(end));
    at = end;
  }
  return segments;
}

}  // namespace vexo::test
