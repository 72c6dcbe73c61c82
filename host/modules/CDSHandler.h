#pragma once

#include <string>

#include "host/HostModule.h"

namespace host {

// The host's sales facility: triggers that may open sales content, and its updates. Optional, and so is its
// member purchaseItemAtIndex (`offers` tells).
class CDSHandler : public HostModule {
public:
    static constexpr std::string_view kName = "CDSHandler";
    static constexpr std::string_view kPurchaseItemAtIndex = "purchaseItemAtIndex";
    explicit CDSHandler(Journal& journal) : HostModule(kName, journal) { optionalMembers({kPurchaseItemAtIndex}); }
    // Fires a sales trigger; `params` is a trigger record or nothing.
    void internalTrigger(const std::string& name, const runtime::Value& params) {
        journalledPresent("internalTrigger", &CDSHandler::doInternalTrigger, name, params);
    }
    // Tells the sales facility of a change (a coupon used, ...).
    void callCDSUpdate(const runtime::Value& record) {
        journalled("callCDSUpdate", &CDSHandler::doCallCDSUpdate, record);
    }
    // Tells the sales facility that a content item was shown: a record {`saleId`}.
    void callCDSView(const runtime::Value& record) { journalled("callCDSView", &CDSHandler::doCallCDSView, record); }
    // Buys the offer at `index` of a sales item that `trigger` brought; how the index counts is the host's.
    void purchaseItemAtIndex(const std::string& trigger, const runtime::Value& item, const runtime::Value& index) {
        journalledIfOffered(kPurchaseItemAtIndex, &CDSHandler::doPurchaseItemAtIndex, trigger, item, index);
    }

protected:
    virtual void doInternalTrigger(const std::string& name, const runtime::Value& params) = 0;
    virtual void doCallCDSUpdate(const runtime::Value& record) = 0;
    virtual void doCallCDSView(const runtime::Value& record) = 0;
    virtual void doPurchaseItemAtIndex(const std::string& trigger, const runtime::Value& item,
                                       const runtime::Value& index) = 0;
};

}  // namespace host
