/*
 * Holds a constant table that maps each command field, with its response bit, to a name and the
 * elements that such a message carries. The element lists are built at compile time by extending
 * shorter ones, so a change to a base list reaches each list that grows from it. At run time
 * findCommand only searches the table. InitCommandSet then inserts the elements of the row it
 * gets, whatever their usage letter, and fills in the Command Field.
 */
#include "dicom/command/commands.h"

#include <algorithm>
#include <array>

#include "dicom/tables/tags.h"

namespace vexo {
namespace {

using Row = DicomCommandElement;

// Gives a new list with `more` after `rows`. Both sizes are deduced from the arguments, so a list
// can grow without a count to keep in step: kRequest has 2 + 2 = 4 elements, and kQueryRequest 5.
template <size_t kCount, size_t kMore>
constexpr std::array<Row, kCount + kMore> extended(const std::array<Row, kCount>& rows, const Row (&more)[kMore]) {
  std::array<Row, kCount + kMore> all{};
  // The inner copy returns the place after the last of `rows`, which is where the added ones
  // begin.
  std::copy_n(more, kMore, std::copy(rows.begin(), rows.end(), all.begin()));
  return all;
}

// Each list below starts from these two, directly or through another list.
constexpr auto kAnyCommand = std::to_array<Row>({{TAG_COMMAND_FIELD, ' '}, {TAG_COMMAND_DATA_SET_TYPE, ' '}});

// A cancel carries no message ID of its own, only that of the request it is to stop.
constexpr auto kCancelRequest = extended(kAnyCommand, {{TAG_MESSAGE_ID_BEING_RESPONDED_TO, 'M'}});
constexpr auto kRequest = extended(kAnyCommand, {{TAG_AFFECTED_SOP_CLASS_UID, 'M'}, {TAG_MESSAGE_ID, 'M'}});
// Starts again from kAnyCommand because these requests name a requested class and instance, where
// kRequest has an affected class. N-SET and N-DELETE use it as it is.
constexpr auto kInstanceRequest = extended(
    kAnyCommand, {{TAG_REQUESTED_SOP_CLASS_UID, 'M'}, {TAG_MESSAGE_ID, 'M'}, {TAG_REQUESTED_SOP_INSTANCE_UID, 'M'}});
constexpr auto kQueryRequest = extended(kRequest, {{TAG_PRIORITY, 'M'}});
// Comes to 2 + 2 + 1 + 3 = 8 elements. The two move originator elements matter when the store is
// part of a C-MOVE.
constexpr auto kStoreRequest = extended(kQueryRequest, {{TAG_AFFECTED_SOP_INSTANCE_UID, 'M'},
                                                        {TAG_MOVE_ORIGINATOR_APPLICATION_ENTITY_TITLE, 'U'},
                                                        {TAG_MOVE_ORIGINATOR_MESSAGE_ID, 'U'}});
constexpr auto kMoveRequest = extended(kQueryRequest, {{TAG_MOVE_DESTINATION, 'M'}});
constexpr auto kEventReportRequest =
    extended(kRequest, {{TAG_AFFECTED_SOP_INSTANCE_UID, 'M'}, {TAG_EVENT_TYPE_ID, 'M'}});
// The instance UID is optional here because the performer of an N-CREATE may assign it.
constexpr auto kCreateRequest = extended(kRequest, {{TAG_AFFECTED_SOP_INSTANCE_UID, 'U'}});
constexpr auto kGetAttributesRequest = extended(kInstanceRequest, {{TAG_ATTRIBUTE_IDENTIFIER_LIST, 'U'}});
constexpr auto kActionRequest = extended(kInstanceRequest, {{TAG_ACTION_TYPE_ID, 'M'}});

// All the response lists grow from this one, so an element added here appears in every response.
constexpr auto kResponse = extended(
    kAnyCommand, {{TAG_AFFECTED_SOP_CLASS_UID, 'U'}, {TAG_MESSAGE_ID_BEING_RESPONDED_TO, 'M'}, {TAG_STATUS, 'M'}});
// Shared by the responses to C-STORE, N-GET, N-SET and N-DELETE, and extended for event reports
// and actions.
constexpr auto kInstanceResponse = extended(kResponse, {{TAG_AFFECTED_SOP_INSTANCE_UID, 'U'}});
// Shared by C-GET and C-MOVE, which both report the progress of their store suboperations.
constexpr auto kRetrieveResponse = extended(kResponse, {{TAG_NUMBER_OF_REMAINING_SUBOPERATIONS, 'C'},
                                                        {TAG_NUMBER_OF_COMPLETED_SUBOPERATIONS, 'C'},
                                                        {TAG_NUMBER_OF_FAILED_SUBOPERATIONS, 'C'},
                                                        {TAG_NUMBER_OF_WARNING_SUBOPERATIONS, 'C'}});
// Has the same elements as kInstanceResponse. Only the usage of the instance UID differs,
// conditional here and optional there.
constexpr auto kCreateResponse = extended(kResponse, {{TAG_AFFECTED_SOP_INSTANCE_UID, 'C'}});
constexpr auto kEventReportResponse = extended(kInstanceResponse, {{TAG_EVENT_TYPE_ID, 'C'}});
constexpr auto kActionResponse = extended(kInstanceResponse, {{TAG_ACTION_TYPE_ID, 'C'}});

// Each row holds a span and not a copy, so its list must be an array that lives as long as the
// program, as those above do. No two rows may share a field, since the search stops at the first
// match.
constexpr DicomCommand kCommands[] = {
    {DCM_COMMAND_C_STORE, "C Store Request", kStoreRequest},
    {DCM_COMMAND_C_STORE | DCM_COMMAND_RESPONSE, "C Store Response", kInstanceResponse},
    {DCM_COMMAND_C_FIND, "C Find Request", kQueryRequest},
    {DCM_COMMAND_C_FIND | DCM_COMMAND_RESPONSE, "C Find Response", kResponse},
    {DCM_COMMAND_C_GET, "C Get Request", kQueryRequest},
    {DCM_COMMAND_C_GET | DCM_COMMAND_RESPONSE, "C Get Response", kRetrieveResponse},
    {DCM_COMMAND_C_MOVE, "C Move Request", kMoveRequest},
    {DCM_COMMAND_C_MOVE | DCM_COMMAND_RESPONSE, "C Move Response", kRetrieveResponse},
    {DCM_COMMAND_C_CANCEL, "C Cancel Request", kCancelRequest},
    {DCM_COMMAND_C_ECHO, "C Echo Request", kRequest},
    {DCM_COMMAND_C_ECHO | DCM_COMMAND_RESPONSE, "C Echo Response", kResponse},
    {DCM_COMMAND_N_EVENT_REPORT, "N Event Report Request", kEventReportRequest},
    {DCM_COMMAND_N_EVENT_REPORT | DCM_COMMAND_RESPONSE, "N Event Report Response", kEventReportResponse},
    {DCM_COMMAND_N_GET, "N Get Request", kGetAttributesRequest},
    {DCM_COMMAND_N_GET | DCM_COMMAND_RESPONSE, "N Get Response", kInstanceResponse},
    {DCM_COMMAND_N_SET, "N Set Request", kInstanceRequest},
    {DCM_COMMAND_N_SET | DCM_COMMAND_RESPONSE, "N Set Response", kInstanceResponse},
    {DCM_COMMAND_N_ACTION, "N Action Request", kActionRequest},
    {DCM_COMMAND_N_ACTION | DCM_COMMAND_RESPONSE, "N Action Response", kActionResponse},
    {DCM_COMMAND_N_CREATE, "N Create Request", kCreateRequest},
    {DCM_COMMAND_N_CREATE | DCM_COMMAND_RESPONSE, "N Create Response", kCreateResponse},
    {DCM_COMMAND_N_DELETE, "N Delete Request", kInstanceRequest},
    {DCM_COMMAND_N_DELETE | DCM_COMMAND_RESPONSE, "N Delete Response", kInstanceResponse},
};

}  // namespace

// The response bit takes part in the comparison: 0x0001 gives the C-STORE request and 0x8001 its
// response. The row is static, so the caller may keep the pointer and must not free it.
const DicomCommand* findCommand(uint16_t field) {
  for (const DicomCommand& command : kCommands) {
    if (command.field == field) return &command;
  }
  return nullptr;
}

}  // namespace vexo
