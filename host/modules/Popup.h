#pragma once

#include <string>

#include "host/HostModule.h"
#include "runtime/Function.h"
#include "runtime/Value.h"

namespace host {

// The host's popup facility. A popup is a scene and a popup script, opened by name in a script state of its own
// (its globals, `_module`, bound modules and id-less listeners), one on screen at a time in the order asked.
class Popup : public HostModule {
public:
    static constexpr std::string_view kName = "Popup";
    explicit Popup(Journal& journal) : HostModule(kName, journal) {}
    // Opens the popup of that name with a copy of `params` (plus the common fields) as its init record; a name the
    // host has no popup for shows nothing. The flag is the engine's.
    void showPopup(const std::string& name, const runtime::Value& params, const runtime::Value& flag) {
        journalled("showPopup", &Popup::doShowPopup, name, params, flag);
    }
    // The same with no opener's record, the popup's assets read from `folder`.
    void showBundledPopup(const std::string& name, const std::string& folder) {
        journalled("showBundledPopup", &Popup::doShowBundledPopup, name, folder);
    }
    // Whether a popup is on screen.
    bool isPopupShown() { return journalled("isPopupShown", &Popup::doIsPopupShown); }
    // The host's level-up popups for a level-progress record.
    void showPopupsOnLevelUp(const runtime::Value& levelProgress) {
        journalled("showPopupsOnLevelUp", &Popup::doShowPopupsOnLevelUp, levelProgress);
    }
    // The host globals of a popup's state, each given the popup's handle first: close it, and its purchase and
    // sale buttons.
    runtime::Value closePopup(runtime::Args args) { return journalled("closePopup", &Popup::doClosePopup, args); }
    runtime::Value doBuy(runtime::Args args) { return journalled("doBuy", &Popup::doDoBuy, args); }
    runtime::Value showSale(runtime::Args args) { return journalled("showSale", &Popup::doShowSale, args); }
    // Opens the native share sheet with the text and the link. Once it closes, `handler` gets the owner and a
    // record {`isCancelled`}, in a later frame and only while the caller's script state lives: a popup that
    // closed meanwhile hears nothing.
    void shareItem(const runtime::Value& text, const runtime::Value& link, const runtime::Value& owner,
                   const runtime::FunctionRef& handler, const runtime::Value& sourceName) {
        journalledPresent("shareItem", &Popup::doShareItem, text, link, owner, handler, sourceName);
    }

protected:
    virtual void doShowPopup(const std::string& name, const runtime::Value& params, const runtime::Value& flag) = 0;
    virtual void doShowBundledPopup(const std::string& name, const std::string& folder) = 0;
    virtual bool doIsPopupShown() = 0;
    virtual void doShowPopupsOnLevelUp(const runtime::Value& levelProgress) = 0;
    virtual runtime::Value doClosePopup(runtime::Args args) = 0;
    virtual runtime::Value doDoBuy(runtime::Args args) = 0;
    virtual runtime::Value doShowSale(runtime::Args args) = 0;
    virtual void doShareItem(const runtime::Value& text, const runtime::Value& link, const runtime::Value& owner,
                             const runtime::FunctionRef& handler, const runtime::Value& sourceName) = 0;
};

// The handle a popup's init record gives as `this`: handed back to the host globals `closePopup`, `doBuy` and
// `showSale`.
class PopupHandle : public runtime::Object {
public:
    explicit PopupHandle(unsigned long id = 0) : id_(id) {}
    std::string_view className() const override { return "PopupHandle"; }
    bool isHostData() const override { return true; }
    unsigned long id() const { return id_; }

private:
    unsigned long id_;
};

}  // namespace host
