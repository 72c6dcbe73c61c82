#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/desktop/DesktopSettings.h"
#include "host/modules/AppProperties.h"
#include "host/modules/AppResources.h"
#include "host/modules/GameEntity.h"
#include "host/modules/GrantCollector.h"
#include "host/modules/WebUtils.h"

namespace host {

// The desktop has no coins to fly: each collect is journalled and written as a log line.
class DesktopGrantCollector : public GrantCollector {
public:
    DesktopGrantCollector(Host& host, Journal& journal) : GrantCollector(journal), host_(host) {}

private:
    void doAcceptCheque(const runtime::Value& chequeId, const runtime::Value& dobbersParams,
                        const runtime::Value& chequeRecord) override;
    void doAcceptGrant(const runtime::Value& grantType, const runtime::Value& dobbersParams) override;
    void doAcceptCoupon(const runtime::Value& token, const runtime::Value& dobbersParams) override;

    void collected(const std::string& what, const runtime::Value& id, const runtime::Value& dobbersParams);
    Host& host_;
};

// Links are kept and written as log lines; with the setting links.open the desktop's opener (xdg-open) is
// started with the address as its one argument, never through a shell.
class DesktopWebUtils : public WebUtils {
public:
    DesktopWebUtils(Host& host, Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : WebUtils(journal), host_(host), settings_(std::move(settings)) {}

    const std::vector<std::string>& launched() const { return launched_; }

private:
    bool doLaunchUrl(const runtime::Value& url) override;

    Host& host_;
    std::shared_ptr<const DesktopSettings> settings_;
    std::vector<std::string> launched_;
};

// The app's facts come from the settings (app.name, ...), read live.
class DesktopAppProperties : public AppProperties {
public:
    DesktopAppProperties(Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : AppProperties(journal), settings_(std::move(settings)) {}

protected:
    std::string doGetAppName() override { return settings_->app.name; }
    std::string doGetHelpshiftInvitesFAQId() override { return settings_->app.invitesFAQId; }
    std::string doGetTOSLink() override { return settings_->app.tosLink; }
    std::string doGetPrivacyLink() override { return settings_->app.privacyLink; }

private:
    std::shared_ptr<const DesktopSettings> settings_;
};

// The store link is the setting app.storeLink.
class DesktopAppResources : public AppResources {
public:
    DesktopAppResources(Journal& journal, std::shared_ptr<const DesktopSettings> settings)
        : AppResources(journal), settings_(std::move(settings)) {}

protected:
    std::string doGetStoreLink() override { return settings_->app.storeLink; }

private:
    std::shared_ptr<const DesktopSettings> settings_;
};

// True for an http or https address, or one of `appScheme` (a scheme is compared without regard to case).
bool isLaunchableUrl(std::string_view url, std::string_view appScheme);

}  // namespace host
