#pragma once

// nvlstatus::CControlParam: one typed parameter of a control command, or one result of its
// answer. The value lives in a 16-byte area read through views chosen by the getter, not by
// the type: bool is byte 0; int and the lower bound of an int range bytes 0-3; the upper bound
// of an int range bytes 4-7; double and the lower bound of a double range bytes 0-7; the upper
// bound of a double range bytes 8-15.
//
// Stream form (little-endian): the type as 16 bits, then every view whatever the type — bool
// (1), int (4), double (8), text (32-bit length + bytes), int lower (4), int upper (4), double
// lower (8), double upper (8). Reading takes the same views in the same order, so the area
// comes back as written. A plain value object; no thread affinity.

#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <string>

namespace nvlstatus {

class CControlParam : public btl::IBTLPersist {
public:
    enum EParamType : std::int32_t {
        PT_Bool = 0,
        PT_Int = 1,
        PT_Double = 2,
        PT_String = 3,
        PT_IntRange = 4,
        PT_DoubleRange = 5,
        PT_None = 6,
    };

    CControlParam();
    explicit CControlParam(bool value);
    explicit CControlParam(int value);
    explicit CControlParam(double value);
    explicit CControlParam(const std::string& value);
    explicit CControlParam(const char* value);
    CControlParam(int lower, int upper);
    CControlParam(double lower, double upper);
    CControlParam(const CControlParam&) = default;
    CControlParam& operator=(const CControlParam&) = default;
    virtual ~CControlParam() = default;

    EParamType GetParamType() const { return m_type; }

    // The getters read their view whatever the type.
    void GetVal(bool& value) const;
    void GetVal(int& value) const;
    void GetVal(double& value) const;
    void GetVal(std::string& value) const { value = m_text; }
    void GetLower(int& value) const;
    void GetUpper(int& value) const;
    void GetLower(double& value) const;
    void GetUpper(double& value) const;

    // Convenience forms of the getters above.
    bool GetBool() const;
    int GetInt() const;
    double GetDouble() const;
    const std::string& GetString() const { return m_text; }
    int GetIntLower() const { return GetInt(); }
    int GetIntUpper() const;
    double GetDoubleLower() const { return GetDouble(); }
    double GetDoubleUpper() const;

    // Type, value area and text are equal.
    bool operator==(const CControlParam& other) const;

    void Stream(btl::IBTLOutStream& out) const override;
    // Throws btl::BTLBufferUnderrunException on a short stream.
    void Stream(btl::IBTLInStream& in) override;

private:
    EParamType m_type;
    unsigned char m_area[16];
    std::string m_text;
};

}  // namespace nvlstatus
