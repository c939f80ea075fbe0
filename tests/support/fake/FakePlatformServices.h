#pragma once

#include "platform/PlatformServices.h"

// Platform services made of the fakes alone: a recording pointer, hot keys a test presses, message
// boxes that record, an icon with a notification area, and a process end that ends nothing.
std::unique_ptr<PlatformServices> CreateFakePlatformServices();
