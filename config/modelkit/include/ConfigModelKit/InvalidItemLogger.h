#pragma once
// CInvalidItemLogger: turns each invalid item of a validation into one line of text appended
// to the caller's list (which the caller owns and which must outlive the logger). A failure
// type without a text gives the operation's logic-error text instead. Path items and the
// caller's own failure texts add no line.
#include <list>
#include <string>

#include "ConfigModelKit/ConfigValidationIf.h"

class CInvalidItemLogger : public IInvalidItemsEnum {
public:
    explicit CInvalidItemLogger(std::list<std::string>& lines) : m_lines(lines) {}
    CInvalidItemLogger(const CInvalidItemLogger&) = delete;
    CInvalidItemLogger& operator=(const CInvalidItemLogger&) = delete;

    void OnInvalidConfig(IConfigValidation::EConfigFailType type) override;
    void OnInvalidHandler(const nvlcfg::CHandler& handler,
                          IConfigValidation::EHandlerFailType type) override;
    void OnInvalidRecordSet(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                            IConfigValidation::ERecordSetFailType type) override;
    void OnInvalidSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CSource& source,
                         IConfigValidation::ESourceFailType type) override;
    void OnInvalidRecord(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CRecord& record,
                         IConfigValidation::ERecordFailType type) override;
    void OnInvalidSourceMapping(const nvlcfg::CHandler& handler,
                                const nvlcfg::CRecordSet& recordSet, const nvlcfg::CRecord& record,
                                const nvlcfg::CSourceMapping& mapping,
                                IConfigValidation::ESourceMappingFailType type) override;
    void OnInvalidField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                        const nvlcfg::CField& field,
                        IConfigValidation::EFieldFailType type) override;
    void OnInvalidUser(const std::string& userName, IConfigValidation::EUserFailType type) override;
    void OnInvalidGroup(const std::string& groupName,
                        IConfigValidation::EGroupFailType type) override;
    void OnOtherFailure(const std::string& text, IConfigValidation::EOtherFailType type) override;

private:
    std::list<std::string>& m_lines;
};
