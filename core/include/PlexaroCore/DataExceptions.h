#pragma once

// The exceptions of the data model tree (handlers, layers, record sets, field definitions,
// records and fields). All derive from nvldata::CDataModelException; their message is the base
// text, then ": " and the detail when one is given. The value exceptions are in
// ValueExceptions.h, the container and property exceptions in ContainerExceptions.h.

#include <PlexaroCore/DataModelException.h>

namespace nvldata {

// clang-format off
// Detail: the new layer's name.
NVLDATA_DETAIL_EXCEPTION(CDataMaxLayerCountExceededException, CDataModelException, "Too many layers allocated for handler (increase c_cMaxLayerCount if necessary)")
NVLDATA_FIXED_EXCEPTION(CDataLayerCountMisuseException, CDataModelException, "Layer count must be set before adding RecordSets")
// Detail: "Handler [%s], ID [%d]".
NVLDATA_DETAIL_EXCEPTION(CDataModelUnknownRecordSetIDException, CDataModelException, "Unrecognized RecordSet ID")
// A value listener registered for a layer above 7.
NVLDATA_DETAIL_EXCEPTION(CMaxLayerCountExceededException, CDataModelException, "Maximum layer count exceeded")
NVLDATA_DETAIL_EXCEPTION(CInvalidLayerException, CDataModelException, "Invalid layer requested from field")
NVLDATA_DETAIL_EXCEPTION(CInvalidFieldException, CDataModelException, "Invalid field requested")
NVLDATA_DETAIL_EXCEPTION(CInvalidFieldDefException, CDataModelException, "Invalid field definition requested")
NVLDATA_FIXED_EXCEPTION(CFieldDefTamperException, CDataModelException, "Illegal call made to CRecordSet::AllocFieldDefID_")
// Detail: the record's name.
NVLDATA_DETAIL_EXCEPTION(CRecordNotUnidentifiedException, CDataModelException, "Attempt to perform Unidentified Record operation on Identified Record")
NVLDATA_DETAIL_EXCEPTION(CRecordNotIdentifiedException, CDataModelException, "Attempt to make Unidentified Record Unidentified (illegal Unidentified Record operation)")
// Detail: the record set's name.
NVLDATA_DETAIL_EXCEPTION(CUnidentifiedRecordUnknownException, CDataModelException, "Unidentified Record is unknown by record set")
NVLDATA_FIXED_EXCEPTION(CCantIdentifySingleLayerUnidentifiedRecordException, CDataModelException, "Single-layer unidentified records may not be identified")
// clang-format on

}  // namespace nvldata
