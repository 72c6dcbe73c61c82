/*
 * Logs reward collects and opens links on the desktop. The three collect handlers share one line
 * builder. A link must first pass the address check; only then is it remembered and logged, and
 * the opener process comes last, if the settings ask for it. A refused link leaves just a warning
 * line and a false result.
 */
#include "host/desktop/DesktopPopupModules.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

extern char** environ;

namespace host {

using runtime::Value;

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 0x7f.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

void DesktopGrantCollector::collected(const std::string& what, const Value& id, const Value& dobbersParams) {
    std::string line = "GrantCollector: " + what;
    if (!id.isNil()) line += " " + runtime::toText(id);
    line += dobbersParams.isTable() ? " collected with the coin fly-out" : " collected";
    host_.write(line);
}

void DesktopGrantCollector::doAcceptCheque(const Value& chequeId, const Value& dobbersParams,
                                           const Value& /*chequeRecord*/) {
    collected("cheque", chequeId, dobbersParams);
}

void DesktopGrantCollector::doAcceptGrant(const Value& grantType, const Value& dobbersParams) {
    collected("grant", grantType, dobbersParams);
}

void DesktopGrantCollector::doAcceptCoupon(const Value& /*token*/, const Value& dobbersParams) {
    // The token redeems the coupon: it is never printed.
    collected("coupon", {}, dobbersParams);
}

bool isLaunchableUrl(std::string_view url, std::string_view appScheme) {
    auto colon = url.find(':');
    // With the colon neither absent nor first, the scheme has at least one character, which the
    // read of `scheme[0]` below relies on.
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme = lower(url.substr(0, colon));
    bool schemeChars = std::all_of(scheme.begin(), scheme.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    if (!schemeChars || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
    // An empty app scheme matches nothing. With "myapp" set, "MyApp:x" passes and "myapp:" does
    // not, its rest being empty.
    return !appScheme.empty() && scheme == lower(appScheme) && !rest.empty();
}

bool DesktopWebUtils::doLaunchUrl(const Value& url) {
    // A value that is no string is turned into text for the warning alone; the next check refuses
    // it whatever that text says.
    std::string text = url.isString() ? url.asString() : runtime::toText(url);
    if (!url.isString() || !isLaunchableUrl(text, settings_->appScheme)) {
        host_.write("[WARN] WebUtils.launchUrl: refused \"" + text + "\": only http, https and " +
                    settings_->appScheme + " links open");
        return false;
    }
    launched_.push_back(text);
    host_.write("WebUtils: open " + text);
    if (!settings_->openLinks) return true;
    const char* opener = "xdg-open";
    std::vector<char*> argv{const_cast<char*>(opener), text.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv.data(), environ) != 0) {
        host_.write("[WARN] WebUtils.launchUrl: " + std::string(opener) + " could not be started");
        // The link already counts as launched, so true means it was accepted, not that a browser
        // came up.
        return true;
    }
    // The opener hands the link over to the browser and ends at once.
    int status = 0;
    // Collects the ended child, which would otherwise stay behind as a zombie process; the call
    // blocks until the opener exits.
    waitpid(pid, &status, 0);
    return true;
}

}  // namespace host
