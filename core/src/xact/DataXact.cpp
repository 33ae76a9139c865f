// Building and replaying data transactions.

#include <PlexaroCore/DataXact.h>

#include <PlexaroCore/PostUser.h>

#include <Brantel/BTLLogging.h>

namespace nvldata {

namespace {

struct EntityInfo {
    int level;
    CDataXact::Entity parent;
    const char* name;
};

constexpr EntityInfo c_entities[] = {
    {0, CDataXact::ent_Data, "Data"},         {1, CDataXact::ent_Data, "Handler"},
    {2, CDataXact::ent_Handler, "RecordSet"}, {3, CDataXact::ent_RecordSet, "FieldDef"},
    {3, CDataXact::ent_RecordSet, "Record"},  {4, CDataXact::ent_Record, "Unknown"},
};
constexpr std::uint32_t c_entityCount = sizeof c_entities / sizeof c_entities[0];

std::uint64_t FieldKey(std::uint64_t fieldId, std::uint64_t layer) {
    return (fieldId & 0xFFFF) | ((layer & 0xFFFF) << 16);
}

template <class T>
std::uint64_t PointerSlot(const T* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

template <class T>
const T* SlotPointer(std::uint64_t slot) {
    return reinterpret_cast<const T*>(static_cast<std::uintptr_t>(slot));
}

}  // namespace

const char* CDataXact::GetEntityName(std::uint32_t entity) {
    return entity < c_entityCount - 1 ? c_entities[entity].name : "Unknown";
}

CDataXact::CDataXact() {
    m_blocks.push_back(std::make_unique<Block>());
    m_blocks.back()->reserve(c_opsPerBlock);
    m_pWriteBlock = m_blocks.back().get();
}

CDataXact::~CDataXact() = default;

CDataXact::COperation& CDataXact::NewSlot() {
    if (m_writeUsed == c_opsPerBlock) {
        ++m_writeBlock;
        m_writeUsed = 0;
        if (m_writeBlock == m_blocks.size()) {
            m_blocks.push_back(std::make_unique<Block>());
            m_blocks.back()->reserve(c_opsPerBlock);
        }
        m_pWriteBlock = m_blocks[m_writeBlock].get();
        if (m_writeUsed < m_pWriteBlock->size()) return (*m_pWriteBlock)[m_writeUsed++];
    }
    // The block never grows past its reserve, so records already stored stay where they are.
    ++m_writeUsed;
    return m_pWriteBlock->emplace_back();
}

CDataXact::COperation& CDataXact::StoreOp(OpType type, std::uint64_t a, const std::string& text) {
    COperation& op = StoreOp(type, a);
    op.text = text;
    NoteText(op);
    return op;
}

void CDataXact::TrimTexts() {
    for (std::size_t k = 0; k <= m_writeBlock; ++k) {
        Block& block = *m_blocks[k];
        const std::size_t used = k == m_writeBlock ? m_writeUsed : c_opsPerBlock;
        for (std::size_t n = 0; n < used; ++n)
            if (block[n].text.capacity() > c_maxKeptText_bytes) std::string().swap(block[n].text);
    }
    if (m_readText.capacity() > c_maxKeptText_bytes) std::string().swap(m_readText);
    m_trimTexts = false;
}

void CDataXact::ValidateBeginEdit(Entity entity) {
    const bool known = entity < c_entityCount;
    if (!known || c_entities[entity].level - c_entities[m_current].level != 1)
        btl::LogFatal("logic error: incorrect use of CDataXact.");
}

void CDataXact::BeginAdd(Entity entity, const std::string& name) {
    ValidateBeginEdit(entity);
    m_current = entity;
    StoreOp(op_BeginAdd, entity, name);
}

void CDataXact::BeginEdit(Entity entity, const std::string& name) {
    CloseValueGroup();
    ValidateBeginEdit(entity);
    m_current = entity;
    StoreOp(op_BeginEditByName, entity, name);
}

void CDataXact::BeginEdit(Entity entity, std::int32_t id) {
    CloseValueGroup();
    ValidateBeginEdit(entity);
    m_current = entity;
    StoreOp(op_BeginEditById, entity, static_cast<std::uint32_t>(id));
}

void CDataXact::EndEdit(Entity entity) {
    CloseValueGroup();
    m_current = entity < c_entityCount ? c_entities[entity].parent : ent_Data;
    StoreOp(op_EndEdit, entity);
}

void CDataXact::Remove(Entity entity, const std::string& name) {
    CloseValueGroup();
    StoreOp(op_Remove, entity, name);
}

void CDataXact::EditProperty(std::uint32_t propertyId, std::int32_t value) {
    StoreOp(op_EditPropertyLong, propertyId, static_cast<std::uint32_t>(value));
}

void CDataXact::EditProperty(std::uint32_t propertyId, bool value) {
    StoreOp(op_EditPropertyBool, propertyId, value ? 1 : 0);
}

void CDataXact::EditProperty(std::uint32_t propertyId, const std::string& value) {
    StoreOp(op_EditPropertyString, propertyId, value);
}

void CDataXact::EditProperty(std::uint32_t propertyId, const char* value) {
    COperation& op = StoreOp(op_EditPropertyString, propertyId);
    if (value != nullptr) op.text = value;
    NoteText(op);
}

void CDataXact::EditProperty(std::uint32_t, const std::int32_t*, std::size_t) {}

void CDataXact::EditPropertyNull(std::uint32_t propertyId) {
    StoreOp(op_EditPropertyNull, propertyId);
}

void CDataXact::UpdateField(std::uint64_t fieldId, std::uint64_t layer, const CValue& value) {
    if (m_openGroup == nullptr) m_openGroup = &StoreOp(op_ReserveValues, 0, 0);
    // Taken again after storing: the group record is in a block that never moves.
    COperation* group = m_openGroup;
    StoreOp(op_UpdateField, FieldKey(fieldId, layer), PointerSlot(&value));
    ++group->b;
}

void CDataXact::UpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer,
                                   const std::string& text, std::uint64_t offset, std::int64_t time,
                                   CValue::EOrigReprHint hint) {
    COperation& op = StoreOp(op_UpdateFieldPartial, FieldKey(fieldId, layer), offset,
                             static_cast<std::uint64_t>(time), static_cast<std::uint32_t>(hint));
    op.text = text;
    NoteText(op);
}

void CDataXact::UpdatePostUser(std::uint64_t fieldId, std::uint64_t layer,
                               const CPostUser& postUser) {
    StoreOp(op_UpdatePostUser, FieldKey(fieldId, layer), postUser.GetPostUserAddress(),
            postUser.GetPostUserID());
}

void CDataXact::ResetPostUser(std::uint64_t fieldId, std::uint64_t layer) {
    StoreOp(op_ResetPostUser, FieldKey(fieldId, layer));
}

void CDataXact::BeginChunk(const std::int32_t* first, const std::int32_t* last) {
    CloseValueGroup();
    StoreOp(op_BeginChunk, PointerSlot(first), PointerSlot(last));
}

void CDataXact::EndChunk() {
    CloseValueGroup();
    StoreOp(op_EndChunk);
}

void CDataXact::Reset() {
    RecycleValuePools();
    m_reserved = 0;
    m_handedOut = 0;
    m_pendingValues = 0;
    m_boundedGroup = false;
    if (m_trimTexts) TrimTexts();
    m_writeBlock = 0;
    m_pWriteBlock = m_blocks.front().get();
    m_writeUsed = 0;
    m_current = ent_Data;
    m_openGroup = nullptr;
}

std::uint64_t CDataXact::GetOpsCount() const {
    return m_writeBlock * c_opsPerBlock + m_writeUsed;
}

void CDataXact::Apply(IDataXactApply* applier, bool skipUnpopulated) const {
    ForEachOp([&](const COperation& op) {
        const auto entity = static_cast<Entity>(op.a);
        const auto property = static_cast<std::uint32_t>(op.a);
        const std::uint64_t fieldId = op.a & 0xFFFF;
        const std::uint64_t layer = (op.a >> 16) & 0xFFFF;
        switch (op.type) {
            case op_BeginAdd:
                applier->OnBeginAdd(entity, op.text);
                break;
            case op_BeginEditByName:
                applier->OnBeginEditByName(entity, op.text);
                break;
            case op_BeginEditById:
                applier->OnBeginEditById(entity, static_cast<std::int32_t>(op.b));
                break;
            case op_EndEdit:
                applier->OnEndEdit();
                break;
            case op_Remove:
                applier->OnRemove(entity, op.text);
                break;
            case op_EditPropertyLong:
                applier->OnEditPropertyLong(property, static_cast<std::int32_t>(op.b));
                break;
            case op_EditPropertyBool:
                applier->OnEditPropertyBool(property, op.b != 0);
                break;
            case op_EditPropertyString:
                applier->OnEditPropertyString(property, op.text);
                break;
            case op_EditPropertyNull:
                applier->OnEditPropertyNull(property);
                break;
            case op_UpdateField: {
                const CValue* value = SlotPointer<CValue>(op.b);
                if (skipUnpopulated &&
                    (value == nullptr || value->GetType() == CValue::type_Unpopulated))
                    break;
                applier->OnUpdateField(fieldId, layer, value);
                break;
            }
            case op_UpdateFieldPartial:
                applier->OnUpdateFieldPartial(fieldId, layer, op.text, op.b,
                                              static_cast<std::int64_t>(op.c),
                                              static_cast<CValue::EOrigReprHint>(op.d));
                break;
            case op_UpdatePostUser:
                applier->OnUpdatePostUser(fieldId, layer, static_cast<std::uint32_t>(op.b),
                                          static_cast<std::uint32_t>(op.c));
                break;
            case op_ResetPostUser:
                applier->OnResetPostUser(fieldId, layer);
                break;
            case op_BeginChunk:
                applier->OnBeginChunk(SlotPointer<std::int32_t>(op.a),
                                      SlotPointer<std::int32_t>(op.b));
                break;
            case op_EndChunk:
                applier->OnEndChunk();
                break;
            default:
                break;  // value groups, and codes no builder stores
        }
    });
}

}  // namespace nvldata
