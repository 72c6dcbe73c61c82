/*
 * Shows popups one at a time, each with its own scene and script state. A request becomes a queued
 * Open; pump opens the next one while none is current, and finish releases it and pumps again. The
 * popup's script builds itself in moduleInit and talks back through globals that must pass the
 * handle it was given. The queue, the current popup and the sale timer live in Shared, which
 * callbacks hold weakly and use only while it still exists.
 */
#include "host/desktop/DesktopPopup.h"

#include "host/core/DeepCopy.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopSalesModules.h"
#include "host/desktop/DesktopScriptController.h"
#include "host/modules/AppConfig.h"
#include "host/modules/Events.h"
#include "host/modules/GameScene.h"
#include "runtime/Function.h"

namespace host {

using runtime::Table;
using runtime::TableRef;
using runtime::Value;

namespace {

// Popup names the engine's callers use for a script of another name.
const std::map<std::string, std::string, std::less<>>& aliases() {
    // An alias changes only the script that is looked up; the popup keeps the requested name in
    // log lines and in its state's name.
    static const std::map<std::string, std::string, std::less<>> table{{"tosStartReAccept", "TosReAcceptPopup"}};
    return table;
}

// An empty path stays empty, since adding a slash would turn it into the file system's root; "a"
// becomes "a/" and "a/" is unchanged.
std::string folder(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}

}  // namespace

// One request from queue to release. The usual path is Waiting, Opening, Shown, Closing, Done; a
// popup that cannot be opened goes to Done early, and one that closes itself in moduleInit goes
// from Opening to Closing. Done is final.
struct DesktopPopup::Open {
    enum class Status { Waiting, Opening, Shown, Closing, Done };
    unsigned long id = 0;
    std::string name;
    PopupEntry entry;
    TableRef record;
    Status status = Status::Waiting;
    // Stays true after the status moves on, so that finish knows whether there is a scene to take
    // off the manager and a close to announce.
    bool wasShown = false;
    runtime::StateId state = 0;  // the popup's own state
    std::shared_ptr<Scene> scene;
    std::optional<double> saleSeconds;  // the count-down of a limited-time sale, from the opener's record
};

struct DesktopPopup::Shared {
    DesktopPopup* owner = nullptr;  // cleared when the module goes, so no global or task reaches it after
    std::deque<std::shared_ptr<Open>> waiting;
    std::shared_ptr<Open> current;
    // Set while pump's loop runs. A popup that fails inside open reaches finish and so pump again;
    // that inner call returns and the outer loop takes the next popup.
    bool pumping = false;
    // A popup that was really shown has closed since the last LAST_POPUP_CLOSED; failed openings
    // do not set it.
    bool closedOne = false;
    unsigned long nextId = 1;
    std::unique_ptr<SpecialDealTimer> sale;
};

DesktopPopup::DesktopPopup(Host& host, Journal& journal, std::shared_ptr<const AppPackage> app)
    : Popup(journal), host_(host), app_(std::move(app)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    // Weak, because Shared owns the timer whose callback captures this: a strong pointer would be
    // a cycle that keeps both alive.
    std::weak_ptr<Shared> weak = shared_;
    shared_->sale = std::make_unique<SpecialDealTimer>([weak](const std::string& eventId, const TableRef& payload) {
        auto shared = weak.lock();
        if (shared && shared->owner) shared->owner->dispatch(eventId, payload);
    });
    registrations_.push_back(host_.onStateEnd([weak](runtime::ScriptState& state) {
        auto shared = weak.lock();
        // An ordinary close does not match here, because finish clears current before it destroys
        // the state.
        if (!shared || !shared->current || shared->current->state != state.id()) return;
        // Ended from outside (the host going down): nothing of the popup runs any more.
        shared->current->status = Open::Status::Done;
        shared->current = nullptr;
    }));
    Host* host_p = &host_;
    registrations_.push_back(host_.addFrameTask(Host::FramePhase::Updates, [weak, host_p](double dt) {
        auto shared = weak.lock();
        if (!shared || !shared->owner || !shared->current) return;
        // A copy of the pointer keeps the popup alive if an event sent during this frame clears
        // current.
        auto popup = shared->current;
        if (popup->status != Open::Status::Shown) return;
        shared->sale->advance(dt);
        auto* state = host_p->stateOf(popup->state);
        // Advancing the sale can send an event whose handler closes the popup, so the status is
        // tested again and the state is looked up only after it.
        if (popup->status != Open::Status::Shown || !state) return;
        if (auto controller = host_p->module<DesktopScriptController>())
            controller->invoke(*state, "update", {Value(dt)});
    }));
}

DesktopPopup::~DesktopPopup() { shared_->owner = nullptr; }

// Registered entries win over the app's compiled scripts. Otherwise "tosStartReAccept" with scene
// folder "s" and assets folder "a" gives the script TosReAcceptPopup, the scene
// "s/TosReAcceptPopup.json" and the assets "a/TosReAcceptPopup/", provided the package has that
// script compiled.
std::optional<PopupEntry> DesktopPopup::lookUp(const std::string& name) const {
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;
    auto alias = aliases().find(name);
    std::string script = alias != aliases().end() ? alias->second : name;
    if (!app_ || script.empty() || !app_->hasCompiled(app_->popupFolder + "/" + script)) return std::nullopt;
    return PopupEntry{script, folder(sceneFolder_) + script + ".json", folder(folder(assetsFolder_) + script)};
}

std::optional<PopupEntry> DesktopPopup::entryFor(const std::string& name) const { return lookUp(name); }

void DesktopPopup::doShowPopup(const std::string& name, const Value& params, const Value& /*flag*/) {
    shown_.push_back({"showPopup", name, deepCopy(params)});
    // A second copy, because open writes its own fields into the record; neither the caller's
    // table nor the entry just kept in shown_ may change with it.
    enqueue(name, {}, params.isTable() ? deepCopy(params).asTable() : Table::make());
}

void DesktopPopup::doShowBundledPopup(const std::string& name, const std::string& assets) {
    shown_.push_back({"showBundledPopup", name, Value(assets)});
    // The bundle's folder replaces the one lookUp gives: "shop" under the assets folder "a"
    // becomes "a/shop/".
    enqueue(name, folder(folder(assetsFolder_) + assets), Table::make());
}

// With nothing open, pump opens the popup before this returns, so its moduleInit runs inside the
// caller's show request. Otherwise it waits behind earlier requests. An unknown name is dropped
// here, although the request is already in shown_.
void DesktopPopup::enqueue(const std::string& name, const std::string& assets, TableRef record) {
    auto entry = lookUp(name);
    if (!entry) {
        host_.write("Popup: no popup named " + name + "; nothing is shown");
        return;
    }
    if (!assets.empty()) entry->assets = assets;
    auto popup = std::make_shared<Open>();
    popup->id = shared_->nextId++;
    popup->name = name;
    popup->entry = *entry;
    popup->record = std::move(record);
    shared_->waiting.push_back(popup);
    pump();
}

bool DesktopPopup::doIsPopupShown() {
    auto& current = shared_->current;
    // A popup still in moduleInit does not count as shown, while one that is closing does until
    // finish has run.
    return current && (current->status == Open::Status::Shown || current->status == Open::Status::Closing);
}

void DesktopPopup::doShowPopupsOnLevelUp(const Value& levelProgress) {
    shown_.push_back({"showPopupsOnLevelUp", {}, deepCopy(levelProgress)});
    // The level-up popup, with the record's fields under the names its by-name opener gives them.
    auto fields = Table::make();
    for (const char* key : {"level", "bonusCoins", "nextLevelMaxBet", "balance", "balanceVersion", "chequeId"})
        fields->set(key, deepCopy(runtime::field(levelProgress, key)));
    enqueue("NewLevelUpPopup", {}, fields);
}

void DesktopPopup::doShareItem(const Value& text, const Value& link, const Value& owner,
                               const runtime::FunctionRef& handler, const Value& sourceName) {
    auto* desktop = dynamic_cast<DesktopHost*>(&host_);
    auto answer = desktop ? desktop->answers().take("share") : std::nullopt;
    // A table answer is handed on as it is, in a copy. Any other answer only decides isCancelled,
    // so true means cancelled, and no answer at all means shared.
    TableRef result = answer && answer->isTable()
                          ? deepCopy(*answer).asTable()
                          : Table::record({{"isCancelled", Value(answer ? answer->truthy() : false)}});
    host_.write("Popup: share sheet for " + runtime::toText(link) + " from " + runtime::toText(sourceName) + ": " +
                runtime::toText(text) + (result->get("isCancelled").truthy() ? " (cancelled)" : " (shared)"));
    if (!handler) return;
    // Kept for the caller's state: a popup closed before the sheet's answer is never called.
    auto callback = Callback::current(owner, handler);
    Host& host = host_;
    host_.post(runtime::ScriptState::current(),
               [&host, callback, result] { host.callBack(callback, {Value(result)}); });
}

void DesktopPopup::pump() {
    if (shared_->pumping) return;
    shared_->pumping = true;
    // A popup that fails to open leaves current empty, so the loop goes on to the next; a
    // successful one fills current and ends it.
    while (!shared_->current && !shared_->waiting.empty()) {
        auto next = shared_->waiting.front();
        shared_->waiting.pop_front();
        open(next);
    }
    shared_->pumping = false;
    // Runs after pumping is cleared, so a handler of the event can show a new popup at once.
    // closedOne is reset before the dispatch to keep the event from being sent twice for the same
    // closes.
    if (!shared_->current && shared_->waiting.empty() && shared_->closedOne) {
        shared_->closedOne = false;
        dispatch("LAST_POPUP_CLOSED", Table::make());
    }
}

// Builds the popup in steps that may each fail: scene, state, script, moduleInit. Until current is
// set a failure needs no clean-up; after that it has to go through finish.
void DesktopPopup::open(const std::shared_ptr<Open>& popup) {
    auto scenes = host_.module<GameScene>();
    std::shared_ptr<Scene> scene;
    host_.call(nullptr,
               [&] { scene = scenes ? scenes->createFromFile(Value(popup->entry.scene), Value("")) : nullptr; });
    if (!scene) {
        host_.write("[ERROR] Popup: the scene " + popup->entry.scene + " of " + popup->name +
                    " cannot be loaded; the popup is not opened");
        popup->status = Open::Status::Done;
        return;
    }
    popup->scene = scene;
    popup->status = Open::Status::Opening;
    // Set before any script runs, because hostGlobal accepts only the current popup's handle and
    // moduleInit may already call closePopup.
    shared_->current = popup;
    auto& state = host_.createState("popup:" + popup->name);
    popup->state = state.id();

    auto size = scene->size();
    auto target = scene->getTargetResolution();
    double w = size ? runtime::toNumber(size->get("w")).value_or(0) : 0;
    double h = size ? runtime::toNumber(size->get("h")).value_or(0) : 0;
    // The target resolution fills in each axis separately: a size of 0 by 600 with a target of 800
    // by 480 gives 800 by 600.
    if (w <= 0 && target) w = runtime::toNumber(target->get("x")).value_or(0);
    if (h <= 0 && target) h = runtime::toNumber(target->get("y")).value_or(0);
    const auto& record = popup->record;
    // The script passes this handle back to closePopup, doBuy and showSale, where its id is
    // compared with the current popup's.
    record->set("this", Value(std::make_shared<PopupHandle>(popup->id)));
    record->set("sceneName", scene->id());
    record->set("assetsPath", popup->entry.assets);
    record->set("uId", Value(popup->id));
    record->set("popupX", 0);
    record->set("popupY", 0);
    record->set("popupWidth", w);
    record->set("popupHeight", h);
    // Having a value at all marks the popup as a sale, even when secondsLeft is no number and the
    // count-down is 0.
    if (record->get("contentType") == Value("ltSale"))
        popup->saleSeconds = runtime::toNumber(record->get("secondsLeft")).value_or(0);

    std::string script = popup->entry.script;
    bool loaded = host_.call(&state, [&] {
        if (app_) app_->setUpDesktopState(state);
        state.require("globals");
        // After "globals", so that these functions replace any of the same name set there, and
        // before the popup's script, which may use them while it loads.
        installGlobals(state);
        state.require((app_ ? app_->popupFolder : std::string("popups")) + "/" + script);
    });
    Value init = state.global("moduleInit");
    if (!loaded || !init.isFunction()) {
        host_.write("[ERROR] Popup: the script " + script + " of " + popup->name + " cannot be loaded");
        finish(popup);
        return;
    }
    Value answer;
    bool built = host_.call(&state, [&] { answer = (*init.asFunction())({Value(record)}); });
    // A popup that closed itself in moduleInit has been released already.
    if (popup->status != Open::Status::Opening) return;
    // Answering "fail" is the script's own way to decline, so it closes without the error line
    // that a raised error gets.
    if (!built || answer == Value("fail")) {
        if (!built) host_.write("[ERROR] Popup: " + popup->name + " raised in moduleInit; it is not shown");
        finish(popup);
        return;
    }
    // Set before the events go out, so that their handlers already find the popup shown.
    popup->status = Open::Status::Shown;
    popup->wasShown = true;
    host_.call(nullptr, [&] { scenes->addToManager(scene, Value("kPopupLayer")); });
    dispatch("POPUP_LOADED", Table::record({{"popupId", Value(popup->id)}}));
    dispatch("POPUP_DISPLAYED", Table::record({{"sceneId", scene->id()}}));
    // A handler of either event may have closed the popup, and a sale started then would outlive
    // it.
    if (popup->saleSeconds && popup->status == Open::Status::Shown) shared_->sale->start(*popup->saleSeconds);
}

void DesktopPopup::close(const std::shared_ptr<Open>& popup) {
    // Repeated closes do nothing: a second closePopup finds the status at Closing.
    if (popup->status != Open::Status::Opening && popup->status != Open::Status::Shown) return;
    popup->status = Open::Status::Closing;
    auto* state = host_.stateOf(popup->state);
    if (!state) {
        finish(popup);
        return;
    }
    std::weak_ptr<Shared> weak = shared_;
    // closePopup is usually called by the popup's own script, so the release waits until the calls
    // in that state have returned; destroying it here would pull it from under running code.
    host_.afterCalls(*state, [weak, popup] {
        auto shared = weak.lock();
        if (shared && shared->owner) shared->owner->finish(popup);
    });
}

// Releases a popup that is closing, failed or could not start: moduleRelease, scene, state, then the events.
void DesktopPopup::finish(const std::shared_ptr<Open>& popup) {
    if (popup->status == Open::Status::Done) return;
    // Set before moduleRelease runs, so a closePopup made there is ignored and nothing is released
    // twice.
    popup->status = Open::Status::Done;
    if (popup->saleSeconds) shared_->sale->stop();
    if (auto* state = host_.stateOf(popup->state)) {
        Value release = state->global("moduleRelease");
        if (release.isFunction()) host_.call(state, [&] { (*release.asFunction())({}); });
    }
    // Cleared before the state is destroyed, which keeps the state-end callback from matching, and
    // before the events, whose handlers may open the next popup.
    if (shared_->current == popup) shared_->current = nullptr;
    auto scenes = host_.module<GameScene>();
    host_.call(nullptr, [&] {
        if (popup->wasShown && scenes) scenes->removeFromManager(popup->scene);
        popup->scene->release();
    });
    popup->scene = nullptr;
    // Looked up again, since script code and scene calls have run since the first look-up.
    if (auto* state = host_.stateOf(popup->state)) host_.destroyState(*state);
    popup->state = 0;
    popup->record = nullptr;
    // A popup that failed before it was shown sends no event, so listeners do not see a close
    // without a display.
    if (popup->wasShown) {
        shared_->closedOne = true;
        dispatch("POPUP_CLOSED", Table::record({{"popupId", Value(popup->id)}}));
    }
    pump();
}

void DesktopPopup::installGlobals(runtime::ScriptState& state) {
    std::weak_ptr<Shared> weak = shared_;
    using Global = Value (Popup::*)(runtime::Args);
    for (auto [name, call] : {std::pair<const char*, Global>{"closePopup", &Popup::closePopup},
                              {"doBuy", &Popup::doBuy},
                              {"showSale", &Popup::showSale}}) {
        state.setGlobal(name, Value(runtime::Function::closure(
                                  [weak, call](runtime::Args args) -> Value {
                                      // A script that outlives the module gets nil from these
                                      // functions.
                                      auto shared = weak.lock();
                                      return shared && shared->owner ? (shared->owner->*call)(args) : Value();
                                  },
                                  name)));
    }
}

Value DesktopPopup::hostGlobal(const std::string& call, runtime::Args args) {
    const Value& handle = runtime::argAt(args, 0);
    auto popup = handle.as<PopupHandle>();
    auto& current = shared_->current;
    // Ids only count up, so a handle kept from a closed popup never matches a later one; it gets
    // the warning and changes nothing.
    if (!popup || !current || current->id != popup->id()) {
        host_.write("[WARN] Popup." + call + ": " + runtime::toText(handle) + " is no open popup");
        return {};
    }
    if (call == "closePopup") {
        close(current);
    } else if (call == "doBuy") {
        host_.write("Popup: " + current->name + " buys offer " + runtime::toText(runtime::argAt(args, 1)) +
                    " of its content; the desktop starts no purchase");
    } else {
        const Value& flow = runtime::argAt(args, 1);
        host_.write("Popup: " + current->name + " shows " +
                    (flow.isNil() ? std::string("its sale") : "the store of flow " + runtime::toText(flow)) +
                    "; the desktop shows no sale");
    }
    return {};
}

// True means that a shown popup took the key, even if its script has no handler. During a guide
// the key becomes a "backBtn" event and the answer is false, as it is while a popup is opening or
// closing.
bool DesktopPopup::backPressed() {
    auto config = host_.module<AppConfig>();
    if (config && config->getBoolean("isGuideActive")) {
        dispatch("backBtn", Table::make());
        return false;
    }
    auto popup = shared_->current;
    if (!popup || popup->status != Open::Status::Shown) return false;
    // Without onBackPressed the key is ignored: closing here would skip the script's close path.
    auto* state = host_.stateOf(popup->state);
    Value handler = state ? state->global("onBackPressed") : Value();
    if (handler.isFunction()) host_.call(state, [&] { (*handler.asFunction())({}); });
    return true;
}

runtime::ScriptState* DesktopPopup::shownState() const {
    auto& current = shared_->current;
    // Wider than doIsPopupShown: a popup still opening gives its state too.
    return current && current->status != Open::Status::Done ? host_.stateOf(current->state) : nullptr;
}

std::shared_ptr<Scene> DesktopPopup::shownScene() const {
    auto& current = shared_->current;
    // Null while moduleInit runs, then the scene until finish clears current, closing included.
    return current && current->wasShown ? current->scene : nullptr;
}

size_t DesktopPopup::waiting() const { return shared_->waiting.size(); }

void DesktopPopup::dispatch(const std::string& eventId, const TableRef& payload) {
    auto events = host_.module<Events>();
    // Called with no popup state, since the event belongs to the host; without an Events module it
    // is dropped.
    if (events) host_.call(nullptr, [&] { events->dispatch(eventId, Value(payload)); });
}

}  // namespace host
