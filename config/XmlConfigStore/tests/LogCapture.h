#pragma once

#include <PlexaroTesting/LogCapture.h>

namespace xmlstoretest {

using LogCapture = plexaro::testing::LogCapture;

}  // namespace xmlstoretest
