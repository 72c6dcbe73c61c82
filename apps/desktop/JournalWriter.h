#pragma once

#include <fstream>
#include <string>

#include "host/Journal.h"

namespace orvo::desktop {

// Writes the host's journal as JSON lines {"frame", "module", "call", "args"} and empties it, so a long run
// keeps nothing in memory. Tables become objects (lists when they have only an array part), functions and
// objects their identity text, as does a table met again inside itself (the journal records it so).
// A value as one line of JSON, as the journal writes its arguments.
std::string jsonText(const runtime::Value& value);

class JournalWriter {
public:
    explicit JournalWriter(const std::string& file) : out_(file, std::ios::binary | std::ios::trunc) {}
    bool good() const { return out_.good(); }

    // Writes and empties the journal; false once the file could not be written (a full disk, say). The journal
    // is emptied either way, so a failed file does not make the run keep every call.
    bool flush(host::Journal& journal, unsigned long frame);

private:
    std::ofstream out_;
};

}  // namespace orvo::desktop
