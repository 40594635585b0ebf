/*
 * Compresses one frame held in memory into a single-layer codestream in the caller's buffer. Both
 * public entry points describe their rows in a J2kImageReader and end in compress(), which sets up
 * the parameters, codes the image, flushes it and reports the size through `options.byteTarget`.
 * That field is the size limit on entry and the result on return, 0 after a failure. A
 * J2kWorkspace lends its buffers to successive calls and is changed by them, so two calls must not
 * share one at the same time.
 */
#include "j2k/compress.h"

#include <algorithm>
#include <array>

#include "j2k/codestream/flush.h"
#include "j2k/params/finalize.h"
#include "j2k/pipeline/pipeline.h"
#include "platform/guard.h"

namespace vexo {

struct J2kWorkspace::Kept {
  j2k::J2kKeptLineBlocks lineBlocks;
  j2k::BlockWorkspace blocks;
  platform::MemoryBudget* budget = nullptr;
};

namespace {

using namespace j2k;

constexpr int32_t kTileSide = 100000;  // so that any frame is one tile
constexpr int32_t kGuardBits = 2;

// The lowest band's step, as a fraction of the samples' range. Each higher resolution doubles it.
constexpr float kBaseStepOf8Bits = 0.000488f;
constexpr float kBaseStepOfDeepGray = 0.0000014f;

bool lowByteSet(uint32_t flag) { return static_cast<uint8_t>(flag) != 0; }

// What the headers and a packet for each resolution may need. No byte target is lower.
int64_t smallestTarget(const J2kOptions& options) {
  constexpr int64_t kBytesPerTile = 400, kBytesPerCodestream = 50;
  return kBytesPerTile * ceilDivide(options.width, kTileSide) * ceilDivide(options.height, kTileSide) +
         kBytesPerCodestream;
}

// 0 stands for no limit, which is what lossless coding gets. A lossy target that is too small,
// zero or negative is raised, to 450 bytes for a frame of one tile.
int64_t byteTargetOf(const J2kOptions& options) {
  return lowByteSet(options.lossless) ? 0 : std::max<int64_t>(options.byteTarget, smallestTarget(options));
}

int32_t createCodestream(CodestreamHandle& codestream, J2kImageReader& reader, const J2kOptions& options,
                         std::span<uint8_t> output) {
  J2kParamTree tree;
  j2kParamSetPair(tree.root(), "XYTsiz", 0, {kTileSide, kTileSide});
  if (const int32_t code = j2kCreateImageReader(reader, options, tree.root()); code != SUCCESS) return code;
  if (const int32_t code = j2kParamFinalizeCluster(tree.root()); code != SUCCESS) return code;
  if (const int32_t code = j2kCreateCodestreamOutput(codestream, tree, output); code != SUCCESS) return code;
  codestream->workspace.simd = reader.simd;
  codestream->keepsAllPasses = lowByteSet(options.lossless);

  J2kParamCluster& cod = j2kParamClusterOf(codestream->params, "COD");
  j2kParamSetFlag(cod, "SGcod_ColorTrans", 0, 0, lowByteSet(options.colourTransform));
  j2kParamSetInt(cod, "SGcod_Layers", 0, 0, 1);
  j2kParamSetFlag(cod, "Srev", 0, 0, lowByteSet(options.lossless));

  J2kParamCluster& qcd = j2kParamClusterOf(codestream->params, "QCD");
  // Just the lowest band's step is given, and the others are derived from it. With "Srev" set,
  // quantisationOf reads neither this flag nor the step.
  j2kParamSetFlag(qcd, "Sqcd_D", 0, 0, true);
  j2kParamSetFloat(qcd, "Sqcd_S", 0, 0, reader.bits == 8 ? kBaseStepOf8Bits : kBaseStepOfDeepGray);
  j2kParamSetInt(qcd, "Sqcd_G", 0, 0, kGuardBits);
  return j2kParamFinalize(codestream->params);
}

// Lends the kept block coder's workspace to the codestream for as long as this lives.
class LentWorkspace {
 public:
  LentWorkspace(J2kCodestream& codestream, J2kWorkspace* workspace) : codestream_(codestream), workspace_(workspace) {
    if (!workspace_) return;
    const platform::SimdLevel simd = codestream_.workspace.simd;
    codestream_.workspace = std::move(workspace_->kept().blocks);
    // The move replaces the SIMD level with whatever the kept workspace holds, so the level chosen
    // for this frame is put back.
    codestream_.workspace.simd = simd;
  }
  LentWorkspace(const LentWorkspace&) = delete;
  LentWorkspace& operator=(const LentWorkspace&) = delete;
  ~LentWorkspace() {
    if (workspace_) workspace_->kept().blocks = std::move(codestream_.workspace);
  }

