#pragma once

#include <memory>
#include <string>

#include "libs/mvc/base/Event.h"
#include "libs/mvc/base/componentbuilder.h"
#include "runtime/Object.h"

namespace orvo {

class Context;

// One per context: reads the four configuration files at construction and makes a new instance of a named
// view, command or service on every request, with the context injected into its params.
class Factory : public runtime::Object {
public:
    static constexpr const char* MISSING = "FACTORY_MISSING_EVENT";

    std::string_view className() const override { return "Factory"; }
    // params: context, modelFile, modelPath, viewFile, viewPath, controlFile, controlPath, serviceFile, servicePath.
    void init(const TableRef& params) override;

    TableRef getModel() const { return model; }
    runtime::ObjectRef getView(const Value& name, const Value& context, const Value& params = {},
                               const Value& addParams = {});
    runtime::ObjectRef getCommand(const Value& name, const Value& context, const Value& params = {},
                                  const Value& addParams = {});
    runtime::ObjectRef getService(const Value& name, const Value& context, const Value& params = {});
    runtime::ObjectRef getCommand(const Value& name, const std::shared_ptr<Context>& context, const Value& params = {},
                                  const Value& addParams = {});
    runtime::ObjectRef getComponent(ComponentMap& components, const Value& name, const Value& context,
                                    const Value& params, const Value& addParams);

    TableRef getViewParams(const Value& name) { return getComponentParams(views, name); }
    TableRef getCommandParams(const Value& name) { return getComponentParams(commands, name); }
    TableRef getServiceParams(const Value& name) { return getComponentParams(services, name); }
    TableRef getComponentParams(ComponentMap& components, const Value& name);

    void setService(const std::string& name, const Value& cls, const TableRef& params);
    void postEvent(const Value& eventId, const Value& payload);

    void addDynamicViews(const Value& file, const Value& path, bool overrideOld = false,
                         const Value& overrideParams = {});
    void addDynamicCommands(const Value& file, const Value& path, bool overrideOld = false,
                            const Value& overrideParams = {});
    void addDynamicServices(const Value& file, const Value& path, bool overrideOld = false,
                            const Value& overrideParams = {});
    void addDynamicComponents(ComponentMap* components, const Value& file, const Value& path, bool overrideOld,
                              const Value& overrideParams);
    void addDynamicViewsFromTable(const Value& record, bool overrideOld = false);
    void addDynamicCommandsFromTable(const Value& record, bool overrideOld = false);
    void addDynamicServicesFromTable(const Value& record, bool overrideOld = false);
    void addDynamicComponentsFromTable(ComponentMap* components, const Value& record, bool overrideOld);

    // The configured params records keep the context of the latest request; the context's destroy calls
    // this so that they no longer keep it alive.
    void releaseContext(const Value& context);

    std::weak_ptr<Context> context;
    TableRef model;
    ComponentMap views;
    ComponentMap commands;
    ComponentMap services;

private:
    // The lookup with its miss report; null on a miss.
    Component* lookup(ComponentMap& components, const std::string& name);
    void addBuilt(ComponentMap& components, const TableRef& record, bool overrideOld, const Value& overrideParams);
};

}  // namespace orvo
