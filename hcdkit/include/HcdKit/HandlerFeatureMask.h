#pragma once
// CHandlerFeatureMask: a handler class's feature word and extended feature word. The feature
// word is also the handler type that the tools copy into a handler's rt_Type property. Plain
// value type; no thread affinity.
#include <cstdint>

class CHandlerFeatureMask {
public:
    // Feature word bits tested by the system.
    enum : std::int32_t {
        InputHandler = 0x00000001,
        OutputHandler = 0x00000002,
        ValueAddedHandler = 0x00000004,
        ManagedProcess = 0x00020000,
        FtolPort = 0x00100000,
    };
    // The default words; each replaces the whole feature word.
    static constexpr std::int32_t InputDefault = 0x00000061;
    static constexpr std::int32_t OutputDefault = 0x04000862;
    static constexpr std::int32_t ManagedProcessDefault = 0x00020000;

    bool HasFeatures(std::int32_t bits) const { return (m_features & bits) != 0; }
    bool HasAllFeatures(std::int32_t bits) const { return (m_features & bits) == bits; }
    bool HasExtendedFeatures(std::int32_t bits) const { return (m_extended & bits) != 0; }
    std::int32_t GetHandlerType() const { return m_features; }
    std::int32_t GetExtendedFeatures() const { return m_extended; }
    void AddFeatures(std::int32_t bits) { m_features |= bits; }
    void AddExtendedFeatures(std::int32_t bits) { m_extended |= bits; }
    void RemoveFeatures(std::int32_t bits) { m_features &= ~bits; }
    void RemoveExtendedFeatures(std::int32_t bits) { m_extended &= ~bits; }
    void InitInputDefaultFeatures() { m_features = InputDefault; }
    void InitOutputDefaultFeatures() { m_features = OutputDefault; }
    void InitManagedProcessDefaultFeatures() { m_features = ManagedProcessDefault; }
    CHandlerFeatureMask& operator=(const CHandlerFeatureMask& other) = default;
    CHandlerFeatureMask(const CHandlerFeatureMask& other) = default;

protected:
    explicit CHandlerFeatureMask(std::int32_t features = 0) : m_features(features) {}
    ~CHandlerFeatureMask() = default;

private:
    std::int32_t m_features;
    std::int32_t m_extended = 0;
};
