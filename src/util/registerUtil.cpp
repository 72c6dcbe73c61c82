/*
 * Registers each utility module's loader under its module name, so a script state can load it by
 * that name.
 */
#include "util/registerUtil.h"

#include "util/globals.h"
#include "util/mystring.h"
#include "util/mytable.h"

namespace orvo {

void registerUtil(runtime::ScriptState& state) {
    state.preload("globalsBase", loadGlobalsBase);
    state.preload("globals", loadGlobals);
    state.preload("mytable", mytable::loadMytable);
    state.preload("mystring", mystring::loadMystring);
}

}  // namespace orvo
