#include "ShortDatePicture.h"

#include <Brantel/BTLLocaleDate.h>
#include <PlexaroConst/NvlConst.h>

namespace nvl::calcetta::impl {

std::string TranslateLocaleDateFormat(const std::string& dateFormat) {
    std::string picture;
    for (size_t i = 0; i < dateFormat.size(); ++i) {
        if (dateFormat[i] != '%') {
            picture.push_back(dateFormat[i]);
            continue;
        }
        if (++i >= dateFormat.size()) return std::string();
        switch (dateFormat[i]) {
            case 'd':
            case 'e':
                picture += "dd";
                break;
            case 'm':
                picture += "MM";
                break;
            case 'Y':
                picture += "yyyy";
                break;
            case 'y':
                picture += "yy";
                break;
            case 'b':
            case 'h':
                picture += "MMM";
                break;
            case 'B':
                picture += "MMMM";
                break;
            case '%':
                picture.push_back('%');
                break;
            default:
                return std::string();
        }
    }
    return picture;
}

std::string ShortDatePicture() {
    std::string configured = nvlconst::GetShortDatePicture();
    if (!configured.empty()) return configured.size() < 80 ? configured : std::string();
    const std::string format = btl::GetUserLocaleShortDateFormat();
    std::string picture = TranslateLocaleDateFormat(format);
    // The picture is read into a buffer of 80 characters.
    if (picture.size() >= 80) picture.clear();
    return picture;
}

}  // namespace nvl::calcetta::impl
