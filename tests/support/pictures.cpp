/*
 * Builds test pictures from a seeded hash, carries them to and from DIB rows, raw samples, PNM and
 * PNG, and measures how far two of them differ. The generators draw on one lattice of fixed
 * values, so a seed gives the same picture each time. Both DIB directions share one walk over the
 * samples, which keeps their order of rows and channels the same.
 */
#include "support/pictures.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo::test {
namespace {

// A value from -1 to 1 for each point of a lattice.
double lattice(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so the hash does not depend on the compiler.
  uint32_t hash = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  hash = (hash ^ hash >> 15) * 0x2C1B3C6Du;
  hash = (hash ^ hash >> 12) * 0x297A2D39u;
  // The divisor is half of the largest hash: 0 gives -1 and 4294967295 gives 1.
  return (hash ^ hash >> 15) / 2147483647.5 - 1;
}

// The lattice, stretched so that its points lie `cell` pixels apart.
double cloud(int x, int y, int cell, uint32_t seed) {
  // How far the pixel lies between two lattice points. With cells of 90, x = 100 is 10/90 of the
  // way from column 1 to column 2. Both coordinates must be 0 or more.
  const double across = static_cast<double>(x % cell) / cell, down = static_cast<double>(y % cell) / cell;
  const auto along = [&](int row) {
    return lattice(x / cell, row, seed) * (1 - across) + lattice(x / cell + 1, row, seed) * across;
  };
  return along(y / cell) * (1 - down) + along(y / cell + 1) * down;
}

// Calls visit(sample, offset of its row, its index in that row) for every sample.
template <class AnyPicture, class Visit>
void forEachDibSample(AnyPicture& picture, RowOrder order, Visit visit) {
  const auto stride = static_cast<size_t>(paddedRowBytes(picture.width, picture.channels * picture.bits));
  auto sample = picture.samples.begin();
  for (int y = 0; y < picture.height; ++y) {
    // Bottom-up rows start with the last one: in a picture of 10 rows, y = 0 goes to row 9.
    const size_t row = stride * (order == RowOrder::topDown ? y : picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x) {
      // The samples come red first but a DIB has blue first, so the channel counts down. The red,
      // green and blue of pixel 1 get the indexes 5, 4 and 3.
      for (int c = picture.channels - 1; c >= 0; --c) visit(*sample++, row, x * picture.channels + c);
    }
  }
}

// Skips everything up to the next digit, which is how "P5" reads as 5, and skips comments from '#'
// to the end of the line, digits included. It also takes the one byte after the number. After the
// last number of the header that is the single white space before the samples, so the reader then
// stands on the first sample.
int readPnmNumber(ByteReader& reader) {
  uint8_t character = reader.byte();
  for (bool comment = false; !reader.failed() && (comment || !std::isdigit(character)); character = reader.byte()) {
    comment = character == '#' || (comment && character != '\n');
  }
  int number = 0;
  for (; std::isdigit(character); character = reader.byte()) number = number * 10 + character - '0';
  return number;
}

// The depths are not compared; psnr takes the peak value from its first picture.
void requireSameShape(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
    throw std::runtime_error("the pictures differ in shape");
  }
}

}  // namespace

Picture blankPicture(int width, int height, int channels, int bits) {
  // The leading size_t keeps the product out of int, where a large picture would overflow.
  return {width, height, channels, bits, std::vector<uint16_t>(size_t{1} * width * height * channels)};
}

Picture noisePicture(int width, int height, int channels, int bits, uint32_t seed) {
  Picture picture = blankPicture(width, height, channels, bits);
  for (uint32_t i = 0; i < picture.samples.size(); ++i) {
    // Moves -1 to 1 onto 0 to the largest value: at 8 bits, 0 becomes 127.5 and rounds to 128.
    picture.samples[i] = static_cast<uint16_t>(std::lround((lattice(i, 0, seed) + 1) / 2 * picture.maxValue()));
  }
  return picture;
}

