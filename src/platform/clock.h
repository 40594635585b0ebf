// The calendar time now.
#pragma once

#include <ctime>

namespace vexo::platform {

std::tm universalTime();
std::tm localTime();

}  // namespace vexo::platform
