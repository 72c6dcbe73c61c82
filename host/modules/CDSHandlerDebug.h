#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// Developer access to the sales-content service.
class CDSHandlerDebug : public HostModule {
public:
    static constexpr std::string_view kName = "CDSHandlerDebug";
    explicit CDSHandlerDebug(Journal& journal) : HostModule(kName, journal) {}

    // Fetches and shows one content item by its id.
    void callCDSGetContentItem(const std::string& itemId) {
        journalled("callCDSGetContentItem", &CDSHandlerDebug::doCallCDSGetContentItem, itemId);
    }

protected:
    virtual void doCallCDSGetContentItem(const std::string& itemId) = 0;
};

}  // namespace host
