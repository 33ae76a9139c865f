#include "TextTables.h"

#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLUtf8.h>
#include <QutexLib/QutexConversion.h>

#include <initializer_list>

namespace looptest {

namespace {

constexpr unsigned int c_codePageUtf8 = 65001;

std::string FromCodePoints(std::initializer_list<int> codePoints) {
    std::string text;
    for (int codePoint : codePoints) btl::utf8::AppendCodePoint(text, codePoint);
    return text;
}

std::string FromQutex(std::initializer_list<unsigned char> bytes) {
    const std::string qutex(bytes.begin(), bytes.end());
    std::u16string wide;
    qutexlib::ConvertQUTEXtoUCS2(qutex, wide);
    std::string text;
    btl::ToCodePage(wide, text, c_codePageUtf8);
    return text;
}

}  // namespace

TextTables BuildTextTables() {
    TextTables tables(eTableCount);
    tables[eTableASCII] = {"Good Morning.  ", "See you later. ", "Where are we ? "};
    tables[eTableKOBS] = {
        FromQutex({0xA2, 0xA3, 0xA5, 0xAC, 0xAD, 0xAE, 0xAF, 0xA4, 0xA6, 0x20}),
        FromQutex({0xE0, 0xE6, 0xE7, 0xE9, 0xEE, 0xF1, 0xF6, 0xF7, 0xD0, 0xF0, 0x20}),
        FromQutex({0x21, 0x23, 0x25, 0x40, 0x5E, 0x5F, 0xFD, 0xF1, 0x7E, 0xB4, 0x20})};
    tables[eTableUTF8] = {FromCodePoints({0x0635, 0x0628, 0x0627, 0x062D, 0x0020, 0x0627, 0x0644,
                                          0x062E, 0x064A, 0x0631, 0x0020, 0x0020}),
                          FromCodePoints({0x0645, 0x0639, 0x0020, 0x0627, 0x0644, 0x0633, 0x0644,
                                          0x0627, 0x0645, 0x0629, 0x0020, 0x0020}),
                          FromCodePoints({0x0645, 0x0627, 0x0020, 0x0647, 0x0648, 0x0020, 0x0627,
                                          0x0644, 0x0648, 0x0642, 0x062A, 0x0020})};
    tables[eTable2022C] = {FromCodePoints({0x5DF2, 0x7D93, 0x5EA6, 0x904E, 0x4E86, 0x6109, 0x5FEB,
                                           0x7684, 0x4E00, 0x5929, 0x0020, 0x0020}),
                           FromCodePoints({0x72D7, 0x0020, 0x5C71, 0x7F8A, 0x0020, 0x725B, 0x0020,
                                           0x5927, 0x9F20, 0x0020, 0x8001, 0x864E, 0x0020}),
                           FromCodePoints({0x4E8C, 0x0020, 0x4E09, 0x0020, 0x56DB, 0x0020, 0x4E94,
                                           0x0020, 0x516D, 0x0020, 0x4E5D, 0x0020})};
    tables[eTable2022J] = {FromCodePoints({0x826F, 0x3044, 0x4E00, 0x65E5, 0x3092, 0x904E, 0x3045,
                                           0x3059, 0x0020, 0x0020, 0x0020, 0x0020}),
                           FromCodePoints({0x3042, 0x306A, 0x305F, 0x306E, 0x65B9, 0x6CD5, 0x3092,
                                           0x77E5, 0x3063, 0x3066, 0x308B, 0x0020}),
                           FromCodePoints({0x306F, 0x3001, 0x305F, 0x6B21, 0x306E, 0x5217, 0x8ECA,
                                           0x3067, 0x3059, 0x0020, 0x0020, 0x0020})};
    tables[eTablePodASCII] = {"%", "*", "^"};
    tables[eTablePodKOBS] = {FromQutex({0xA4}), FromQutex({0xB4}), FromQutex({0xA6})};
    tables[eTablePodUTF8] = {FromCodePoints({0x069B}), FromCodePoints({0x06B3}),
                             FromCodePoints({0x06AA})};
    tables[eTablePod2022C] = {FromCodePoints({0x662F}), FromCodePoints({0x619B}),
                              FromCodePoints({0x6216})};
    tables[eTablePod2022J] = {FromCodePoints({0x3080}), FromCodePoints({0x309B}),
                              FromCodePoints({0x309D})};
    for (int length = 1; length <= 25; ++length) {
        std::string row;
        for (int i = 0; i < length; ++i) row += static_cast<char>('0' + i % 10);
        tables[eTableRows].push_back(row);
    }
    return tables;
}

}  // namespace looptest
