// Codestreams made through the codestream object, with all that the entry never asks for.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "j2k/codestream/flush.h"
#include "j2k/pipeline/pipeline.h"
#include "support/pictures.h"

namespace vexo::test {

// The fields of one record. They are floats where the attribute's are.
struct Setting {
  std::string_view name;
  std::vector<double> fields;
  int record = 0;
  int tile = j2k::kMainHeader;
  int component = j2k::kAllComponents;
  int instance = 0;
};

void applySettings(j2k::J2kParamTree& tree, const std::vector<Setting>& settings);

std::vector<Setting> operator+(std::vector<Setting> settings, const std::vector<Setting>& more);

// Reversible, unless its settings say otherwise.
struct Recipe {
  std::string_view name;
  std::vector<Setting> settings;
  std::vector<j2k::FlushLayer> layers{{}};
  std::optional<j2k::Rect> region;
};

// Every option in turn and some together, for a colour picture of 83 x 61. Each decodes exactly.
const std::vector<Recipe>& losslessRecipes();
Picture recipePicture();

// A finalised codestream over its own buffer, ready for its picture.
class Encoding {
 public:
  Encoding(const Picture& picture, Recipe recipe);

  int32_t code() { return j2kCodeImage(*codestream, reader, recipe_.region); }
  int32_t flush() { return j2kFlush(*codestream, layers, true); }
  Bytes bytes() const { return {buffer_.begin(), buffer_.begin() + j2kGetTotalBytes(*codestream)}; }
  const Recipe& recipe() const { return recipe_; }

  // Codes and flushes. Throws on a failure.
  Bytes run();

  j2k::J2kImageReader reader;
  j2k::CodestreamHandle codestream;
  std::vector<j2k::FlushLayer> layers;

 private:
  Recipe recipe_;
  Bytes rows_;
  Bytes buffer_;
};

}  // namespace vexo::test
