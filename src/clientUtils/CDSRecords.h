#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Table.h"
#include "runtime/Value.h"

// The two records the app exchanges with the host's sales facility (CDSHandler): a sales content item as the sales
// service describes it, and the parameters of a sales trigger.
namespace orvo {

// One offer of a sales item, a view on the item's own record (fields beyond these are kept as they are).
class CDSPurchaseOffer {
public:
    explicit CDSPurchaseOffer(runtime::TableRef record) : record_(std::move(record)) {}

    runtime::Value id() const { return record_->get("id"); }
    // The coins the offer gives.
    runtime::Value itemAmount() const { return record_->get("itemAmount"); }
    runtime::Value priceInDollars() const { return record_->get("priceInDollars"); }
    runtime::Value baseItemAmount() const { return record_->get("baseItemAmount"); }
    runtime::Value giftRatio() const { return record_->get("giftRatio"); }
    const runtime::TableRef& record() const { return record_; }

private:
    runtime::TableRef record_;
};

// A sales content item: a view on the record the server sent, or that a popup's init parameters carry, so that
// writing through it (the flow id) changes the caller's record, as the host expects.
class CDSItem {
public:
    explicit CDSItem(runtime::TableRef record) : record_(std::move(record)) {}
    // The item of a value that is a record, else nothing.
    static std::optional<CDSItem> of(const runtime::Value& value) {
        if (!value.isTable()) return std::nullopt;
        return CDSItem(value.asTable());
    }

    runtime::Value id() const { return record_->get("id"); }
    // The server rule that chose the item.
    runtime::Value ruleId() const { return record_->get("ruleId"); }
    // The sales flow; where the client makes one, the server time in whole seconds.
    runtime::Value flowId() const { return record_->get("flowId"); }
    void setFlowId(double seconds) { record_->set("flowId", seconds); }
    runtime::Value mainResourceName() const { return record_->get("mainResourceName"); }
    // The URL of the item's main asset.
    runtime::Value mainResource() const { return record_->get("mainResource"); }
    // Free properties per item; null when the item has none.
    runtime::TableRef customProperties() const {
        runtime::Value v = record_->get("customProperties");
        return v.isTable() ? v.asTable() : nullptr;
    }
    // The offers in display order, from the first up to the first gap; an entry that is no record ends them too.
    std::vector<CDSPurchaseOffer> purchaseOffers() const {
        std::vector<CDSPurchaseOffer> out;
        runtime::Value list = record_->get("purchaseOffers");
        if (!list.isTable()) return out;
        for (size_t i = 1;; ++i) {
            runtime::Value offer = list.asTable()->get(static_cast<double>(i));
            if (!offer.isTable()) break;
            out.emplace_back(offer.asTable());
        }
        return out;
    }
    const runtime::TableRef& record() const { return record_; }

private:
    runtime::TableRef record_;
};

// The optional second argument of CDSHandler.internalTrigger, in one of three forms. The host's parser reads any
// flag that is present as true, so a set flag goes as the text "true" and an unset one is left out.
struct CDSTriggerParams {
    // Post parameters: names the sales service knows, to text values.
    std::optional<std::map<std::string, std::string>> postParams;
    bool isUserAction = false;
    bool isResumer = false;
    bool isStoreTrigger = false;
    std::optional<double> flowId;  // sent as a number

    // The trigger name alone: an empty record.
    static CDSTriggerParams none() { return {}; }
    static CDSTriggerParams withPostParams(std::map<std::string, std::string> params) {
        CDSTriggerParams p;
        p.postParams = std::move(params);
        return p;
    }
    // The store form: a user action that resumes a store flow.
    static CDSTriggerParams store(std::optional<double> flowId) {
        CDSTriggerParams p;
        p.isUserAction = p.isResumer = p.isStoreTrigger = true;
        p.flowId = flowId;
        return p;
    }

    // The record the host is given.
    runtime::TableRef toTable() const {
        auto t = runtime::Table::make();
        if (postParams) {
            auto post = runtime::Table::make();
            for (const auto& [name, value] : *postParams) post->set(name, value);
            t->set("postParams", runtime::Value(post));
        }
        for (auto [name, set] :
             {std::pair{"isUserAction", isUserAction}, {"isResumer", isResumer}, {"isStoreTrigger", isStoreTrigger}})
            if (set) t->set(name, "true");
        if (flowId) t->set("flowId", *flowId);
        return t;
    }
};

}  // namespace orvo
