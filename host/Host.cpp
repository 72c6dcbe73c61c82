#include "host/Host.h"

#include <cstdio>

namespace host {

Host::Host() = default;

Host::~Host() {
    // States go before the modules they were bound to.
    states_.clear();
}

void Host::addModule(std::shared_ptr<HostModule> module) {
    std::string name = module->moduleName();
    modules_[name] = std::move(module);
}

void Host::removeModule(std::string_view name) {
    if (auto it = modules_.find(name); it != modules_.end()) modules_.erase(it);
}

std::shared_ptr<HostModule> Host::module(std::string_view name) const {
    auto it = modules_.find(name);
    return it == modules_.end() ? nullptr : it->second;
}

runtime::ScriptState& Host::createState(std::string name) {
    auto state = std::make_unique<runtime::ScriptState>(std::move(name));
    state->setPrintSink([this](std::string_view entry) { write(entry); });
    state->setModuleBinder([this](std::string_view moduleName) -> runtime::ObjectRef {
        journal_.record("Host", "bindModule", {runtime::Value(moduleName)});
        return module(moduleName);
    });
    states_.push_back(std::move(state));
    return *states_.back();
}

void Host::destroyState(runtime::ScriptState& state) {
    states_.remove_if([&](const auto& s) { return s.get() == &state; });
}

void Host::frame(double dt) {
    if (dt > 0) time_ += dt;
    ++frames_;
}

void Host::write(std::string_view entry) const {
    if (output_) {
        output_(entry);
        return;
    }
    std::fwrite(entry.data(), 1, entry.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace host
