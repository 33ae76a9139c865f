#pragma once

// The data model tree in one include: the root, handlers, record sets, field definitions,
// records and fields, change notification and enumeration.

#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataChangeNotifier.h>
#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/DataExceptions.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
