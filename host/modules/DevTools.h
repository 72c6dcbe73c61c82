#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The widgets of the host's developer window. Each call draws one widget in the current frame and gives back
// whether it was pressed in this frame, or the text it holds. Status codes: -1 failed, 0 idle, 1 pending,
// 2 complete.
class DevTools : public HostModule {
public:
    static constexpr std::string_view kName = "DevTools";
    explicit DevTools(Journal& journal) : HostModule(kName, journal) {}

    // The text the field holds in this frame; the empty text when none.
    std::string textInput(const std::string& label) { return journalled("textInput", &DevTools::doTextInput, label); }
    void newBreadCrumbs() { journalled("newBreadCrumbs", &DevTools::doNewBreadCrumbs); }
    bool drawBreadcrumbsButton(const std::string& label) {
        return journalled("drawBreadcrumbsButton", &DevTools::doDrawBreadcrumbsButton, label);
    }
    bool drawReloadCheatsButton() { return journalled("drawReloadCheatsButton", &DevTools::doDrawReloadCheatsButton); }
    void startScrollingRegion(const std::string& id) {
        journalled("startScrollingRegion", &DevTools::doStartScrollingRegion, id);
    }
    void endScrollingRegion() { journalled("endScrollingRegion", &DevTools::doEndScrollingRegion); }
    bool drawCheatFolderButton(const std::string& name) {
        return journalled("drawCheatFolderButton", &DevTools::doDrawCheatFolderButton, name);
    }
    void newCheatsLine() { journalled("newCheatsLine", &DevTools::doNewCheatsLine); }
    bool drawCheatButton(const std::string& cheatId, const std::string& caption, const std::string& subtitle,
                         const std::string& description, double status) {
        return journalled("drawCheatButton", &DevTools::doDrawCheatButton, cheatId, caption, subtitle, description,
                          status);
    }
    // The text entered for the field in this frame, the empty text when nothing was.
    std::string drawAccountTextInput(const std::string& label, const std::string& value, double status) {
        return journalled("drawAccountTextInput", &DevTools::doDrawAccountTextInput, label, value, status);
    }

protected:
    virtual std::string doTextInput(const std::string& label) = 0;
    virtual void doNewBreadCrumbs() = 0;
    virtual bool doDrawBreadcrumbsButton(const std::string& label) = 0;
    virtual bool doDrawReloadCheatsButton() = 0;
    virtual void doStartScrollingRegion(const std::string& id) = 0;
    virtual void doEndScrollingRegion() = 0;
    virtual bool doDrawCheatFolderButton(const std::string& name) = 0;
    virtual void doNewCheatsLine() = 0;
    virtual bool doDrawCheatButton(const std::string& cheatId, const std::string& caption, const std::string& subtitle,
                                   const std::string& description, double status) = 0;
    virtual std::string doDrawAccountTextInput(const std::string& label, const std::string& value, double status) = 0;
};

}  // namespace host
