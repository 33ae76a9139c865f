#include <PlexaroCore/LocalData.h>

#include <Brantel/BTLStringUtils.h>

#include <cstring>

namespace nvlcmn {

namespace {
constexpr std::uint64_t kObjectSlotLength = sizeof(ILocalData*);
static_assert(kObjectSlotLength == 8, "object slots take one 64-bit pointer");
}  // namespace

CLocalDataSlotException::CLocalDataSlotException(const std::string& detail) {
    try {
        m_text = "Invalid local data slot: ";
        m_text += detail;
    } catch (...) {
    }
}

std::uint64_t CLocalDataRegistrar::Register() {
    m_slots.push_back({m_total, false, kObjectSlotLength});
    m_total += kObjectSlotLength;
    return m_slots.size() - 1;
}

std::uint64_t CLocalDataRegistrar::RegisterCustom(std::uint64_t size) {
    const std::uint64_t length = (size + 3) & ~std::uint64_t{3};
    m_slots.push_back({m_total, true, length});
    m_total += length;
    return m_slots.size() - 1;
}

const CLocalDataRegistrar::SlotInfo& CLocalDataRegistrar::GetSlot(std::uint64_t id) const {
    if (id >= m_slots.size()) {
        std::string detail;
        btl::FormatString(detail, "slot %llu of %zu", static_cast<unsigned long long>(id),
                          m_slots.size());
        throw CLocalDataSlotException(detail);
    }
    return m_slots[id];
}

CLocalData::~CLocalData() {
    const std::uint64_t count = m_registrar.GetSlotCount();
    for (std::uint64_t id = 0; id < count; ++id) {
        const CLocalDataRegistrar::SlotInfo& slot = m_registrar.GetSlot(id);
        if (!Reaches(slot)) break;
        if (!slot.custom) delete LoadObject(slot);
    }
}

const CLocalDataRegistrar::SlotInfo& CLocalData::Checked(std::uint64_t id, bool custom,
                                                         bool anyKind) const {
    const CLocalDataRegistrar::SlotInfo& slot = m_registrar.GetSlot(id);
    if (!anyKind && slot.custom != custom) {
        std::string detail;
        btl::FormatString(detail, "slot %llu is %s slot", static_cast<unsigned long long>(id),
                          slot.custom ? "a custom" : "an object");
        throw CLocalDataSlotException(detail);
    }
    return slot;
}

void CLocalData::Grow(const CLocalDataRegistrar::SlotInfo& slot) {
    if (!Reaches(slot)) m_storage.resize(m_registrar.GetTotalLength(), 0);
}

ILocalData* CLocalData::LoadObject(const CLocalDataRegistrar::SlotInfo& slot) const {
    ILocalData* object = nullptr;
    std::memcpy(&object, m_storage.data() + slot.offset, sizeof object);
    return object;
}

void CLocalData::StoreObject(const CLocalDataRegistrar::SlotInfo& slot, ILocalData* object) {
    std::memcpy(m_storage.data() + slot.offset, &object, sizeof object);
}

ILocalData* CLocalData::Get(std::uint64_t id) const {
    const CLocalDataRegistrar::SlotInfo& slot = Checked(id, false);
    return Reaches(slot) ? LoadObject(slot) : nullptr;
}

void CLocalData::Set(std::uint64_t id, ILocalData* object) {
    // The store takes the object only once nothing can fail any more.
    const CLocalDataRegistrar::SlotInfo& slot = Checked(id, false);
    Grow(slot);
    ILocalData* previous = LoadObject(slot);
    StoreObject(slot, object);
    if (previous != object) delete previous;
}

ILocalData* CLocalData::Detach(std::uint64_t id) {
    const CLocalDataRegistrar::SlotInfo& slot = Checked(id, false);
    if (!Reaches(slot)) return nullptr;
    ILocalData* object = LoadObject(slot);
    StoreObject(slot, nullptr);
    return object;
}

unsigned char* CLocalData::GetCustom(std::uint64_t id) {
    const CLocalDataRegistrar::SlotInfo& slot = Checked(id, true);
    Grow(slot);
    return m_storage.data() + slot.offset;
}

const unsigned char* CLocalData::GetCustom(std::uint64_t id) const {
    const CLocalDataRegistrar::SlotInfo& slot = Checked(id, true);
    return Reaches(slot) ? m_storage.data() + slot.offset : nullptr;
}

}  // namespace nvlcmn
