#pragma once

// The configuration model that the store reads into and writes from.

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ContainerExceptions.h>
