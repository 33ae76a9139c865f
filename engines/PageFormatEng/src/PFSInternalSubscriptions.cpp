#include <PLXPageFormatEngine/PFSEngine.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr const char* c_months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

CPFSInternalSubscriptions::CPFSInternalSubscriptions() {
    m_date.SetName(GetDateFieldName());
    m_dateList.append(&m_date);
}

CPFSInternalSubscriptions::~CPFSInternalSubscriptions() = default;

void CPFSInternalSubscriptions::OnPFSRequestRecord(const char*, const char*, const char*,
                                                   CPFSRecordToken* token) {
    if (token == nullptr || m_tokens.contains(token)) return;
    token->SetClientPtr(nullptr);
    m_tokens.append(token);
    token->OnRecordUpdate(m_dateList);
}

void CPFSInternalSubscriptions::OnPFSCloseRecord(const char*, const char*, CPFSRecordToken* token) {
    if (token == nullptr) return;
    token->SetClientPtr(nullptr);
    m_tokens.remove(token);
}

void CPFSInternalSubscriptions::OnTimer() {
    if (m_tokens.isEmpty()) return;
    const PFTimeStamp now = PFTimeStamp::Now(btl::ClockOrSystem(m_pClock));
    const time_t t = static_cast<time_t>(now.AsTime_t());
    tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %04d", local.tm_mday, c_months[local.tm_mon],
                  local.tm_year + 1900);
    if (m_date.GetValue() == text) return;
    m_date.SetValue(text);
    // A token may close itself while it takes the date: walk a snapshot.
    std::vector<CPFSRecordToken*> tokens(m_tokens.begin(), m_tokens.end());
    for (CPFSRecordToken* token : tokens) {
        if (m_tokens.contains(token)) token->OnRecordUpdate(m_dateList);
    }
}
