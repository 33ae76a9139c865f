#pragma once

// The fork-without-exec child of the transport tests is testing/'s ChildProcess.

#include "PlexaroTesting/ChildProcess.h"

namespace plexaro::testing {

using ForkedChild = ChildProcess;

}  // namespace plexaro::testing
