#include "ConfigBlocks.h"

#include <cstring>
#include <iterator>

namespace {

template <std::size_t N>
const SBlockDef* Find(const SBlockDef (&blocks)[N], const char* element, std::size_t length) {
    for (const SBlockDef& block : blocks)
        if (std::strlen(block.element) == length &&
            std::memcmp(block.element, element, length) == 0)
            return &block;
    return nullptr;
}

}  // namespace

const SBlockDef* FindBlock(EBlockLevel level, const char* element, std::size_t length) {
    switch (level) {
        case EBlockLevel::Handler:
            return Find(kHandlerBlocks, element, length);
        case EBlockLevel::RecordSet:
            return Find(kRecordSetBlocks, element, length);
        case EBlockLevel::Record:
            return Find(kRecordBlocks, element, length);
    }
    return nullptr;
}
