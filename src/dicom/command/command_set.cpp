// A data set as the command set of a message.
#include "dicom/command/commands.h"
#include "dicom/dataset/level.h"
#include "dicom/tables/iod_table.h"

namespace vexo {

uint16_t CDicomDataSet::InitCommandSet(uint16_t command, BOOL request) {
  // The reset comes before the lookup, so an unknown command gives DCM_BAD_PARAMETER with the old
  // elements already gone.
  if (!InitDS(DCM_CLASS_UNKNOWN, DCM_DS_NO_META_HEADER | DCM_DS_IMPLICIT_LITTLE)) return DCM_OPERATION_FAILED;
  // A C-STORE response looks for 0x0001 | 0x8000 = 0x8001. A cancel has no response row, so 0x8FFF
  // finds nothing.
  const DicomCommand* row = findCommand(request ? command : command | DCM_COMMAND_RESPONSE);
  if (!row) return DCM_BAD_PARAMETER;
  for (const DicomCommandElement& element : row->elements) {
    if (!FindOrInsertElement(nullptr, element.tag)) return DCM_NO_MEMORY;
  }
  return DicomLevel(*this).setNumber(TAG_COMMAND_FIELD, row->field) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

void CDicomDataSet::GetCommand(uint16_t* command, uint32_t* isRequest) {
  // Without a readable Command Field this is 0, which comes out as command 0 and a request.
  const int32_t field = DicomLevel(*this).integer(TAG_COMMAND_FIELD).value_or(0);
  if (command) *command = static_cast<uint16_t>(field & ~DCM_COMMAND_RESPONSE);
  if (isRequest) *isRequest = (field & DCM_COMMAND_RESPONSE) == 0;
}

}  // namespace vexo
