#include "host/desktop/DesktopModules.h"

#include <cmath>
#include <cstdio>

#include "runtime/NumberText.h"

namespace host {

void DesktopAlerts::showSimpleAlert(const std::string& title, const std::string& text, const std::string& button,
                                    bool flag) {
    record("showSimpleAlert", {title, text, button, flag});
    if (echo_) std::fprintf(stderr, "[native alert] %s: %s [%s]\n", title.c_str(), text.c_str(), button.c_str());
}

bool DesktopPlatformAppData::isDevelopVersion() {
    record("isDevelopVersion");
    return develop_;
}

std::string DesktopStringUtils::getNumberString(double n) {
    record("getNumberString", {n});
    std::string digits = runtime::numberText(std::trunc(n));
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace host
