/*
 * Fills the module catalog with the framework's classes and the utility modules, pairing a path
 * string with what stands behind it. Where the module is just a class, `addClass` names the C++
 * type; otherwise `add` takes a loader that receives the script state and a string and returns the
 * module's value. The path strings are the contract with whoever asks for a module, so renaming a
 * C++ type or moving a header must leave them as they are.
 */
#include "libs/mvc/registerFramework.h"

#include "libs/mvc/BootStrap.h"
#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/AnalyticsReporter.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/base/Proxy.h"
#include "libs/mvc/base/Queue.h"
#include "libs/mvc/base/ResourceStack.h"
#include "libs/mvc/base/Stack.h"
#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/Command.h"
#include "libs/mvc/control/command/CompleteConditionCmd.h"
#include "libs/mvc/control/command/ConditionsChecker.h"
#include "libs/mvc/control/command/ImmSequenceCmd.h"
#include "libs/mvc/control/command/MapCmd.h"
#include "libs/mvc/control/command/MockWaitCmd.h"
#include "libs/mvc/control/command/SequenceCmd.h"
#include "libs/mvc/control/command/SwitchCmd.h"
#include "libs/mvc/control/command/UnmapCmd.h"
#include "libs/mvc/control/command/WaitCmd.h"
#include "libs/mvc/engine/viewf/AnimSystemView.h"
#include "libs/mvc/smartAsset/SmartAssetLauncher.h"
#include "libs/mvc/smartAsset/SmartBigBonusGame.h"
#include "libs/mvc/smartAsset/SmartGame.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/Bind.h"
#include "util/globals.h"
#include "util/mystring.h"
#include "util/mytable.h"
#include "util/requirePath.h"

namespace orvo {

// Loaders are handed over by address and none is called here. What a loader does to a state, such
// as the global set by `loadSmartAssetLauncher`, therefore belongs to the moment it runs with that
// state.
void registerFramework(runtime::ModuleCatalog& catalog) {
    catalog.addClass<Actor>("libs/mvc/base/Actor");
    catalog.addClass<AnalyticsReporter>("libs/mvc/base/AnalyticsReporter");
    catalog.addClass<Context>("libs/mvc/base/Context");
    catalog.addClass<EventManager>("libs/mvc/base/EventManager");
    catalog.addClass<Factory>("libs/mvc/base/Factory");
    catalog.addClass<Proxy>("libs/mvc/base/Proxy");
    catalog.addClass<Queue>("libs/mvc/base/Queue");
    catalog.addClass<ResourceStack>("libs/mvc/base/ResourceStack");
    catalog.addClass<Stack>("libs/mvc/base/Stack");
    // Goes through a loader, unlike the plain `View` class below, which has a path of its own
    // outside `engine`.
    catalog.add("libs/mvc/engine/viewf/AnimSystemView", loadAnimSystemView);
    catalog.addClass<Controller>("libs/mvc/control/Controller");
    catalog.addClass<Command>("libs/mvc/control/command/Command");
    catalog.addClass<SequenceCmd>("libs/mvc/control/command/SequenceCmd");
    catalog.addClass<ImmSequenceCmd>("libs/mvc/control/command/ImmSequenceCmd");
    catalog.addClass<SwitchCmd>("libs/mvc/control/command/SwitchCmd");
    catalog.addClass<CompleteConditionCmd>("libs/mvc/control/command/CompleteConditionCmd");
    catalog.addClass<WaitCmd>("libs/mvc/control/command/WaitCmd");
    catalog.addClass<MockWaitCmd>("libs/mvc/control/command/MockWaitCmd");
    catalog.addClass<MapCmd>("libs/mvc/control/command/MapCmd");
    catalog.addClass<UnmapCmd>("libs/mvc/control/command/UnmapCmd");
    catalog.addClass<ConditionsChecker>("libs/mvc/control/command/ConditionsChecker");
    catalog.addClass<View>("libs/mvc/viewf/View");
    // Events are records: the module offers `new` for them.
    catalog.add("libs/mvc/base/Event", [](runtime::ScriptState&, const std::string&) -> Value {
        // The state and the name are ignored; each run builds a fresh table whose single field
        // `new` leads to `Event::fromParams`.
        return runtime::Table::record({{"new", runtime::bind("new", &Event::fromParams)}});
    });
    catalog.add("util/globalsBase", loadGlobalsBase);
    catalog.add("util/globals", loadGlobals);
    catalog.add("util/mytable", mytable::loadMytable);
    catalog.add("util/mystring", mystring::loadMystring);
    // The key ends in lower-case `requirepath`, while the C++ namespace and header say
    // `requirePath`; the string here is the one registered.
    catalog.add("util/requirepath", requirePath::loadRequirePath);
    catalog.add("libs/mvc/BootStrap", loadBootStrap);
    // These three need loaders because loading does more than give a class: the launcher defines
    // globals, and the two shells bind host modules first.
    catalog.add("libs/mvc/smartAsset/SmartAssetLauncher", loadSmartAssetLauncher);
    catalog.add("libs/mvc/smartAsset/SmartGame", loadSmartGame);
    catalog.add("libs/mvc/smartAsset/SmartBigBonusGame", loadSmartBigBonusGame);
}

}  // namespace orvo
