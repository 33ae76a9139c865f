#pragma once

// Local data slots: per-object state that engines and handlers hang on model objects without
// the model knowing its type.
//
// nvlcmn::CLocalDataRegistrar hands out slot IDs for one kind of object of one model (the
// model root keeps one per kind). A slot holds either one attached object (an ILocalData,
// owned by the store; 8 bytes) or a block of raw bytes of a size fixed at registration
// ("custom" slots; the size rounded up to a multiple of 4). Slots lie one after another in
// registration order. IDs are stable for the registrar's life; slots are never removed.
//
// nvlcmn::CLocalData is the store of one object, built on the registrar of its kind (not
// owned; it must outlive the store). Its storage is empty at first and grows, zero-filled, to
// the registrar's total length the first time a slot beyond its end is written, so a slot
// registered after objects exist is usable on them as well.
//
// A slot ID the registrar never handed out, or an object operation on a custom slot (and the
// reverse), throws CLocalDataSlotException and changes nothing.
//
// Access costs an index into the slot table and an offset into the bytes; the only allocation
// is the one-time growth of a store. Stores and registrars belong to the thread of their model.

#include <Brantel/BTLException.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvlcmn {

// An object attached to a local data slot; the store deletes it through this interface.
class ILocalData {
public:
    virtual ~ILocalData() = default;
};

// A slot ID that the store's registrar did not hand out, or used as the wrong kind of slot.
class CLocalDataSlotException : public btl::BTLException {
public:
    explicit CLocalDataSlotException(const std::string& detail);
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CLocalDataRegistrar {
public:
    struct SlotInfo {
        std::uint64_t offset;  // bytes from the start of a store
        bool custom;           // raw bytes rather than an attached object
        std::uint64_t length;  // bytes
    };

    CLocalDataRegistrar() = default;
    CLocalDataRegistrar(const CLocalDataRegistrar&) = delete;
    CLocalDataRegistrar& operator=(const CLocalDataRegistrar&) = delete;

    // Adds an object slot; returns its ID.
    std::uint64_t Register();
    // Adds a custom slot of `size` bytes (rounded up to a multiple of 4); returns its ID.
    std::uint64_t RegisterCustom(std::uint64_t size);

    std::uint64_t GetSlotCount() const { return m_slots.size(); }
    // The sum of the slot lengths: the size of a fully grown store.
    std::uint64_t GetTotalLength() const { return m_total; }
    // Throws CLocalDataSlotException for an ID not handed out.
    const SlotInfo& GetSlot(std::uint64_t id) const;

private:
    std::vector<SlotInfo> m_slots;
    std::uint64_t m_total = 0;
};

class CLocalData {
public:
    explicit CLocalData(CLocalDataRegistrar& registrar) : m_registrar(registrar) {}
    CLocalData(const CLocalData&) = delete;
    CLocalData& operator=(const CLocalData&) = delete;
    // Deletes every object still attached.
    ~CLocalData();

    // The object held in the slot, or null (also when the store has not reached the slot).
    ILocalData* Get(std::uint64_t id) const;
    // Attaches `object` (may be null), deleting the object the slot held unless it is the same
    // one. The store owns what it holds; when Set throws, the object stays the caller's.
    void Set(std::uint64_t id, ILocalData* object);
    // Takes the object out of the slot; the caller owns it. Null when none.
    ILocalData* Detach(std::uint64_t id);
    // The slot's bytes, growing the store when needed (zero bytes when never written).
    unsigned char* GetCustom(std::uint64_t id);
    // The slot's bytes, or null while the store does not reach the slot.
    const unsigned char* GetCustom(std::uint64_t id) const;
    // The slot's length in bytes (8 for object slots).
    std::uint64_t GetLength(std::uint64_t id) const { return Checked(id, false, true).length; }

private:
    const CLocalDataRegistrar::SlotInfo& Checked(std::uint64_t id, bool custom,
                                                 bool anyKind = false) const;
    bool Reaches(const CLocalDataRegistrar::SlotInfo& slot) const {
        return slot.offset + slot.length <= m_storage.size();
    }
    void Grow(const CLocalDataRegistrar::SlotInfo& slot);
    // Object slots may lie at any multiple of 4, so pointers are copied bytewise.
    ILocalData* LoadObject(const CLocalDataRegistrar::SlotInfo& slot) const;
    void StoreObject(const CLocalDataRegistrar::SlotInfo& slot, ILocalData* object);

    CLocalDataRegistrar& m_registrar;
    std::vector<unsigned char> m_storage;
};

}  // namespace nvlcmn
