#pragma once

#include <memory>
#include <string>

#include "features/orvo/orvo/Stage.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/Table.h"

namespace orvo {

// The guide package's launch parameters: the `params` of its init parameters, which become the context's model.
// Every field is optional; an absent one reads as not set.
struct GuideLaunchParams {
    bool updateUser = false;     // avatar-edit mode for an existing player
    Value isSkipAvatarCreation;  // tested for exactly true
    Value isRaceAvailable;       // the skin-tone step is offered
    Value gender;                // "female" or "male" when already known
    Value loginType;             // "Anon", "Facebook" or "Firebase"
    Value loginTypeBI;           // the sign-in kind as the analytics report it
    Value currentMachine;        // the machine the overlay leads to

    static GuideLaunchParams from(const TableRef& model);
};

// A view of the guide that releases what it holds itself; the context destroys those that have not done so yet.
class GuidePackageView : public View {
public:
    std::string_view className() const override { return "GuidePackageView"; }
    virtual void destroy() = 0;
    bool isDestroyed = false;
};

// The guide package's entry class (module "Stage"): the lobby's entry with the guide's context, and the asset
// key exactly as the host gave it.
class GuideStage : public Stage {
protected:
    const StagePackage& package() const override;
};

runtime::Value loadGuideStage(runtime::ScriptState& state, const std::string& name);

// The guide's context: its model is a copy of the launch parameters; it asks for the terms popup when the host
// wants the terms accepted again, then builds the how-to-play overlay (not when editing the avatar) and the
// avatar view. It maps no commands and has no services.
class GuideContext : public Context {
public:
    static constexpr const char* GUIDE_VIEW_ID = "guideView";
    static constexpr const char* GUIDE_CODE_ID = "guideCode";

    std::string_view className() const override { return "GuideContext"; }
    void init(const TableRef& params) override;
    void initModel() override;
    void initView() override;
    void destroy() override;

    GuideLaunchParams launchParams() const { return GuideLaunchParams::from(model); }

    Value assetsPath;
    std::shared_ptr<View> guideView;
    std::shared_ptr<View> guideCode;
};

}  // namespace orvo
