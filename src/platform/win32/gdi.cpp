#include "platform/gdi.h"

namespace vexo::platform {

void deleteGdiObject(HANDLE object) {
  if (object) DeleteObject(object);
}

}  // namespace vexo::platform
