#pragma once

#include <string_view>

#include "runtime/Function.h"
#include "runtime/Object.h"
#include "runtime/Value.h"

namespace orvo {

// Asks the host's outfit cache (CostumesCacheManager) for the pictures and data of avatar outfits, by outfit id.
// The host answers each id once, later: the callback gets the owner first when one was given, then for pictures
// {paths = {pics = [...]}, id}, for data {metaData, id}. A class without fields; its methods are called on an
// instance.
class CostumeUtils : public runtime::Object {
public:
    std::string_view className() const override { return "CostumeUtils"; }

    // Each id of the list in order; nothing for a host without the outfit cache.
    void getCostumesPictures(const runtime::Value& ids, const runtime::Value& owner,
                             const runtime::FunctionRef& callback);
    void getCostumesMetaData(const runtime::Value& ids, const runtime::Value& owner,
                             const runtime::FunctionRef& callback);

    // Both methods by name, for callers that know only names.
    static runtime::TableRef methods();
};

}  // namespace orvo
