/*
 * Turns the launch parameters into a running guide: loadGuideStage registers the entry class, and
 * GuideContext builds the views. Its init completes the parameters and passes them to the base
 * context, and initView then reads the resulting model to decide which views to add. Both views
 * hang under the root view, where destroy finds them again before the base context goes down.
 */
#include "features/Guide/GuideContext.h"

#include "host/modules/AppConfig.h"
#include "host/modules/Popup.h"
#include "libs/mvc/base/Factory.h"
#include "util/globals.h"
#include "util/hostModule.h"

namespace orvo {

using runtime::field;

// A null model becomes a nil Value, so each field reads as not set. updateUser is reduced to a
// plain bool, while the others stay Values, which keeps an absent field apart from an explicit
// false.
GuideLaunchParams GuideLaunchParams::from(const TableRef& model) {
    GuideLaunchParams p;
    Value m = model ? Value(model) : Value();
    Value updateUser = field(m, "updateUser");
    p.updateUser = updateUser.truthy();
    p.isSkipAvatarCreation = field(m, "isSkipAvatarCreation");
    p.isRaceAvailable = field(m, "isRaceAvailable");
    p.gender = field(m, "gender");
    p.loginType = field(m, "loginType");
    p.loginTypeBI = field(m, "loginTypeBI");
    p.currentMachine = field(m, "currentMachine");
    return p;
}

const StagePackage& GuideStage::package() const {
    static const StagePackage guide{"GuideContext", "Guide", false, true};
    return guide;
}

Value loadGuideStage(runtime::ScriptState& state, const std::string&) {
    return defineStage(state, std::make_shared<StageClass>([](const TableRef& params) -> runtime::ObjectRef {
                           return runtime::make<GuideStage>(params);
                       }));
}

void GuideContext::init(const TableRef& initParams) {
    log("GuideContext:init");
    TableRef params = initParams ? initParams : runtime::Table::make();
    listenerId = "GuideContext_listener";
    assetsPath = params->get("viewPath");
    feature = "guide";
    // The model is the launch parameters merged deeply into an empty record: the host's own record is never
    // changed through it.
    params->set("serverModel", params->get("biParams"));
    // Comes last, so that the base sees params with serverModel already in them.
    Context::init(params);
}

void GuideContext::initModel() {
    log("GuideContext:initModel");
    dPrintTable(Value(model));
}

void GuideContext::initView() {
    log("GuideContext:initView");
    Context::initView();
    auto config = hostModule<host::AppConfig>("GuideContext:initView");
    // The popup is only requested here; building the views goes on without waiting for its answer.
    if (config && config->getBoolean("tosReaccept")) {
        if (auto popup = hostModule<host::Popup>("GuideContext:initView"))
            popup->showBundledPopup("tosStartReAccept", "tosStartAcceptPopup/");
    }
    auto me = Value(self<Context>());
    // When editing the avatar there is no overlay, so guideView stays null.
    if (!launchParams().updateUser) {
        guideView = std::dynamic_pointer_cast<View>(factory->getView(GUIDE_VIEW_ID, me));
        view->addChild(GUIDE_VIEW_ID, guideView);
    }
    guideCode = std::dynamic_pointer_cast<View>(factory->getView(GUIDE_CODE_ID, me));
    view->addChild(GUIDE_CODE_ID, guideCode);
}

void GuideContext::destroy() {
    log("GuideContext:destroy");
    if (view) {
        // A copy: a view's destroy may change the children.
        auto children = view->childViews;
        for (const auto& [key, child] : children) {
            auto guideChild = std::dynamic_pointer_cast<GuidePackageView>(child);
            // The isDestroyed test keeps a view that has already ended itself from being destroyed
            // twice. Children of other types fail the cast and are left to the base.
            if (guideChild && !guideChild->isDestroyed) guideChild->destroy();
        }
    }
    Context::destroy();
}

}  // namespace orvo
