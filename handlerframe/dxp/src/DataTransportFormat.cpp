// Formatting a released record into the output layer, and the transport's status report.

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>

#include <Brantel/BTLBinaryFileWriter.h>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"
#include "UpdateFormatter.h"
#include "ValidationManager.h"
#include "XmlStreamWriter.h"

namespace nvlhand::impl::dxp {


bool CDataTransport::FormatRecord(CCacheRecordStatus& recordCache) {
    if (!m_output) return false;
    nvldata::CRecord& target = recordCache.GetRecord();
    nvldata::CRecord& source = recordCache.GetRecordToFormat();
    CCacheRecordSetStatus& recordSetCache = recordCache.GetRecordSetCache();

    if (recordSetCache.HasValidationRules()) {
        // The rules decide which waiting fields are formatted, blanked or held back.
        m_output->MergeUpdatedFields(&source, *m_forcedSend, &target);
        const std::uint64_t sourceLayer = recordCache.GetFormatLayer();
        const CUpdateTrackerRecordInstance sourceView{m_output.get(), &source, sourceLayer};
        const CUpdateTrackerRecordInstance targetView{m_output.get(), &target, m_outputLayer};
        const CUpdateTrackerRecordInstance validatedView{m_validated.get(), &source, sourceLayer};
        const CUpdateTrackerRecordInstance blankedView{m_blanked.get(), &target, m_outputLayer};
        recordSetCache.GetValidationManager().Validate(recordCache, sourceView, targetView,
                                                       validatedView, blankedView,
                                                       m_data.GetXactInfo().GetNAKSink());
        EnterRecord(target.GetName());
        m_formatter->Setup(CDataTransportUpdateFormatter::pass_Normal, target, source,
                           sourceLayer, m_forcedSend.get());
        if (m_handlerCache) m_handlerCache->BeginRecord();
        m_formatter->SetRecordSetInterface(&recordSetCache);
        recordSetCache.BeginRecord();
        m_validated->EnumerateRecordFieldsValueless(&source, *m_formatter);
        m_validated->PopRecord(&source);
        m_formatter->SetPass(CDataTransportUpdateFormatter::pass_Blank);
        m_blanked->EnumerateRecordFieldsValueless(&target, *m_formatter);
        m_blanked->PopRecord(&target);
        m_forcedSend->PopRecord(&target);
    } else {
        FormatWaitingFields(recordCache, target, source);
    }
    const bool written = m_handlerCache ? m_handlerCache->EndRecord() : true;
    recordSetCache.EndRecord();
    m_formatter->SetRecordSetInterface(nullptr);
    LeaveRecord();
    recordCache.DropRecordStore(false);
    return written;
}

void CDataTransport::FormatWaitingFields(CCacheRecordStatus& recordCache, nvldata::CRecord& target,
                                         nvldata::CRecord& source) {
    EnterRecord(target.GetName());
    m_formatter->Setup(CDataTransportUpdateFormatter::pass_Normal, target, source,
                       recordCache.GetFormatLayer(), m_forcedSend.get());
    if (m_handlerCache) m_handlerCache->BeginRecord();
    m_formatter->SetRecordSetInterface(&recordCache.GetRecordSetCache());
    recordCache.GetRecordSetCache().BeginRecord();

    m_output->EnumerateRecordFieldsValueless(&source, *m_formatter);
    if (m_forcedSend->IsRecordDirty(&target)) {
        // Fields offered again that did not change now: compared before they are written.
        m_scratchBits = m_forcedSend->GetBitVector(&target);
        m_forcedSend->PopRecord(&target);
        m_scratchBits.RemoveMatches(m_output->GetBitVector(&source));
        if (m_scratchBits.FindFirstSet() != btl::BTLBitVec::npos) {
            m_forcedSend->MergeUpdatedFields(&target, m_scratchBits, GetXactType());
            m_forcedSend->EnumerateRecordFieldsValueless(&target, *m_formatter);
            m_forcedSend->PopRecord(&target);
        }
    }
    m_output->PopRecord(&source);
}

void CDataTransport::WriteStatusReport() {
    if (!m_handlerCache) return;
    const std::string path = nvlconst::GetFileLocationLogs() +
                             m_handlerCache->GetHandler().GetName() + "_DataTransport.xml";
    {
        btl::BTLBinaryFileWriter file(path.c_str());
        if (!file.IsOpen()) {
            btl::LogErr("Failed to write Data Transport status report to [%s]", path.c_str());
            return;
        }
        CXmlStreamWriter writer(file);
        m_handlerCache->WriteStatusReport(writer);
    }
    btl::LogInfo("Written Data Transport status report to [%s]", path.c_str());
}

}  // namespace nvlhand::impl::dxp
