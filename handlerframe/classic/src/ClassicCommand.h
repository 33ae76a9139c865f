#pragma once

// A status command as the classic OnCommand callback receives it: up to two texts and two
// numbers taken from the command's control parameters in order (booleans and integers fill the
// numbers, texts the texts, an integer range both numbers when neither is set yet; other kinds
// are ignored). Unset texts are "" and unset numbers -1.

#include <PlexaroCore/ControlParam.h>

#include <string>
#include <vector>

namespace nvlclassic::impl {

struct CClassicCommand {
    std::string text1;
    std::string text2;
    int number1 = -1;
    int number2 = -1;
    bool number1Set = false;
    bool number2Set = false;
};

CClassicCommand BuildClassicCommand(const std::vector<nvlstatus::CControlParam>& params);

}  // namespace nvlclassic::impl
