// The getters of the constants held in the parameter table, generated from its list.

#include <type_traits>

#include "ParameterTable.h"
#include "PlexaroConst/NvlConst.h"

namespace nvlconst {

namespace {

// Strings are handed out by reference into the table, numbers and flags by value.
template <class T>
using Returned = std::conditional_t<std::is_class_v<T>, const T&, T>;

}  // namespace

// Each definition must match its declaration in NvlConst.h: a getter whose type differs there
// does not compile.
#define NVL_PARAM(type, getter, member, value) \
    Returned<type> getter() {                  \
        return Table().member;                 \
    }
#define NVL_FIELD(type, member, value)
#include "ParameterList.h"
#undef NVL_PARAM
#undef NVL_FIELD

}  // namespace nvlconst
