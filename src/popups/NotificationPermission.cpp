#include "popups/NotificationPermission.h"

#include "host/modules/CDSHandler.h"
#include "host/modules/PlatformAppData.h"
#include "util/hostModule.h"

namespace orvo::popups {

using runtime::Table;

void NotificationPermission::init(const TableRef& params) {
    PopupBase::init(params);
    startSound(Sound::Standard);
    // The sales facility is optional: without it nothing is recorded there.
    if (auto cds = orvo::hostModule<host::CDSHandler>())
        cds->callCDSView(Value(Table::record({{"saleId", initParamsTable_->get("id")}})));
    report("notification", "cdsDialog", "viewPopup", biParams());
    wire("ignoreButton", closer());
    wire("acceptBtn", runtime::Function::method<&NotificationPermission::onAccept, NotificationPermission>(
                          "NotificationPermission.onAccept"));
}

TableRef NotificationPermission::biParams() const {
    popupUtils::CdsBiSources sources;
    sources.asset = initParamsTable_->get("mainResourceName");
    sources.cName = initParamsTable_->get("id");
    sources.cType = "iOSNotification";
    return popupUtils::cdsBiParams(sources);
}

Value NotificationPermission::onAccept(runtime::Args) {
    // Marked done before the system answers: a player who then refuses is not asked again by this content.
    if (auto cds = orvo::hostModule<host::CDSHandler>()) cds->callCDSUpdate(Value(Table::record({{"npp", "DONE"}})));
    if (auto platform = orvo::hostModule<host::PlatformAppData>("NotificationPermission"))
        platform->requestPushNotificationPermission();
    report("notification", "cdsDialog", "approve", biParams());
    closePath();
    return {};
}

}  // namespace orvo::popups
