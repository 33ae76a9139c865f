#pragma once

// The texts the update generators write: three phrases per character set, one fill letter per
// character set for the fill patterns, and the 25 row texts. Every table is UTF-8 text.

#include <string>
#include <vector>

namespace looptest {

enum ETextTable : int {
    eTableNone = -1,
    eTableASCII = 0,
    eTableKOBS,
    eTableUTF8,
    eTable2022C,
    eTable2022J,
    eTablePodASCII,
    eTablePodKOBS,
    eTablePodUTF8,
    eTablePod2022C,
    eTablePod2022J,
    eTableRows,
    eTableCount
};

using TextTables = std::vector<std::vector<std::string>>;

// Builds all eleven tables; the QUTEX phrases are converted to UTF-8 here.
TextTables BuildTextTables();

}  // namespace looptest
