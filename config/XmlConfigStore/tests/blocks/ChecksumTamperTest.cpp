#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "XmlConfigStore/HandlerPageFormattingProps.h"
#include "XmlConfigStore/Nuvolar3HandlerProps.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/RecordSetPageFormattingProps.h"
#include "XmlConfigStore/RecordsetProps.h"
#include "XmlConfigStore/TradeCaptureProps.h"

namespace {

// The text of `written` with the last eight characters of value `name` altered (the checksum
// of a value split over several values ends in its last value). The written tree holds the
// escaped values, which end in the checksum's plain hexadecimal digits.
std::string Tampered(const CPrivateProperty& written, const char* name) {
    CPrivateProperty bag(written);
    std::string& last = bag.GetProperty(name)->Values().back();
    for (size_t i = last.size() - 8; i < last.size(); ++i) last[i] = last[i] == 'F' ? 'E' : 'F';
    return bag.toXML();
}

template <class Block>
std::function<void(const std::string&)> Reader() {
    return [](const std::string& text) {
        Block block;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, text);
    };
}

TEST(ChecksumTamperTest, AnAlteredChecksumFailsTheReadWithThatValuesText) {
    const std::string longText(2500, 'p');
    CNuvolar3HandlerProps handler;
    handler.SetConfigString("classic & co");
    CRecordsetProps recordSet;
    recordSet.SetConfig({"page", "recset"});
    CTradeCaptureProps capture;
    capture.SetConfig({true, "sink.tcd", "sink <cfg>", "output"});
    CHandlerPageFormattingProps handlerPages;
    handlerPages.SetConfig({"name", longText, longText + "gui"});
    CRecordSetPageFormattingProps recordSetPages;
    recordSetPages.SetConfig({true, longText});

    struct Case {
        const CPrivateProperty& written;
        const char* value;
        std::function<void(const std::string&)> read;
        const char* detail;
    };
    const Case cases[] = {
        {handler, "BinaryConfig", Reader<CNuvolar3HandlerProps>(),
         "CHandlerProps binary config checksum failed"},
        {recordSet, "PageBinaryConfig", Reader<CRecordsetProps>(),
         "recordset page binary config checksum failed"},
        {recordSet, "RecsetBinaryConfig", Reader<CRecordsetProps>(),
         "recordset recordset binary config checksum failed"},
        {capture, "TradeCaptureBinaryConfig", Reader<CTradeCaptureProps>(),
         "Trade capture sink binary config checksum failed"},
        {capture, "TradeCaptureOutputBinaryConfig", Reader<CTradeCaptureProps>(),
         "Trade capture output binary config checksum failed"},
        {handlerPages, "PFSBinaryConfig", Reader<CHandlerPageFormattingProps>(),
         "handler page formatting PFS binary config checksum failed"},
        {handlerPages, "MFCBinaryConfig", Reader<CHandlerPageFormattingProps>(),
         "handler page formatting GUI binary config checksum failed"},
        {recordSetPages, "BinaryConfig", Reader<CRecordSetPageFormattingProps>(),
         "Record set page formatting PFS binary config checksum failed"},
    };
    for (const Case& c : cases) {
        const std::string text = Tampered(c.written, c.value);
        EXPECT_NO_THROW(c.read(c.written.toXML())) << c.value;
        try {
            c.read(text);
            ADD_FAILURE() << c.value << ": no exception";
        } catch (const CPrivatePropertyValidationException& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("XML property validation error: ") + c.detail);
        }
    }
}

TEST(ChecksumTamperTest, PortableFunctionsPassTheFailureOn) {
    CHandlerPageFormattingProps pages;
    pages.SetConfig({"n", "pfs", "gui"});
    std::string name, pfs;
    EXPECT_THROW(CHandlerPageFormattingProps::GetPortableConfigString(
                     Tampered(pages, "PFSBinaryConfig"), name, pfs),
                 CPrivatePropertyValidationException);
    CNuvolar3HandlerProps handler;
    handler.SetConfigString("x");
    std::string text;
    EXPECT_THROW(
        CNuvolar3HandlerProps::GetPortableConfigString(Tampered(handler, "BinaryConfig"), text),
        CPrivatePropertyValidationException);
}

}  // namespace
