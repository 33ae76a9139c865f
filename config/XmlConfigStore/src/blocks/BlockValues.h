#pragma once

// Storage forms shared by the property blocks. The private property XML writer copies values
// as they stand, so every text a block stores is escaped here, once, as the last step: after a
// checksum is appended and after a long text is split, each value on its own, so that no
// entity is cut in two. The parser turns the entities back, so a block read from its XML text
// sees the plain text again.

#include <string>
#include <vector>

class CPrivateProperty;

namespace xcfgblock {

// Longest value of a text that is kept split over several values.
inline constexpr int kPieceLength = 1024;

// `text` as the single value of `name`.
void SetText(CPrivateProperty& bag, const char* name, const std::string& text);
// One value of `name` per element of `texts`.
void SetTexts(CPrivateProperty& bag, const char* name, const std::vector<std::string>& texts);
// `text` split into values of at most kPieceLength characters.
void SetPieces(CPrivateProperty& bag, const char* name, const std::string& text);

// `text` with its checksum appended, as one value or split into values.
void SetChecksummed(CPrivateProperty& bag, const char* name, const std::string& text);
void SetChecksummedPieces(CPrivateProperty& bag, const char* name, const std::string& text);

// Reads a checksummed text: all values of `name` joined (a missing value reads as the empty
// text with its checksum), checked, and stored in `out` without the checksum. A failed check
// throws CPrivatePropertyValidationException with `detail` and leaves `out` unchanged.
void GetChecksummed(const CPrivateProperty& bag, const char* name, std::string& out,
                    const char* detail);

// The sub-nodes of `parent` in the numeric order of their names, where a name is `prefix`
// followed by decimal digits; nodes named otherwise follow, in byte-wise order.
std::vector<const CPrivateProperty*> NumberedNodes(const CPrivateProperty& parent,
                                                   const std::string& prefix);

}  // namespace xcfgblock
