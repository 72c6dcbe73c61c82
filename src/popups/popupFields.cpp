/*
 * Helpers that turn script values into what number fields and the grant collector take, and that
 * return quietly or log when a value, field or module is missing.
 */
#include "popups/popupFields.h"

#include "util/hostModule.h"

#include "host/modules/GrantCollector.h"

namespace orvo::popups {

using runtime::Value;

Value numberOf(const Value& value) {
    auto n = runtime::toNumber(value);
    return n ? Value(*n) : Value();
}

void showNumber(const std::shared_ptr<host::Scene>& scene, const std::string& id, const Value& value, bool withFalse,
                const std::shared_ptr<host::Entity>& in) {
    if (!scene) return;
    auto field = in ? in->get(id) : scene->get(id);
    if (!field) return;
    // The spacing comes from the scene by id even when the field was found inside `in`, so the
    // scene is needed in both cases.
    Value spacing = scene->getCharSpacingByEntity(id);
    if (withFalse) {
        field->setNumberWithParams(value, true, spacing, false);
    } else {
        field->setNumberWithParams(value, true, spacing);
    }
}

Value chequeIdText(const Value& chequeId) {
    if (!chequeId.truthy()) return {};
    return chequeId.isString() ? chequeId : Value(runtime::toText(chequeId));
}

void logNothingToCollect(std::string_view popup, std::string_view what) {
    logError(std::string(popup) + " - no " + std::string(what) + " to collect");
}

void collectCheque(std::string_view popup, const Value& chequeId, const runtime::TableRef& flyOut,
                   const Value& chequeRecord, std::string_view field) {
    // Checked before the module lookup, so a missing id is logged even where no GrantCollector
    // exists.
    if (!chequeId.truthy()) {
        logNothingToCollect(popup, field);
        return;
    }
    if (auto grants = orvo::hostModule<host::GrantCollector>(popup))
        grants->acceptCheque(chequeId, Value(flyOut), chequeRecord);
}

}  // namespace orvo::popups
