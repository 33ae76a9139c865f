// Writing and reading the stream form of a page strip definition.

#include "PLXPageStripEngine/PageStripDefStream.h"

#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>

#include <string>

namespace {

// Smallest encoded size of each record, used to check a count against the bytes that remain.
constexpr size_t kMinText = 8;
constexpr size_t kMinRegion = 4 * 4 + 8 + 8 + 8 + 8 + 4;
constexpr size_t kMinElement = 4 + 8;
constexpr size_t kMinRow = 4 * 4;
constexpr size_t kMinCol = 5 * 4;
constexpr size_t kMinCell = 5 * 4 + 4 + 8;
constexpr size_t kMinMapping = 2 * 8;

void WriteText(btl::IBTLOutStream& out, const qz::QZString& s) {
    qz::operator<<(out, s);
}

template <class V>
void WriteCount(btl::IBTLOutStream& out, const V& v) {
    out.WriteSize(v.size());
}

int32_t ReadI32(btl::IBTLInStream& in) {
    int32_t v = 0;
    in.ReadInt(v);
    return v;
}

uint64_t ReadCount(btl::IBTLInStream& in, size_t minBytesEach) {
    size_t n = 0;
    in.ReadSize(n);
    if (n > kMaxPageStripListCount) {
        std::string detail = "list of " + std::to_string(n) + " elements";
        throw CPageStripDefFormatException(detail);
    }
    btl::CheckRemaining(in, n, minBytesEach);
    return n;
}

qz::QZString ReadText(btl::IBTLInStream& in) {
    size_t n = 0;
    in.ReadSize(n);
    btl::CheckRemaining(in, n, 1);
    if (n > (kMaxPageStripCells > 0 ? static_cast<size_t>(kMaxPageStripCells) : 0))
        throw CPageStripDefFormatException("text of " + std::to_string(n) + " bytes");
    qz::QZString s;
    if (n == 0) return s;
    std::string bytes(n, '\0');
    in.ReadBytes(bytes.data(), n);
    return qz::QZString(bytes.data(), n);
}

std::unique_ptr<CLabel> ReadLabel(btl::IBTLInStream& in) {
    if (ReadI32(in) == 0) return nullptr;
    const int32_t type = ReadI32(in);
    const int32_t source = ReadI32(in);
    auto label = std::make_unique<CLabel>(source);
    label->SetType(static_cast<CLabel::eType>(type));
    const qz::QZString text = ReadText(in);
    label->SetStaticText(text.data());
    return label;
}

std::unique_ptr<CExtract> ReadExtract(btl::IBTLInStream& in, int version) {
    if (ReadI32(in) == 0) return nullptr;
    const qz::QZString module = ReadText(in);
    const int32_t rule = ReadI32(in);
    auto extract = std::make_unique<CExtract>(module.data(), rule);
    if (version == 4) {
        const uint64_t n = ReadCount(in, kMinText);
        for (uint64_t i = 0; i < n; ++i) ReadText(in);
    }
    if (version >= 5) {
        const uint64_t n = ReadCount(in, kMinText);
        for (uint64_t i = 0; i < n; ++i) extract->GetParams().push_back(ReadText(in));
    }
    if (version >= 6) {
        const uint64_t n = ReadCount(in, kMinMapping);
        for (uint64_t i = 0; i < n; ++i) {
            const qz::QZString from = ReadText(in);
            const qz::QZString to = ReadText(in);
            extract->AddMapping(from.data(), to.data());
        }
    }
    return extract;
}

std::unique_ptr<CNaming> ReadNaming(btl::IBTLInStream& in, int version) {
    auto naming = std::make_unique<CNaming>();
    const uint64_t n = ReadCount(in, kMinElement);
    for (uint64_t i = 0; i < n; ++i) {
        const int32_t type = ReadI32(in);
        const qz::QZString text = ReadText(in);
        const int32_t cell = version >= 7 ? ReadI32(in) : -1;
        naming->AddElement(std::make_unique<CNamingElement>(
            static_cast<CNamingElement::eSource>(type), text.data(), cell));
    }
    return naming;
}

void ReadDescriptorParts(btl::IBTLInStream& in, CDescriptor& d, int version) {
    d.SetLabel(ReadLabel(in));
    d.SetExtract(ReadExtract(in, version));
}

std::unique_ptr<CExtractRegion> ReadRegion(btl::IBTLInStream& in, int version) {
    const int32_t x = ReadI32(in), y = ReadI32(in), w = ReadI32(in), h = ReadI32(in);
    auto region = std::make_unique<CExtractRegion>(x, y, w, h);
    auto record = ReadNaming(in, version);
    auto field = ReadNaming(in, version);
    region->SetNamings(std::move(record), std::move(field));
    uint64_t n = ReadCount(in, kMinRow);
    for (uint64_t i = 0; i < n; ++i) {
        const int32_t id = ReadI32(in), ry = ReadI32(in);
        auto row = std::make_unique<CRowDesc>(id, ry);
        ReadDescriptorParts(in, *row, version);
        region->AppendRow(std::move(row));
    }
    n = ReadCount(in, kMinCol);
    for (uint64_t i = 0; i < n; ++i) {
        const int32_t id = ReadI32(in), cx = ReadI32(in), cw = ReadI32(in);
        auto col = std::make_unique<CColDesc>(id, cx, cw);
        ReadDescriptorParts(in, *col, version);
        region->AppendCol(std::move(col));
    }
    region->SetExSpecRaw(ReadI32(in));
    return region;
}

}  // namespace

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CLabel* label) {
    out.WriteInt(label != nullptr ? 1 : 0);
    if (label == nullptr) return out;
    out.WriteInt(label->GetType());
    out.WriteInt(label->GetSourceID());
    WriteText(out, label->GetStatic());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CExtractMapping& mapping) {
    WriteText(out, mapping.GetFrom());
    WriteText(out, mapping.GetTo());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CExtract* extract) {
    out.WriteInt(extract != nullptr ? 1 : 0);
    if (extract == nullptr) return out;
    WriteText(out, extract->GetModuleName());
    out.WriteInt(extract->GetRuleID());
    WriteCount(out, extract->GetParams());
    for (const auto& p : extract->GetParams()) WriteText(out, p);
    WriteCount(out, extract->GetMappings());
    for (const auto& m : extract->GetMappings()) out << *m;
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CNamingElement& element) {
    out.WriteInt(element.GetType());
    WriteText(out, element.GetStatic());
    out.WriteInt(element.GetNamingCellID());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CNaming& naming) {
    out.WriteSize(naming.GetElementCount());
    for (uint64_t i = 0; i < naming.GetElementCount(); ++i) out << *naming.GetElement(i);
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CRowDesc& row) {
    out.WriteInt(row.GetID());
    out.WriteInt(row.GetY());
    out << static_cast<const CLabel*>(row.GetLabel())
        << static_cast<const CExtract*>(row.GetExtract());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CColDesc& col) {
    out.WriteInt(col.GetID());
    out.WriteInt(col.GetX());
    out.WriteInt(col.GetWidth());
    out << static_cast<const CLabel*>(col.GetLabel())
        << static_cast<const CExtract*>(col.GetExtract());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CNamingCell& cell) {
    out.WriteInt(cell.GetID());
    out.WriteInt(cell.GetX());
    out.WriteInt(cell.GetY());
    out.WriteInt(cell.GetWidth());
    out.WriteInt(cell.GetHeight());
    out << static_cast<const CExtract*>(cell.GetExtract());
    WriteText(out, cell.GetIdentifier());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CExtractRegion& region) {
    out.WriteInt(region.GetX());
    out.WriteInt(region.GetY());
    out.WriteInt(region.GetWidth());
    out.WriteInt(region.GetHeight());
    out << *region.GetRecordNaming() << *region.GetFieldNaming();
    WriteCount(out, region.GetRowDescs());
    for (const auto& r : region.GetRowDescs()) out << *r;
    WriteCount(out, region.GetColDescs());
    for (const auto& c : region.GetColDescs()) out << *c;
    out.WriteInt(region.GetExSpec());
    return out;
}

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPageStripDef& def) {
    out.WriteUChar(kPageStripDefVersion);
    out.WriteInt(def.GetWidth());
    out.WriteInt(def.GetHeight());
    WriteCount(out, def.GetExtractRegions());
    for (const auto& r : def.GetExtractRegions()) out << *r;
    out.WriteInt(def.PeekNextDescID());
    WriteCount(out, def.GetImgVec());
    for (const auto& row : def.GetImgVec()) WriteText(out, row);
    WriteCount(out, def.GetNamingCells());
    for (const auto& c : def.GetNamingCells()) out << *c;
    return out;
}

btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPageStripDef*& def) {
    def = nullptr;
    unsigned char version = 0;
    in.ReadUChar(version);
    if (version > kPageStripDefVersion) return in;
    const int32_t width = ReadI32(in), height = ReadI32(in);
    if (width < 1 || height < 1 || int64_t{width} * height > kMaxPageStripCells)
        throw CPageStripDefFormatException("page of " + std::to_string(width) + " by " +
                                           std::to_string(height));
    auto result = std::make_unique<CPageStripDef>(1, 1);
    result->SetSizeRaw(width, height);
    result->GetImgVec().clear();
    uint64_t n = ReadCount(in, kMinRegion);
    for (uint64_t i = 0; i < n; ++i) result->AppendRegion(ReadRegion(in, version));
    result->SetNextDescID(ReadI32(in));
    if (version >= 3) {
        n = ReadCount(in, kMinText);
        for (uint64_t i = 0; i < n; ++i) result->GetImgVec().push_back(ReadText(in));
    } else {
        result->GetImgVec().assign(static_cast<size_t>(height),
                                   qz::QZString(' ', static_cast<size_t>(width)));
    }
    if (version >= 7) {
        n = ReadCount(in, kMinCell);
        for (uint64_t i = 0; i < n; ++i) {
            const int32_t id = ReadI32(in), x = ReadI32(in), y = ReadI32(in), w = ReadI32(in),
                          h = ReadI32(in);
            auto cell = std::make_unique<CNamingCell>(id, x, y, w, h);
            cell->SetExtract(ReadExtract(in, version));
            const qz::QZString ident = ReadText(in);
            cell->SetIdentifier(ident.data());
            result->AppendNamingCell(std::move(cell));
        }
    }
    def = result.release();
    return in;
}

void CPageStripDef::toString(qz::QZString& text) const {
    qz::CMemStreamBuf buf(1024);
    qz::CPortableOutputStream out(buf);
    out << *this;
    text = qz::QZString(buf.str(), buf.out_waiting());
}

void CPageStripDef::fromString(CPageStripDef*& def, const qz::QZString& text) {
    qz::CMemStreamBuf buf(text.data(), text.length());
    qz::CPortableInputStream in(buf);
    in >> def;
}
