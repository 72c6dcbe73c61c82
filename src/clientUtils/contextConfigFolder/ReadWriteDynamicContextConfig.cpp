/*
 * Ties an object to one named node of the context-configuration store and forwards its writes,
 * listener queries and clearing to the store's dynamic calls. init sets contextName and the other
 * methods test it before they touch the store, so init has to run first. The object itself keeps
 * no store data.
 */
#include "clientUtils/contextConfigFolder/ReadWriteDynamicContextConfig.h"

#include "clientUtils/contextConfigFolder/ReadOnlyContextConfigBase.h"
#include "runtime/Table.h"

namespace orvo {

void ReadWriteDynamicContextConfig::init(const TableRef& params) {
    runtime::Object::init(params);
    contextName = ReadOnlyContextConfigBase::contextNameOf(
        params, "ReadWriteDynamicContextConfig - must provide a contextName param!");
}

void ReadWriteDynamicContextConfig::setProperty(const Value& key, const Value& value) const {
    // The name is tested before it is dereferenced below, since reading an empty optional is
    // undefined behaviour.
    if (!contextName || !key.isString()) return;
    if (auto s = ReadOnlyContextConfigBase::store()) s->setPropertyDynamic(*contextName, key.asString(), value);
}

Value ReadWriteDynamicContextConfig::getListenerCount(const Value& key) const {
    if (!contextName || !key.isString()) return {};
    auto s = ReadOnlyContextConfigBase::store();
    return s ? s->getListenerCountDynamic(*contextName, key.asString()) : Value();
}

Value ReadWriteDynamicContextConfig::getAllActiveListenedKeys() const {
    if (!contextName) return {};
    auto s = ReadOnlyContextConfigBase::store();
    return s ? s->getAllActiveListenedKeysDynamic(*contextName) : Value();
}

void ReadWriteDynamicContextConfig::clearData() const {
    if (!contextName) return;
    if (auto s = ReadOnlyContextConfigBase::store()) s->clearDataDynamic(*contextName);
}

}  // namespace orvo
