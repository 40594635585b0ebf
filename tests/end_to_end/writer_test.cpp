/*
 * Redirects the writer module's MessageBoxA import to a recorder, points TMP at a scratch
 * directory, and reads finished files back through DCMTK's command-line tools. The recorder and
 * the fixture share one message list and one answer: the constructor resets only the answer, while
 * the destructor empties the list and fails the test if anything was left in it.
 */
#include "end_to_end/writer_test.h"

#include <sstream>

#include "support/import_patch.h"

namespace vexo::test {
namespace {

std::vector<std::string> messages;
int answer = IDNO;

int WINAPI takeMessageBox(HWND, const char* text, const char* caption, UINT kind) {
  messages.push_back(std::string(caption) + ": " + text);
  return (kind & MB_TYPEMASK) == MB_YESNO ? answer : IDOK;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("TMP", value, MAX_PATH);
  // A result of MAX_PATH or more means that the value did not fit, so the buffer holds nothing
  // usable.
  if (length != 0 && length < MAX_PATH) previous_ = std::string(value, length);
  SetEnvironmentVariableA("TMP", dir.path().c_str());
}

TemporaryDirectory::~TemporaryDirectory() { SetEnvironmentVariableA("TMP", previous_ ? previous_->c_str() : nullptr); }

WriterTest::WriterTest() {
  patchImport(writerModule(), "MessageBoxA", takeMessageBox);
  answer = IDNO;
}

WriterTest::~WriterTest() { EXPECT_THAT(takeMessages(), testing::IsEmpty()); }

std::vector<std::string> WriterTest::takeMessages() { return std::exchange(messages, {}); }

void WriterTest::answerQuestionsWith(int button) { answer = button; }

Attributes WriterTest::attributesOf(const std::string& name) const {
  // sizeof counts the terminating zero, which stands in for the space after the tag: 11 + 1 = 12,
  // the column where the value begins.
  constexpr size_t kTagColumns = sizeof "(0008,0016)";
  Attributes attributes;
  std::istringstream dump(dir.run("dcmdump -M -Un " + name + " | grep -v '^ '"));
  for (std::string line; std::getline(dump, line);) {
    EXPECT_FALSE(line.starts_with("W:") || line.starts_with("E:")) << line;
    if (!line.starts_with('(')) continue;
    const size_t valueEnd = line.find_last_not_of(' ', line.rfind('#') - 1) + 1;
    attributes[line.substr(line.rfind(' ') + 1)] = line.substr(kTagColumns, valueEnd - kTagColumns);
  }
  return attributes;
}

int WriterTest::framesOf(const std::string& name) const {
  // For "IS [3]" the text from column 4 is "3]", and stoi stops at the bracket.
  return std::stoi(attributesOf(name).at("NumberOfFrames").substr(sizeof "IS [" - 1));
}

Picture WriterTest::shownIn(const std::string& name) const {
  dir.run("dcmj2pnm +Fa " + name + " frame");
  const char* extension = attributesOf(name).at("PhotometricInterpretation") == "CS [MONOCHROME2]" ? ".pgm" : ".ppm";
  Picture all;
  for (int frame = 0, count = framesOf(name); frame < count; ++frame) {
    appendBelow(all, fromPnm(dir.read("frame." + std::to_string(frame) + extension)));
  }
  dir.run("rm frame.*");
  return all;
}

}  // namespace vexo::test
