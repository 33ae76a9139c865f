#pragma once

// The mapping engine's own instance of the subscription registry (MpgSubscriptions.h), over its
// local source, record and field types.

#include <HandlerFrame/MpgSubscriptions.h>

namespace nvlhand::impl::mpg {

class CMpgLocalSource;
class CMpgLocalRecord;
class CMpgLocalField;

using CMpgSubMgr = TMpgSubMgr<CMpgLocalSource, CMpgLocalRecord, CMpgLocalField>;
using CMpgRecordSetSub = TMpgRecordSetSub<CMpgLocalSource, CMpgLocalRecord, CMpgLocalField>;
using CMpgRecordSub = TMpgRecordSub<CMpgLocalSource, CMpgLocalRecord, CMpgLocalField>;
using CMpgFieldSub = TMpgFieldSub<CMpgLocalSource, CMpgLocalRecord, CMpgLocalField>;

}  // namespace nvlhand::impl::mpg
