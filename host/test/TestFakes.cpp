/*
 * Ends one waiting request by calling its kept callback with the test's response.
 */
#include "host/test/TestFakes.h"

#include <algorithm>

namespace host {

bool FakeHttp::answer(const std::string& prefix, const runtime::TableRef& response) {
    auto it =
        std::find_if(requests.begin(), requests.end(), [&](const Request& r) { return r.url.rfind(prefix, 0) == 0; });
    if (it == requests.end()) return false;
    // Copied and erased before the call, because the callback may send requests itself and so
    // change the vector.
    Request r = *it;
    requests.erase(it);
    host_.callBack(r.callback, {runtime::Value(response)});
    return true;
}

}  // namespace host
