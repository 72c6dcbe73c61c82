#pragma once

#include <string>

#include "host/Host.h"
#include "host/modules/MediaBuyers.h"

namespace host {

// The desktop has no attribution service: each event is a log line, "MediaBuyers: sendTrackEvent NAME".
class DesktopMediaBuyers : public MediaBuyers {
public:
    DesktopMediaBuyers(Host& host, Journal& journal) : MediaBuyers(journal), host_(host) {}

protected:
    void doSendMediaFirstSpin() override { host_.write("MediaBuyers: sendMediaFirstSpin"); }
    void doSendTrackEvent(const std::string& name) override { host_.write("MediaBuyers: sendTrackEvent " + name); }

private:
    Host& host_;
};

}  // namespace host
