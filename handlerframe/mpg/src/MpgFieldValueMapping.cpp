// How one source field value is written into a local record's field: whole, cut out of a
// column window of a source page row, or formatted and laid into a column window of a local
// page row.

#include "MpgFieldUpdate.h"
#include "MpgLocalObjects.h"
#include "MpgLocalRecordSets.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Record.h>

namespace nvlhand::impl::mpg {

namespace {

using nvldata::CValue;

// Formatting failures are reported per update by the mapping itself.
class FmtFailHandler : public nvlrules::CFormattingFailureHandler {
public:
    bool OnFieldTruncated(const std::string&) override { return false; }
};

bool IsWide(std::int32_t hint) { return hint == 32 || hint == 48; }

std::int32_t LongOr(const nvlcfg::CField& field, unsigned int id, std::int32_t fallback) {
    const auto& props = field.Properties();
    return props.IsPropertyNull(id) ? fallback : props.GetPropertyLong(id);
}

bool HasSourceRow(const nvlcfg::CField* field) {
    return field != nullptr && !field->Properties().IsPropertyNull(nvlcfg::CField::rt_SourceRow);
}

// The raw text that decides whether a value is empty: its QUTEX form when it holds QUTEX.
const std::string& RawText(const CValue& value) {
    return value.HasQUTEX() ? value.GetRawQUTEXString() : value.GetRawString();
}

// Cuts or pads a text to `columns` (bytes for single-byte text).
void FitColumns(std::string& text, std::uint64_t columns, std::int32_t hint) {
    if (hint == CValue::orh_ASCII)
        text.resize(columns, ' ');
    else
        btl::utf8::Utf8ResizeColumns(text, columns, IsWide(hint), false, ' ');
}

void FollowPostUser(nvldata::CField& target, std::uint64_t layer, const CValue& value) {
    if (value.IsPostUserTracked())
        target.SetPostUser(layer, value.GetPostUser());
    else
        target.ResetPostUser(layer, true);
}

}  // namespace

void CMpgLocalRecord::ApplyFieldUpdate(const CMpgLocalField& field,
                                       const CMpgFieldUpdate& update) {
    if (m_record == nullptr) {
        btl::LogErr(
            "LOGIC ERROR: the mapping engine received a field update for a dropped dynamic "
            "record. Ignoring update.");
        return;
    }
    if (field.IsDrNameField()) {
        if (m_drSub != nullptr) OnDrNameUpdate(update);
        return;
    }
    if (field.GetFieldDef() == nullptr) return;
    if (m_owner.IsLogical())
        OnLogicalFieldUpdate(field, update);
    else
        OnPageFieldUpdate(field, update);
}

void CMpgLocalRecord::OnLogicalFieldUpdate(const CMpgLocalField& field,
                                           const CMpgFieldUpdate& update) {
    const std::uint64_t layer = m_owner.GetLayer();
    nvldata::CField& target = m_record->GetField(*field.GetFieldDef());
    if (update.partial) {
        btl::LogErr("LOGIC ERROR: mapping engine received a partial update for a logical field "
                    "[rec%s fld=%s]",
                    m_record->GetName().c_str(), field.GetFieldDef()->GetName().c_str());
        return;
    }
    const CValue& value = *update.value;
    const nvlcfg::CField* config = field.GetConfig();
    if (!HasSourceRow(config)) {
        target.SetValue(layer, value);
        return;
    }
    if (value.IsNull() || RawText(value).empty()) {
        target.ResetPostUser(layer, true);
        target.SetValueNull(layer);
        return;
    }
    const std::int32_t col = LongOr(*config, nvlcfg::CField::rt_SourceCol, 1);
    const std::int32_t length = LongOr(*config, nvlcfg::CField::rt_SourceLength, 0);
    if (value.HasQUTEX() && col == 1 && length == LongOr(*config, nvlcfg::CField::Length, -1)) {
        target.SetValue(layer, value);
        return;
    }
    if (col < 1 || length < 0 || value.GetRawColumns() < static_cast<std::uint64_t>(col)) return;
    FollowPostUser(target, layer, value);
    std::string text;
    value.GetPartialString(col - 1, col - 1 + static_cast<std::uint64_t>(length), text);
    target.SetValueString(layer, text, value.GetOrigReprHint());
}

void CMpgLocalRecord::OnPageFieldUpdate(const CMpgLocalField& field,
                                        const CMpgFieldUpdate& update) {
    const nvlcfg::CField* config = field.GetConfig();
    if (config == nullptr) return;
    const std::uint64_t layer = m_owner.GetLayer();
    nvldata::CField& target = m_record->GetField(*field.GetFieldDef());
    nvlrules::CExcelFormatter* formatter = field.GetFormatter();
    const bool formatting = formatter != nullptr && formatter->FormattingEnabled();
    const std::int32_t col = LongOr(*config, nvlcfg::CField::Col, 1);
    const std::int32_t length = LongOr(*config, nvlcfg::CField::Length, 0);
    if (col < 1 || length < 0) return;

    std::string text;
    std::int64_t time = 0;
    std::uint64_t windowOffset = 0;
    std::int32_t hint = update.hint;

    if (!HasSourceRow(config)) {
        if (update.partial) return;
        const CValue& value = *update.value;
        if (value.HasQUTEX()) {
            target.SetValue(layer, value);
            return;
        }
        text = value.GetRawString();
        time = value.GetTimestamp();
        hint = value.GetOrigReprHint();
    } else {
        const std::int32_t sourceCol = LongOr(*config, nvlcfg::CField::rt_SourceCol, 1);
        const std::int32_t sourceLength = LongOr(*config, nvlcfg::CField::rt_SourceLength, 0);
        if (sourceCol < 1 || sourceLength < 0) return;
        const std::uint64_t start = static_cast<std::uint64_t>(sourceCol) - 1;
        const std::uint64_t windowLength = static_cast<std::uint64_t>(sourceLength);
        if (!update.partial) {
            const CValue& value = *update.value;
            hint = value.GetOrigReprHint();
            time = value.GetTimestamp();
            if (value.IsNull() || RawText(value).empty()) {
                text.clear();
            } else if (value.HasQUTEX() && start == 0 && col == 1 && sourceLength == length) {
                target.SetValue(layer, value);
                return;
            } else if (value.GetRawColumns() <= start) {
                return;
            } else {
                value.GetPartialString(start, start + windowLength, text);
            }
        } else {
            if (formatting) return;
            if (update.hint == c_hintQutex && start == 0 && col == 1 && sourceLength == length) {
                target.SetValueQUTEXPartial(layer, *update.text, update.offset, update.time);
                return;
            }
            const std::string& received = *update.text;
            std::uint64_t n = received.size();
            if (update.hint != CValue::orh_ASCII) {
                const int columns = btl::utf8::CountUtf8Columns(received, IsWide(update.hint),
                                                                false);
                if (columns < 0) return;
                n = static_cast<std::uint64_t>(columns);
            }
            const std::uint64_t offset = update.offset;
            if (offset + n <= start || offset >= start + windowLength) return;
            const std::uint64_t from = std::max(offset, start);
            const std::uint64_t to = std::min(offset + n, start + windowLength);
            const std::uint64_t skip = offset < start ? start - offset : 0;
            if (update.hint == CValue::orh_ASCII)
                text = received.substr(skip, to - from);
            else
                btl::utf8::Utf8SubstrColumns(text, received, skip, to - from, IsWide(update.hint),
                                             false, ' ');
            windowOffset = offset > start ? offset - start : 0;
            time = update.time;
        }
    }

    if (!update.partial) {
        const CValue& value = *update.value;
        bool fitted = false;
        if (formatting) {
            FmtFailHandler failures;
            std::string formatted;
            const CValue unformatted(text, value.GetOrigReprHint());
            const bool ok = formatter->IsStyleValid() || formatter->GetExcelStyle().empty();
            if (ok && formatter->ExecuteFormatting(unformatted, formatted, config->GetName(),
                                                   static_cast<std::uint64_t>(length),
                                                   &failures)) {
                text = formatted;
                hint = formatter->GetDerivedHint();
                FitColumns(text, static_cast<std::uint64_t>(length), hint);
                fitted = true;
            } else {
                btl::LogErr(
                    "Failed to apply format to Field [%s] of Record [%s] in Record Set [%s]. "
                    "Value = [%s].",
                    field.GetFieldDef()->GetName().c_str(), m_record->GetName().c_str(),
                    m_owner.GetName().c_str(), text.c_str());
                fitted = true;  // the unformatted text is written as it is
            }
        }
        if (!fitted) FitColumns(text, static_cast<std::uint64_t>(length), hint);
        FollowPostUser(target, layer, value);
    }
    target.SetValuePartial(layer, text, static_cast<std::uint64_t>(col) - 1 + windowOffset, time,
                           static_cast<CValue::EOrigReprHint>(hint));
}

void CMpgLocalRecord::ApplyPostUser(const CMpgLocalField& field, std::uint32_t address,
                                    std::uint32_t id) {
    if (m_record == nullptr) {
        btl::LogErr(
            "LOGIC ERROR: the mapping engine received a post user update for a dropped dynamic "
            "record. Ignoring update.");
        return;
    }
    m_record->GetField(*field.GetFieldDef()).SetPostUser(m_owner.GetLayer(), address, id);
}

void CMpgLocalRecord::ResetPostUser(const CMpgLocalField& field) {
    if (m_record == nullptr) {
        btl::LogErr(
            "LOGIC ERROR: the mapping engine received a post user reset for a dropped dynamic "
            "record. Ignoring reset.");
        return;
    }
    m_record->GetField(*field.GetFieldDef()).ResetPostUser(m_owner.GetLayer(), true);
}

}  // namespace nvlhand::impl::mpg