 private:
  J2kCodestream& codestream_;
  J2kWorkspace* workspace_;
};

// `rowBytes` is how much of the rows may be read.
int32_t compress(J2kImageReader reader, uint64_t rowBytes, std::span<uint8_t> output, J2kOptions& options,
                 int threads = 0, platform::WorkerPool* pool = nullptr, J2kWorkspace* workspace = nullptr) {
  const J2kOptions given = options;
  // Cleared before anything can fail, so that an early return reports size 0. The settings are
  // read from the copy from here on.
  options.byteTarget = 0;
  return guarded([&] {
    CodestreamHandle codestream;
    // The size is reported as an int32_t, so the codestream gets no more room than that can
    // express.
    const std::span<uint8_t> reportable = output.first(std::min<size_t>(output.size(), INT32_MAX));
    if (const int32_t code = createCodestream(codestream, reader, given, reportable); code != SUCCESS) return code;
    // Relies on createCodestream having refused a height below 1 and a negative stride. The last
    // row needs just its packed bytes: 3 rows of 10 bytes with a stride of 16 need 2 * 16 + 10 =
    // 42.
    const uint64_t lastRow = uint64_t{1} * (given.height - 1) * given.bytesPerLine;
    if (lastRow + packedBytes(given.width, given.bitsPerPixel) > rowBytes) return ERR_J2K_OPTIONS;

    if (workspace) codestream->buffers.budget = workspace->kept().budget;
    const int64_t target = byteTargetOf(given);
    if (target > 0) j2kStartPassBound(*codestream, target);
    // Declared after `codestream`, so it is destroyed first and can still move the workspace back
    // out, on early returns too.
    const LentWorkspace lent(*codestream, workspace);
    J2kKeptLineBlocks* lineBlocks = workspace ? &workspace->kept().lineBlocks : nullptr;
    if (const int32_t code = j2kCodeImage(*codestream, reader, std::nullopt, threads, pool, lineBlocks);
        code != SUCCESS) {
      return code;
    }
    std::array layers{FlushLayer{target}};
    if (const int32_t code = j2kFlush(*codestream, layers, true); code != SUCCESS) return code;
    if (!codestream->endWritten) return ERR_J2K_INTERNAL;
    options.byteTarget = static_cast<int32_t>(j2kGetTotalBytes(*codestream));
    return SUCCESS;
  });
}

}  // namespace

J2kWorkspace::J2kWorkspace() : kept_(std::make_unique<Kept>()) {}
// A workspace that has been moved from holds no Kept, so it can just be assigned to or destroyed.
J2kWorkspace::J2kWorkspace(J2kWorkspace&&) noexcept = default;
J2kWorkspace& J2kWorkspace::operator=(J2kWorkspace&&) noexcept = default;
J2kWorkspace::~J2kWorkspace() = default;

uint64_t J2kWorkspace::keptBytes() const {
  uint64_t bytes = 0;
  for (const auto& block : kept_->lineBlocks) bytes += block.capacity() * sizeof(j2k::Sample);
  for (const j2k::BlockWorkspace* blocks = &kept_->blocks; blocks; blocks = blocks->beside.get()) {
    bytes += blocks->symbols.capacity() * sizeof(blocks->symbols[0]) + blocks->segment.capacity();
    bytes += (blocks->plainModel ? sizeof(j2k::PassModel) : 0) + (blocks->avx2Model ? sizeof(j2k::PassModel) : 0);
  }
  return bytes;
}

void J2kWorkspace::shareBudget(platform::MemoryBudget* budget) { kept_->budget = budget; }

uint64_t j2kOutputBound(const J2kOptions& options) {
  // Noise grows by a tenth when it is coded losslessly, and by a third with the fine steps of lossy 12-bit coding.
  constexpr uint64_t kGrowth = 2;
  if (options.width < 1 || options.height < 1 || options.bitsPerPixel < 1 || options.bitsPerPixel > 24) return 0;
  const uint64_t rawSize = packedBytes(options.width, options.bitsPerPixel) * options.height;
  // For 1000 x 1000 samples of 8 bits this is 2 * 1000000 + 450 = 2000450 bytes.
  return kGrowth * std::min<uint64_t>(rawSize, INT32_MAX) + smallestTarget(options);
}

int32_t j2kCompressFrame(std::span<const uint8_t> rows, J2kRowOrder order, std::span<uint8_t> output,
                         J2kOptions& options, platform::SimdLevel simd, int threads, platform::WorkerPool* pool,
                         J2kWorkspace* workspace) {
  const int32_t topRowCount = order == J2kRowOrder::topDown ? options.height : 0;
  return compress({.source = rows.data(), .topRows = rows.data(), .topRowCount = topRowCount, .simd = simd},
                  rows.size(), output, options, threads, pool, workspace);
}

int32_t WINAPI j2kCompressBitmap(const uint8_t* sourceBits, uint8_t* output, J2kOptions* options,
                                 const uint8_t* topRows, int32_t topRowCount) {
  if (!options) return ERR_INVALID_PARAMETER;
  if (!topRows) topRowCount = 0;
  if (!output || (!sourceBits && topRowCount < options->height)) {
    options->byteTarget = 0;
    return ERR_INVALID_PARAMETER;
  }
  const int64_t target = byteTargetOf(*options);
  // No buffer length is passed in, so `output` must hold this many bytes: the byte target for
  // lossy coding, or the bound where that is less.
  const auto room = static_cast<size_t>(std::min<uint64_t>(j2kOutputBound(*options), target > 0 ? target : INT32_MAX));
  // The length of the rows is unknown as well. UINT64_MAX lets the check on `rowBytes` pass, so
  // the caller must supply complete rows.
  return compress({sourceBits, topRows, topRowCount}, UINT64_MAX, {output, room}, *options);
}

}  // namespace vexo
