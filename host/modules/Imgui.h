#pragma once

#include "host/HostModule.h"

namespace host {

// The layout calls of the developer window's immediate-mode interface, bound as the global "imgui".
class Imgui : public HostModule {
public:
    static constexpr std::string_view kName = "imgui";
    explicit Imgui(Journal& journal) : HostModule(kName, journal) {}

    // A small vertical gap.
    void Spacing() { journalled("Spacing", &Imgui::doSpacing); }
    // The next widget goes on the current line.
    void SameLine() { journalled("SameLine", &Imgui::doSameLine); }
    // A horizontal rule.
    void Separator() { journalled("Separator", &Imgui::doSeparator); }
    void NewLine() { journalled("NewLine", &Imgui::doNewLine); }

protected:
    virtual void doSpacing() = 0;
    virtual void doSameLine() = 0;
    virtual void doSeparator() = 0;
    virtual void doNewLine() = 0;
};

}  // namespace host
