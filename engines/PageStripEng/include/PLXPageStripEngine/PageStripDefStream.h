#pragma once

// The stream form of a page strip definition: version byte (writers write 7), width, height,
// regions, next descriptor ID, image (version 3 on), naming cells (version 7 on); every value
// little-endian, counts and text lengths as unsigned 64-bit. The same bytes are kept as a file
// (".PageStripDef", through the binary streams) and as hexadecimal text (through the portable
// streams, CPageStripDef::toString / fromString).
//
// Definitions come from files and configurations, so the reader trusts nothing: every count
// and length is checked against the bytes that remain and against a cap before anything is
// allocated, and the page size must be at least 1 by 1 and at most kMaxPageStripCells cells.

#include <Brantel/BTLException.h>
#include <Brantel/BTLPersist.h>

#include <cstdint>

#include "PLXPageStripEngine/PageStripDef.h"

// The newest version this library reads and the one it writes.
inline constexpr uint8_t kPageStripDefVersion = 7;
// Caps of the reader: elements in one list, and cells of one page.
inline constexpr uint64_t kMaxPageStripListCount = 1u << 20;
inline constexpr int64_t kMaxPageStripCells = 1 << 22;

// A definition whose counts or sizes are outside what the reader accepts.
BTL_DETAIL_EXCEPTION(CPageStripDefFormatException, BTLException,
                     "Page stripping definition is malformed")
using CPageStripDefFormatException = btl::CPageStripDefFormatException;

btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CPageStripDef& def);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CExtractRegion& region);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CNaming& naming);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CNamingElement& element);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CRowDesc& row);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CColDesc& col);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CNamingCell& cell);
// Null writes presence 0.
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CLabel* label);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CExtract* extract);
btl::IBTLOutStream& operator<<(btl::IBTLOutStream& out, const CExtractMapping& mapping);

// Reads one definition into a new object that the caller owns; null for a version above 7
// (nothing after the version byte is read). Throws btl::BTLBufferUnderrunException when the
// stream ends early and CPageStripDefFormatException for a count or size beyond its cap; then
// def is null and nothing is leaked.
btl::IBTLInStream& operator>>(btl::IBTLInStream& in, CPageStripDef*& def);
