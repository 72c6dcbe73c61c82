#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/HostModule.h"
#include "host/Journal.h"
#include "runtime/ScriptState.h"

namespace host {

// The host engine as the system sees it: the named modules, the packages' script states and the log output.
class Host {
public:
    using Output = std::function<void(std::string_view entry)>;

    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Journal& journal() { return journal_; }
    const Journal& journal() const { return journal_; }

    void addModule(std::shared_ptr<HostModule> module);
    void removeModule(std::string_view name);
    std::shared_ptr<HostModule> module(std::string_view name) const;
    template <class T>
    std::shared_ptr<T> module(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(module(name));
    }

    // A new script state wired to this host: its prints reach the host's output, and bindModule finds the
    // host's modules. The host owns it until destroyState.
    runtime::ScriptState& createState(std::string name);
    void destroyState(runtime::ScriptState& state);

    // One frame of the host: advances the frame clock by dt seconds.
    virtual void frame(double dt);
    double time() const { return time_; }
    unsigned long frameCount() const { return frames_; }

    // Where printed log entries go: standard output unless set.
    void setOutput(Output out) { output_ = std::move(out); }
    void write(std::string_view entry) const;

private:
    Journal journal_;
    std::map<std::string, std::shared_ptr<HostModule>, std::less<>> modules_;
    std::list<std::unique_ptr<runtime::ScriptState>> states_;
    Output output_;
    double time_ = 0;
    unsigned long frames_ = 0;
};

}  // namespace host