namespace {

// How strongly each scale of a photograph's detail shows, from its objects' edges down to one pixel.
struct Detail {
  // The weights of clouds with cells of 17, 4 and 2 pixels, and of a value for each single pixel.
  double texture, fineTexture, grain, noise;
};

Picture paintPhoto(int width, int height, int channels, int bits, uint32_t seed, const Detail& detail) {
  Picture picture = blankPicture(width, height, channels, bits);
  // Leaves each picture room for the seeds it adds below, up to 10 with three channels. Seed 1
  // uses 16 to 26, and seed 2 starts at 32.
  seed *= 16;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The threshold turns a smooth cloud into patches with hard edges, a step of 0.16 in
      // brightness.
      const double object = cloud(x, y, 90, seed) > 0.2 ? 0.12 : -0.04;
      double texture = detail.texture * cloud(x, y, 17, seed + 1) + detail.fineTexture * cloud(x, y, 4, seed + 2);
      if (detail.grain != 0) texture += detail.grain * cloud(x, y, 2, seed + 4);
      // The light grows to the right and downwards by different amounts, so that a mirrored or
      // turned picture differs.
      const double light = 0.32 + 0.2 * x / width + 0.12 * y / height + object + texture;
      for (int c = 0; c < channels; ++c) {
        // The second term shifts three channels by 0.08, 0 and -0.08, and leaves a gray picture as
        // it is.
        const double tint = 0.12 * cloud(x, y, 60, seed + 3 + c) + 0.04 * (channels - 1 - 2 * c);
        // Without the clamp a sum below 0 or above 1 would leave the range of the samples.
        const double level = std::clamp(light + tint + detail.noise * lattice(x, y, seed + 8 + c), 0.0, 1.0);
        picture.at(x, y, c) = static_cast<uint16_t>(std::lround(level * picture.maxValue()));
      }
    }
  }
  return picture;
}

}  // namespace

Picture photoPicture(int width, int height, int channels, int bits, uint32_t seed) {
  return paintPhoto(width, height, channels, bits, seed, {0.07, 0.03, 0, 0.013});
}

Picture detailedPhotoPicture(int width, int height, int channels, int bits, uint32_t seed) {
  return paintPhoto(width, height, channels, bits, seed, {0.08, 0.045, 0.035, 0.025});
}

void appendBelow(Picture& picture, const Picture& below) {
  if (picture.samples.empty()) {
    picture = below;
    return;
  }
  if (picture.width != below.width || picture.channels != below.channels || picture.bits != below.bits) {
    throw std::runtime_error("the pictures differ in shape");
  }
  picture.height += below.height;
  picture.samples.insert(picture.samples.end(), below.samples.begin(), below.samples.end());
}

Bytes toDibRows(const Picture& picture, RowOrder order) {
  Bytes rows(imageLayout(picture.width, picture.height, picture.channels * picture.bits).value().size);
  forEachDibSample(picture, order,
                   [&](uint16_t sample, size_t row, int index) { setSample(&rows[row], index, picture.bits, sample); });
  return rows;
}

Picture fromDibRows(std::span<const uint8_t> rows, int width, int height, int channels, int bits, RowOrder order) {
  // The walk below indexes the rows unchecked, so their size has to be tested first.
  if (rows.size() < imageLayout(width, height, channels * bits).value().size) throw std::runtime_error("too few rows");
  Picture picture = blankPicture(width, height, channels, bits);
  forEachDibSample(picture, order, [&](uint16_t& sample, size_t row, int index) {
    sample = static_cast<uint16_t>(getSample(&rows[row], index, bits));
  });
  return picture;
}

Bytes toSampleBytes(const Picture& picture) {
  Bytes bytes;
  for (const uint16_t sample : picture.samples) {
    bytes.push_back(static_cast<uint8_t>(sample));
    if (picture.bits > 8) bytes.push_back(static_cast<uint8_t>(sample >> 8));
  }
  return bytes;
}

Picture fromSampleBytes(std::span<const uint8_t> bytes, Picture shape) {
  ByteReader reader(bytes);
  for (uint16_t& sample : shape.samples) sample = shape.bits > 8 ? reader.little<uint16_t>() : reader.byte();
  // One test after the loop covers all the reads.
  if (reader.failed()) throw std::runtime_error("too few samples");
  return shape;
}

Bytes toPnm(const Picture& picture) {
  const std::string header = (picture.channels == 1 ? "P5\n" : "P6\n") + std::to_string(picture.width) + " " +
                             std::to_string(picture.height) + "\n" + std::to_string(picture.maxValue()) + "\n";
  Bytes file(header.begin(), header.end());
  for (const uint16_t sample : picture.samples) {
    // PNM puts the high byte first, unlike toSampleBytes.
    if (picture.bits > 8) file.push_back(static_cast<uint8_t>(sample >> 8));
    file.push_back(static_cast<uint8_t>(sample));
  }
  return file;
}

