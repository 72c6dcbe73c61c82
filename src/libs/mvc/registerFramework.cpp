#include "libs/mvc/registerFramework.h"

#include "libs/mvc/base/Actor.h"
#include "libs/mvc/base/AnalyticsReporter.h"
#include "libs/mvc/base/Context.h"
#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/EventManager.h"
#include "libs/mvc/base/Factory.h"
#include "libs/mvc/control/Controller.h"
#include "libs/mvc/control/command/Command.h"
#include "libs/mvc/viewf/View.h"
#include "runtime/Function.h"
#include "util/globals.h"
#include "util/mystring.h"
#include "util/mytable.h"

namespace orvo {

void registerFramework(runtime::ModuleCatalog& catalog) {
    catalog.addClass<Actor>("libs/mvc/base/Actor");
    catalog.addClass<AnalyticsReporter>("libs/mvc/base/AnalyticsReporter");
    catalog.addClass<Context>("libs/mvc/base/Context");
    catalog.addClass<EventManager>("libs/mvc/base/EventManager");
    catalog.addClass<Factory>("libs/mvc/base/Factory");
    catalog.addClass<Controller>("libs/mvc/control/Controller");
    catalog.addClass<Command>("libs/mvc/control/command/Command");
    catalog.addClass<View>("libs/mvc/viewf/View");
    // Events are records: the module offers `new` for them.
    catalog.add("libs/mvc/base/Event", [](runtime::ScriptState&, const std::string&) -> Value {
        return runtime::Table::record({{"new", runtime::Function::closure([](runtime::Args args) -> Value {
                                            return Event::fromParams(runtime::argAt(args, 0).asTable());
                                        })}});
    });
    catalog.add("util/globalsBase", loadGlobalsBase);
    catalog.add("util/globals", loadGlobals);
    catalog.add("util/mytable", mytable::loadMytable);
    catalog.add("util/mystring", mystring::loadMystring);
}

}  // namespace orvo
