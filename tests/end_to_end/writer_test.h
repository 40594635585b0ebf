// The fixture of every test that goes through the DLL.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <optional>

#include "end_to_end/inputs.h"
#include "end_to_end/writer_graph.h"
#include "filter/recording/compression_settings.h"

namespace vexo::test {

// A file's top-level attributes as DCMTK reads them, by keyword: "US 480", "CS [RGB]".
using Attributes = std::map<std::string, std::string>;

// While it lives, the system's temporary directory is a scratch one, so that a test sees all that is left there.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  const ScratchDir dir;

 private:
  std::optional<std::string> previous_;
};

// It answers the DLL's message boxes, and fails a test that does not take all their texts.
class WriterTest : public testing::Test {
 protected:
  WriterTest();
  ~WriterTest() override;

  // Each as "caption: text".
  static std::vector<std::string> takeMessages();
  static void answerQuestionsWith(int button);

  Attributes attributesOf(const std::string& name = "out.dcm") const;
  int framesOf(const std::string& name = "out.dcm") const;

  // The frames of a file that DCMTK can decode, which must have eight bits a sample.
  Picture shownIn(const std::string& name = "out.dcm") const;

  const ScratchDir dir;
  const std::string output = dir.path("out.dcm");
  const Clip clip = makeClip(Input::rgb, 21, 15, 3);
};

}  // namespace vexo::test
