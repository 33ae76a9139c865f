#pragma once

// Builders of TC2I frames for the tests, and a sink that writes every callback as one line.

#include <cstdint>
#include <string>
#include <vector>

#include "PlexaroTcpInEngine/TcpiProtocol.h"

namespace tcpitest {

inline std::string Be32(uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

// STX, the length of the whole frame, the type byte and `rest`, ETX.
inline std::string Frame(char type, const std::string& rest) {
    return std::string(1, '\x02') + Be32(static_cast<uint32_t>(rest.size() + 7)) + type + rest +
           '\x03';
}

inline std::string Command(char letter, uint32_t id, const std::string& body, char ack = 'Y') {
    return Frame('\x09', std::string(1, letter) + Be32(id) + ack + body);
}

inline std::string Negotiate(const std::string& name) { return Frame('\x07', "\x07" + name); }
inline std::string Connect(uint32_t id, const std::string& idle = "01",
                           const std::string& beat = "30") {
    return Command('C', id, idle + beat);
}

// The body of a field update (VT set FF record CR field SO value ... ETX) is written with
// these stand-ins: | VT, / FF, ^ CR, = SO, ~ ESC.
inline std::string Body(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '|': out += '\x0B'; break;
            case '/': out += '\x0C'; break;
            case '^': out += '\x0D'; break;
            case '=': out += '\x0E'; break;
            case '>': out += '\x0F'; break;
            case '~': out += '\x1B'; break;
            case '$': out += '\x03'; break;
            default: out += c;
        }
    }
    return out;
}

inline std::string Ack(uint32_t id, bool active = true) {
    return std::string(1, '\x02') + Be32(13) + "\x06\x09" + (active ? '\x1C' : '\x1D') + Be32(id) +
           '\x03';
}

inline std::string Nak(uint32_t id, const std::string& reason, bool active = true) {
    return std::string(1, '\x02') + Be32(static_cast<uint32_t>(13 + reason.size())) + "\x15\x09" +
           (active ? '\x1C' : '\x1D') + Be32(id) + reason + '\x03';
}

inline const std::string kProtocolAck = std::string("\x02\x00\x00\x00\x08\x07\x06\x03", 8);
inline const std::string kProtocolNak = std::string("\x02\x00\x00\x00\x08\x07\x15\x03", 8);
inline const std::string kHeartbeat = std::string("\x02\x00\x00\x00\x07\x08\x03", 7);

class RecordingSink : public tcpi::IProtocolSink_v1 {
public:
    std::vector<std::string> calls;
    std::vector<std::string> sent;

    static std::string S(const char* p, uint32_t n) { return std::string(p, n); }
    void SendData(const unsigned char* f, uint32_t n) override {
        sent.emplace_back(reinterpret_cast<const char*>(f), n);
    }
    void OnBadMessage(const char* r, const unsigned char*, uint32_t) override {
        calls.push_back(std::string("bad:") + r);
    }
    void OnBadSendCommand(const char* r) override { calls.push_back(std::string("badsend:") + r); }
    void OnProtocolAck() override { calls.push_back("pack"); }
    void OnProtocolNak() override { calls.push_back("pnak"); }
    void OnHeartbeat() override { calls.push_back("hb"); }
    void OnCommandAck(uint32_t id, unsigned char s) override {
        calls.push_back("ack:" + std::to_string(id) + ":" + std::to_string(s));
    }
    void OnCommandNak(uint32_t id, unsigned char s, const char* r, uint32_t n) override {
        calls.push_back("nak:" + std::to_string(id) + ":" + std::to_string(s) + ":" + S(r, n));
    }
    void OnProtocolNegotiate(const char* p, uint32_t n) override { calls.push_back("neg:" + S(p, n)); }
    void OnConnect(uint32_t id, bool a, uint32_t i, uint32_t h) override {
        calls.push_back("C:" + std::to_string(id) + (a ? "Y" : "N") + ":" + std::to_string(i) +
                        ":" + std::to_string(h));
    }
    void OnDisconnect(uint32_t id, bool a) override {
        calls.push_back("D:" + std::to_string(id) + (a ? "Y" : "N"));
    }
    void OnLogon(uint32_t id, bool, const char* u, uint32_t n) override {
        calls.push_back("L:" + std::to_string(id) + ":" + S(u, n));
    }
    void OnPing(uint32_t id, bool a) override {
        calls.push_back("P:" + std::to_string(id) + (a ? "Y" : "N"));
    }
    void OnSynchronizeStart(uint32_t id, bool) override { calls.push_back("S:" + std::to_string(id)); }
    void OnSynchronizeRecordSet(const char* p, uint32_t n) override { calls.push_back("set:" + S(p, n)); }
    void OnSynchronizeRecord(const char* p, uint32_t n) override { calls.push_back("rec:" + S(p, n)); }
    void OnSynchronizeEnd(bool ok) override { calls.push_back(ok ? "end:1" : "end:0"); }
    void OnFieldUpdateStart(uint32_t id, bool) override { calls.push_back("F:" + std::to_string(id)); }
    void OnFieldUpdateRecordSet(const char* p, uint32_t n) override { calls.push_back("set:" + S(p, n)); }
    void OnFieldUpdateRecord(const char* p, uint32_t n) override { calls.push_back("rec:" + S(p, n)); }
    void OnFieldUpdateField(const char* p, uint32_t n) override { calls.push_back("fld:" + S(p, n)); }
    void OnFieldUpdateValue(const char* p, uint32_t n) override { calls.push_back("val:" + S(p, n)); }
    void OnFieldUpdateEnd(bool ok) override { calls.push_back(ok ? "end:1" : "end:0"); }
    void OnRecordUpdateStart(uint32_t id, bool) override { calls.push_back("R:" + std::to_string(id)); }
    void OnRecordUpdateRecordSet(const char* p, uint32_t n) override { calls.push_back("set:" + S(p, n)); }
    void OnRecordUpdateRecord(const char* p, uint32_t n, char a) override {
        calls.push_back(std::string("rec") + a + ":" + S(p, n));
    }
    void OnRecordUpdateEnd(bool ok) override { calls.push_back(ok ? "end:1" : "end:0"); }

    std::string Joined() const {
        std::string out;
        for (const auto& c : calls) out += (out.empty() ? "" : " ") + c;
        return out;
    }
};

}  // namespace tcpitest
