#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/Journal.h"
#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Table.h"

namespace host {

// The handles a module gives out that call back into it (a timer's kill, a chain's addTweenToChain). Each handle
// holds a Link, which reaches the module while it lives; the module keeps its Handles as its last member, so when
// it goes every link is cut first and a handle that outlives it never reaches it. A handle that goes first
// unregisters itself.
template <class M>
class Handles {
public:
    class Link {
    public:
        Link() = default;
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
        ~Link() {
            if (set_) set_->links_.erase(this);
        }
        // The module, or null once it has gone.
        M* module() const { return set_ ? set_->module_ : nullptr; }

    private:
        friend class Handles;
        Handles* set_ = nullptr;
    };

    explicit Handles(M& module) : module_(&module) {}
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() {
        for (Link* link : links_) link->set_ = nullptr;
    }
    void link(Link& link) {
        link.set_ = this;
        links_.insert(&link);
    }

private:
    M* module_;
    std::unordered_set<Link*> links_;
};

// How arguments stand in the journal, for the modules and the handles that journal their calls.
class JournalValues {
protected:
    // How an argument stands in the journal; Journal::record snapshots tables and names objects by identity. A
    // type may say for itself, with `journalValue()`: an argument only the journal shows (a call's sender, say)
    // is such a type, made at no cost and read only while the journal is on.
    template <class T>
    static runtime::Value journalArg(const T& v) {
        if constexpr (requires { v.journalValue(); })
            return v.journalValue();
        else
            return runtime::Value(v);
    }
    template <class T>
    static runtime::Value journalArg(const std::optional<T>& v) {
        return v ? journalArg(*v) : runtime::Value();
    }
    static runtime::Value journalArg(const std::vector<std::string>& list) {
        auto t = runtime::Table::make();
        for (const auto& item : list) t->append(item);
        return runtime::Value(t);
    }
    // Script arguments taken as they came (runtime::Args) are journalled one by one.
    template <class... A>
    static runtime::Values journalArgs(const A&... args) {
        runtime::Values out;
        out.reserve(sizeof...(A));
        (journalInto(out, args), ...);
        return out;
    }
    template <class T>
    static void journalInto(runtime::Values& out, const T& v) {
        out.push_back(journalArg(v));
    }
    static void journalInto(runtime::Values& out, runtime::Args args) {
        out.insert(out.end(), args.begin(), args.end());
    }
    static runtime::Values trimmed(runtime::Values args) {
        while (!args.empty() && args.back().isNil()) args.pop_back();
        return args;
    }
};

// Base of the host's named modules: host data to the runtime, named as the system names them, and journalled.
// Each interface names itself once, as `kName`, which typed lookups (`Host::module<T>()`,
// `ScriptState::bind<T>()`) use.
class HostModule : public runtime::Object, protected JournalValues {
public:
    HostModule(std::string_view name, Journal& journal) : name_(name), journal_(&journal) {}

    std::string_view className() const override { return name_; }
    bool isHostData() const override { return true; }
    std::string_view moduleName() const { return name_; }

    // Optional members: calls that older or other hosts lack. An interface names them once
    // (`optionalMembers`); callers ask `offers(name)` before relying on one, as scripts test the member for nil.
    // Every other name is always offered.
    bool offers(std::string_view member) const {
        return std::find(withheld_.begin(), withheld_.end(), member) == withheld_.end();
    }
    // Takes an optional member away, to run as on a host without it; false for a name that is no optional member.
    bool withhold(std::string_view member) {
        if (std::find(optional_.begin(), optional_.end(), member) == optional_.end()) return false;
        if (offers(member)) withheld_.emplace_back(member);
        return true;
    }
    const std::vector<std::string_view>& optionalMemberNames() const { return optional_; }

protected:
    // The names must outlive the module: the interface's string constants.
    void optionalMembers(std::initializer_list<std::string_view> names) { optional_.insert(optional_.end(), names); }
    // An optional member's public call, named as the member: journalled (absent trailing arguments left out) and
    // run while offered; once withheld it does nothing and gives the neutral result, as there is no member.
    template <class C, class R, class... P, class... A>
    R journalledIfOffered(std::string_view call, R (C::*impl)(P...), A&&... args) {
        if (!offers(call)) return R();
        return journalledPresent(call, impl, std::forward<A>(args)...);
    }

    // An interface's public call: journals the call and its arguments as they stand, then runs the
    // implementation's protected virtual. One line per call, so no implementation or fake journals by hand:
    //     void showSimpleAlert(const std::string& t, ...) { journalled("showSimpleAlert", &Alerts::doShow, t, ...); }
    // The arguments are only converted while the journal is on, which keeps hot calls cheap.
    template <class C, class R, class... P, class... A>
    R journalled(std::string_view call, R (C::*impl)(P...), A&&... args) {
        if (journalling()) record(call, journalArgs(args...));
        return (static_cast<C*>(this)->*impl)(std::forward<A>(args)...);
    }
    template <class C, class R, class... P, class... A>
    R journalled(std::string_view call, R (C::*impl)(P...) const, A&&... args) const {
        if (journalling()) record(call, journalArgs(args...));
        return (static_cast<const C*>(this)->*impl)(std::forward<A>(args)...);
    }
    // The same for calls whose trailing parameters are optional: absent ones at the end are not journalled.
    template <class C, class R, class... P, class... A>
    R journalledPresent(std::string_view call, R (C::*impl)(P...), A&&... args) {
        if (journalling()) record(call, trimmed(journalArgs(args...)));
        return (static_cast<C*>(this)->*impl)(std::forward<A>(args)...);
    }
    template <class C, class R, class... P, class... A>
    R journalledPresent(std::string_view call, R (C::*impl)(P...) const, A&&... args) const {
        if (journalling()) record(call, trimmed(journalArgs(args...)));
        return (static_cast<const C*>(this)->*impl)(std::forward<A>(args)...);
    }

    // What an implementation notes beyond its calls (a host-side effect the tests look for).
    void record(std::string_view call, const runtime::Values& args = {}) const { journal_->record(name_, call, args); }
    // For hot calls: their arguments are only built while the journal is on.
    bool journalling() const { return journal_->enabled(); }

private:
    std::string_view name_;
    Journal* journal_;
    std::vector<std::string_view> optional_;
    std::vector<std::string> withheld_;
};

// Base of the handles scripts hold on host objects (Entity, Scene): each public call is journalled under the
// handle's module, the handle first, then runs the protected virtual, as a module's. The journal is the live
// host's: a handle that outlives its host, or one of none (a fake), journals nothing.
template <class H>
class JournalledHandle : public runtime::Object, protected JournalValues {
public:
    explicit JournalledHandle(std::string_view module) : module_(module) {}
    std::string_view className() const override { return module_; }
    bool isHostData() const override { return true; }

protected:
    virtual Journal* handleJournal() const { return nullptr; }

    template <class C, class R, class... P, class... A>
    R journalled(std::string_view call, R (C::*impl)(P...), A&&... args) {
        if (Journal* journal = handleJournal(); journal && journal->enabled())
            journal->record(module_, call, journalArgs(runtime::Value(self<H>()), args...));
        return (static_cast<C*>(this)->*impl)(std::forward<A>(args)...);
    }

private:
    std::string_view module_;
};

}  // namespace host
