#include "ConfigModelKit/ConfigValidationIf.h"

void IInvalidItemsEnum::OnInvalidHandlerPath(const std::string&, const std::string&,
                                             IConfigValidation::EHandlerFailType) {}

void IInvalidItemsEnum::OnInvalidRecordSetPath(const std::string&, const std::string&,
                                               const std::string&,
                                               IConfigValidation::ERecordSetFailType) {}