Picture fromPnm(std::span<const uint8_t> file) {
  ByteReader reader(file);
  const int kind = readPnmNumber(reader);
  const int width = readPnmNumber(reader);
  const int height = readPnmNumber(reader);
  // The depth comes from the largest value: 255 gives 8 bits and 4095 gives 12.
  const auto bits = static_cast<int>(std::bit_width(static_cast<unsigned>(readPnmNumber(reader))));
  Picture picture = blankPicture(width, height, kind == 5 ? 1 : 3, bits);
  for (uint16_t& sample : picture.samples) sample = bits > 8 ? reader.big<uint16_t>() : reader.byte();
  if (reader.failed() || (kind != 5 && kind != 6)) throw std::runtime_error("not a whole PGM or PPM file");
  return picture;
}

namespace {

uint32_t crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = UINT32_MAX;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    // The subtraction makes a mask of all ones when the lowest bit is set, and 0 otherwise.
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void appendBig32(Bytes& out, uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(Bytes& file, const char (&type)[5], const Bytes& data) {
  appendBig32(file, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined first.
  // The null that ends the type is left out.
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  file.insert(file.end(), typed.begin(), typed.end());
  appendBig32(file, crc32(typed));
}

// A zlib stream of stored blocks.
Bytes storedZlib(const Bytes& raw) {
  constexpr size_t kMaxStored = 0xFFFF;
  Bytes out{0x78, 0x01};
  size_t done = 0;
  // The body runs at least once, since even an empty stream needs a final block. 70000 bytes
  // become blocks of 65535 and 4465.
  do {
    const size_t count = std::min(kMaxStored, raw.size() - done);
    out.push_back(done + count == raw.size() ? 1 : 0);
    // A stored block gives its length and then the complement, low byte first: 4465 is 0x1171,
    // followed by 0xEE8E.
    for (const uint32_t length : {static_cast<uint32_t>(count), static_cast<uint32_t>(~count & kMaxStored)}) {
      out.push_back(static_cast<uint8_t>(length));
      out.push_back(static_cast<uint8_t>(length >> 8));
    }
    out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(done),
               raw.begin() + static_cast<ptrdiff_t>(done + count));
    done += count;
  } while (done < raw.size());
  // The Adler-32 checksum of the raw bytes. The remainder at each step keeps both sums below
  // 65521, so they fit in 16 bits each.
  uint32_t low = 1, high = 0;
  for (const uint8_t byte : raw) {
    low = (low + byte) % 65521;
    high = (high + low) % 65521;
  }
  appendBig32(out, high << 16 | low);
  return out;
}

}  // namespace

Bytes toPng(const Picture& picture) {
  // Deeper samples keep their upper 8 bits: 4095 at 12 bits becomes 255. Depths up to 8 are
  // written unchanged.
  const int shift = std::max(picture.bits - 8, 0);
  Bytes raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);  // no filter
    for (int i = 0; i < picture.width * picture.channels; ++i) {
      raw.push_back(
          static_cast<uint8_t>(picture.samples[size_t{1} * y * picture.width * picture.channels + i] >> shift));
    }
  }
  Bytes header;
  appendBig32(header, static_cast<uint32_t>(picture.width));
  appendBig32(header, static_cast<uint32_t>(picture.height));
  // 8 bits per sample, color type 0 for gray or 2 for RGB, then the standard compression and
  // filter methods and no interlacing.
  header.insert(header.end(), {8, static_cast<uint8_t>(picture.channels == 1 ? 0 : 2), 0, 0, 0});
  Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  appendChunk(file, "IHDR", header);
  appendChunk(file, "IDAT", storedZlib(raw));
  appendChunk(file, "IEND", {});
  return file;
}

double psnr(const Picture& a, const Picture& b) {
  requireSameShape(a, b);
  double squares = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const double difference = a.samples[i] - b.samples[i];
    squares += difference * difference;
  }
  // Equal pictures would divide by zero below. Empty ones leave here too.
  if (squares == 0) return INFINITY;
  // At 8 bits, a difference of 1 in every sample gives about 48.1 dB.
  return 20 * std::log10(a.maxValue() / std::sqrt(squares / static_cast<double>(a.samples.size())));
}

int maxDifference(const Picture& a, const Picture& b) {
  requireSameShape(a, b);
  int largest = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) largest = std::max(largest, std::abs(a.samples[i] - b.samples[i]));
  return largest;
}

}  // namespace vexo::test
