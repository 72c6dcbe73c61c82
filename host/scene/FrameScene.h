#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/modules/Scene.h"
#include "host/scene/FrameEntity.h"
#include "host/scene/SceneFile.h"

namespace host {

class SceneWorld;

// The desktop scene model's scene. It owns its live entities (the world's rule: by their counts); its top is a
// root entity that holds the entities placed on the scene. Every script call is journalled under "Scene", the
// scene first.
class FrameScene : public Scene {
protected:
    Journal* handleJournal() const override;
    bool doIsValid() override;
    runtime::Value doId() override;
    std::shared_ptr<Entity> doGet(const runtime::Value& entityId) override;
    runtime::TableRef doGetAll(const runtime::Value& prefix) override;
    std::shared_ptr<Entity> doCreateEntity(const runtime::Value& templateId, const runtime::Value& layer,
                                           const runtime::Value& instanceId, const runtime::Value& addToScene,
                                           const runtime::Value& stateId) override;
    void doRemoveEntity(const runtime::Value& entityOrId) override;
    void doAddEntity(const std::shared_ptr<Entity>& entity, const runtime::Value& layer) override;
    void doAddEventListener(const runtime::Value& buttonId, const runtime::Value& owner,
                            const runtime::FunctionRef& callback, const runtime::Value& listenerId) override;
    void doRemoveButtonClickEventListener(const runtime::Value& buttonId) override;
    void doAddRef() override;
    void doRelease() override;

    void doSetChildState(const runtime::Value& entityId, const runtime::Value& stateId) override;
    runtime::Value doGetChildState(const runtime::Value& entityId) override;
    void doSetChildVisible(const runtime::Value& entityId, const runtime::Value& shown) override;
    bool doSetImageUrl(const runtime::Value& holderId, const runtime::Value& url) override;

    bool doHasSound(const runtime::Value& soundId) override;
    void doPlaySound(const runtime::Value& soundId, const runtime::Value& isLooping) override;
    void doStopSound(const runtime::Value& soundId) override;
    void doPlayRandomSound(const runtime::Value& soundId, const runtime::Value& isLooping) override;
    void doPlaySoundSequence(const runtime::Value& soundId, const runtime::Value& isLooping) override;
    void doResetSoundSequence(const runtime::Value& soundId) override;
    void doPlayBGMusic(const runtime::Value& soundId, const runtime::Value& isLooping,
                       const runtime::Value& fadeIn) override;
    void doStopBGMusic(const runtime::Value& fadeOutCompletely, const runtime::Value& unloadOnComplete) override;
    void doPreloadSounds(const runtime::Value& flag) override;
    double doGetCharSpacingByEntity(const runtime::Value& entityId) override;
    runtime::TableRef doSize() override;

    runtime::TableRef doGetSceneDisplayScale() override;
    runtime::TableRef doGetTargetResolution() override;
    double doGetScaleMode() override;
    void doSetUseNormalizedCoords(const runtime::Value& on) override;
    bool doGetUseNormalizedCoords() override;
    std::shared_ptr<Entity> doCreateHighlightEntityForEntity(const std::shared_ptr<Entity>& entity,
                                                             const runtime::Value& r, const runtime::Value& g,
                                                             const runtime::Value& b, const runtime::Value& a) override;

public:
    // As the host's setting scene.displayScale says.
    bool offersSceneDisplayScale() override;

    // For the host and tests; not journalled.
    bool released() const { return released_; }
    bool loaded() const { return loaded_; }
    int refs() const { return refs_; }
    const std::string& sceneId() const { return id_; }
    const std::string& file() const { return file_; }
    bool isPlaying(const std::string& soundId) const { return looping_.count(soundId) > 0; }
    const std::optional<std::string>& backgroundMusic() const { return bgMusic_; }
    // Steps taken in a sound's sequence since the last reset.
    int sequencePosition(const std::string& soundId) const;
    const std::shared_ptr<FrameEntity>& root() const { return root_; }
    // The target resolution, the file's size when it gives none.
    Size target() const;
    DisplayScale displayScale() const;
    // The entities shown, lowest first, each before what lies below it.
    std::vector<std::shared_ptr<FrameEntity>> drawOrder() const;
    size_t liveEntities() const { return members_.size(); }

    // Kept by the world's parts (SceneRegistry, EntityTree, SceneLoader).
    std::weak_ptr<SceneWorld> world_;
    std::string id_;
    std::string file_;
    std::shared_ptr<FrameEntity> root_;
    std::shared_ptr<const std::map<std::string, EntityDef>> templates_;
    std::set<std::string> sounds_;
    // The live entities made for or moved to the scene, by serial: the world's hold on them.
    std::map<unsigned long long, std::shared_ptr<FrameEntity>> members_;
    int refs_ = 1;
    bool released_ = false;
    bool loaded_ = true;
    double w_ = 0, h_ = 0;
    std::optional<Size> target_;
    double scaleMode_ = 0;
    bool normalized_ = false;
    std::set<std::string> looping_;
    std::optional<std::string> bgMusic_;
    std::map<std::string, int> sequences_;

private:
    // False (after a log line) when the scene is released, or when its host is gone.
    bool live(std::string_view call);
    bool playable(std::string_view call, const runtime::Value& soundId, std::string& id);
    void complain(std::string_view call, const std::string& problem) const;
    std::shared_ptr<FrameEntity> named(std::string_view call, const runtime::Value& id);
};

}  // namespace host
