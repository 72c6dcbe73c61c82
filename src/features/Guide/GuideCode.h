#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "features/Guide/GuideContext.h"
#include "host/modules/Entity.h"
#include "host/modules/Scene.h"
#include "runtime/Function.h"

namespace orvo {

// The avatar half of the guide, on its own scene over the lobby: in guide mode the lady greets the player over
// the portal, then the player picks a gender and a skin tone, sees the avatar dressed and presses play, which
// sends the choices to the server and hands over to the how-to-play overlay; in avatar-edit mode the avatar
// steps come at once and saving asks for a relaunch. Steps change behind a fade to black, and back navigation
// fades to the step before. Every host registration is made under the listener id "GuideCode".
class GuideCode : public GuidePackageView, public Updateable {
public:
    static constexpr const char* kName = "GuideCode";
    using StepFn = void (GuideCode::*)();

    // The four steps, by their state names, and their show and hide functions.
    static constexpr std::array<const char*, 4> kStatesNames{"Lobby", "Gender", "Race", "Chosen"};
    struct DefaultData {
        std::array<int, 3> numOfPicks{0, 0, 0};  // gender picks, skin-tone picks, play-button showings
        std::map<std::string, int> skinTonesNum{{"male", 4}, {"female", 6}};
    };
    struct LoginData {
        Value gender;
        int race = 0;  // the chosen skin tone, from 1
    };

    std::string_view className() const override { return "GuideCode"; }
    void init(const TableRef& params) override;
    void destroy() override;
    // The one-frame step of the skip path.
    void update(double elapsedTime, std::optional<double>, std::optional<double>) override;

    const LoginData& loginData() const { return loginData_; }
    const std::shared_ptr<host::Scene>& scene() const { return scene_; }

    // Target resolution of the scene: the form factor's height at the screen's aspect.
    struct TargetResolution {
        std::string resolution;
        double width = 0;
        double height = 0;
        double wDiff = 0;
        double scale = 1;
    };
    TargetResolution getFixedTargetResolutionHorizontal() const;

private:
    // Scene and steps.
    Value loadScene(runtime::Args args);
    Value onSceneLoaded(runtime::Args args);
    void showLobby();
    Value onPortalShown(runtime::Args args);
    void hideLobby();
    Value handleLobbyClick(runtime::Args args);
    StepFn getFirstStateFunc();
    void showGender();
    void hideGender();
    Value femaleSelected(runtime::Args args);
    Value maleSelected(runtime::Args args);
    void genderSelected(const std::string& gender);
    void showRace();
    void hideRace();
    Value onRaceAvatarsDisplayed(runtime::Args args);
    Value raceSelected(runtime::Args args);
    Value onSelectedAnimationEnded(runtime::Args args);
    void showChosen();
    void hideChosen();
    void showDressAvatar();
    Value switchToDressed(runtime::Args args);
    Value onDressingDone(runtime::Args args);
    void showFinalState();
    void onReadyToPlay();

    // Entities and transitions.
    std::shared_ptr<host::Entity> showEntity(const std::string& templateName, const Value& state = {});
    void hideEntity(std::shared_ptr<host::Entity>& entity);
    void showLady(const Value& state);
    void centerAsset(const std::shared_ptr<host::Entity>& entity);
    void setBgVisibility(const Value& state);
    void setBackBtnVisibility(bool visible);
    void showTransition(StepFn show, StepFn hide);
    Value onTransitionHide(runtime::Args args);
    Value onTransitionShow(runtime::Args args);
    Value afterTransition(runtime::Args args);

    // Back navigation.
    void prepareState(const std::string& stateName);
    StepFn getPreviousStatesFunctionRecursive(size_t position) const;
    Value handleBackClick(runtime::Args args);

    // The end of the avatar half.
    Value onPlay(runtime::Args args);
    Value onAlertDismissed(runtime::Args args);
    void sendUpdateUser();
    Value gotUpdateUserResponse(runtime::Args args);
    void endGuide();
    void onPortalFailed();
    void destroyPackage();

    // Host helpers.
    void listen(const std::string& eventId, const runtime::FunctionRef& handler, const std::string& listenerId = kName);
    void unlisten(const std::string& eventId, const std::string& listenerId = kName);
    void dispatch(const std::string& eventId, const Value& payload = {}, const Value& target = {});
    void playSound(const std::string& id, bool looped = false);
    void stopSound(const std::string& id);
    void reportBi(const std::string& action, const TableRef& params, bool withLoginType = true);
    void logActivity(const std::string& name);
    std::string clickInd(int counter) const;
    std::string tpl(const std::string& name) const;  // the template name with the form-factor suffix

    GuideLaunchParams launch_;
    bool hasGenderOnInit_ = false;
    LoginData loginData_;
    DefaultData defaultData_;
    int maxItem_ = 0;
    std::string formFactor_;
    TargetResolution target_;

    bool isSceneLoaded_ = false;
    bool showLobbyAfterSceneLoaded_ = false;
    bool portalShown_ = false;
    bool lobbyShown_ = false;
    bool skipPending_ = false;
    bool ended_ = false;
    Value portalLoadingFailed_;

    std::shared_ptr<host::Scene> scene_;
    std::shared_ptr<host::Entity> bgEnt_, placeHolder_, backBtnTemplate_, blocker_;
    std::shared_ptr<host::Entity> ladyTemplate_, genderTemplate_, female_, male_, raceTemplate_, chosenTemplate_,
        hideTemplate_, playTemplate_, fadeToBlack_;
    std::map<int, std::shared_ptr<host::Entity>> items_;

    StepFn backTarget_ = nullptr;
    StepFn undo_ = nullptr;
    StepFn transitionShow_ = nullptr;
    StepFn transitionHide_ = nullptr;
};

}  // namespace orvo
