/*
 * Checks the command sets that open a network message: the exact bytes of an echo request, then
 * the elements that each command gets and how the command is read back. One table drives the
 * second test, and an empty tag list there marks a command that must be refused.
 */
#include <gmock/gmock.h>

#include "dicom/command/commands.h"
#include "dicom/flat/data_set.h"
#include "fixtures.h"

namespace vexo::test {
namespace {

TEST(CommandSet, AnEchoRequestHasTheStandardsEncoding) {
  CDicomDataSet dataSet;
  ASSERT_EQ(dcmInitCommandSet(&dataSet, DCM_COMMAND_C_ECHO, TRUE), DCM_SUCCESS);
  dataSet.SetAttributeText(nullptr, TAG_AFFECTED_SOP_CLASS_UID, "1.2.840.10008.1.1");
  setWord(dataSet, TAG_MESSAGE_ID, 7);
  setWord(dataSet, TAG_COMMAND_DATA_SET_TYPE, 0x0101);
  const std::string command =
      implicitElement(0x0000, longWord(56)) + implicitElement(0x0002, {"1.2.840.10008.1.1\0", 18}) +
      implicitElement(0x0100, word(0x0030)) + implicitElement(0x0110, word(7)) + implicitElement(0x0800, word(0x0101));
  EXPECT_EQ(savedText(dataSet, DCM_SAVE_GROUP_LENGTHS | DCM_SAVE_OMIT_GROUP_2), command);
  // A file's meta header would leave the command group out, so a command set is saved bare unless asked otherwise.
  EXPECT_EQ(savedText(dataSet, DCM_SAVE_GROUP_LENGTHS).substr(0, command.size()), command);
}

TEST(CommandSet, EachCommandGetsItsElementsAndIsReadBack) {
  constexpr uint16_t kNoSuchCommand = 0x0002;
  const struct {
    uint16_t command;
    BOOL request;
    std::vector<uint32_t> tags;
  } cases[] = {
      {DCM_COMMAND_C_STORE, TRUE, {0x2, 0x100, 0x110, 0x700, 0x800, 0x1000, 0x1030, 0x1031}},
      {DCM_COMMAND_C_STORE, FALSE, {0x2, 0x100, 0x120, 0x800, 0x900, 0x1000}},
      {DCM_COMMAND_C_MOVE, TRUE, {0x2, 0x100, 0x110, 0x600, 0x700, 0x800}},
      {DCM_COMMAND_C_MOVE, FALSE, {0x2, 0x100, 0x120, 0x800, 0x900, 0x1020, 0x1021, 0x1022, 0x1023}},
      {DCM_COMMAND_N_GET, TRUE, {0x3, 0x100, 0x110, 0x800, 0x1001, 0x1005}},
      {DCM_COMMAND_N_ACTION, FALSE, {0x2, 0x100, 0x120, 0x800, 0x900, 0x1000, 0x1008}},
      {DCM_COMMAND_C_CANCEL, TRUE, {0x100, 0x120, 0x800}},
      {DCM_COMMAND_C_CANCEL, FALSE, {}},
      {kNoSuchCommand, TRUE, {}},
  };
  // One data set serves all rows, so each call must clear the elements of the one before, even
  // when it refuses the command.
  CDicomDataSet dataSet;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(dataSet.InitCommandSet(row.command, row.request), row.tags.empty() ? DCM_BAD_PARAMETER : DCM_SUCCESS);
    EXPECT_EQ(tagsOf(dataSet), row.tags);
    uint16_t command = 1;
    // Neither expected answer is 2, so the call has to write isRequest even for an empty set,
    // which reads as command 0 and a request.
    uint32_t isRequest = 2;
    dcmGetCommand(&dataSet, &command, &isRequest);
    EXPECT_EQ(command, row.tags.empty() ? 0 : row.command);
    EXPECT_EQ(isRequest, row.tags.empty() || row.request ? 1u : 0u);
  }
}

}  // namespace
}  // namespace vexo::test
