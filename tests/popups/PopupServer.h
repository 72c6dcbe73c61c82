/*
 * Runs a local server that gives prepared answers to the requests of the popups under test. A test
 * builds the answers with answer() and hands them to serve(), which starts the server and points
 * the host's "login" address at it; requests() then tells what arrived.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/desktop/EmbeddedBackend.h"
#include "host/test/TestHost.h"

namespace popuptest {

using Answer = host::EmbeddedBackend::Answer;

// The embedded back-end as the popups' "login" server, started anew for each set of answers.
struct PopupServer {
    std::unique_ptr<host::EmbeddedBackend> backend;

    void serve(host::TestHost& host, const std::vector<Answer>& answers) {
        backend = std::make_unique<host::EmbeddedBackend>();
        for (const auto& a : answers) backend->addAnswer(a);
        std::string error;
        // A failed start leaves serve() here, before the address is written, but the calling test
        // itself goes on.
        ASSERT_TRUE(backend->start(&error)) << error;
        host.settings().baseUrls["login"] = backend->baseUrl();
    }
    // The requests served for that path.
    std::vector<host::EmbeddedBackend::Request> requests(const std::string& path) const {
        std::vector<host::EmbeddedBackend::Request> out;
        if (backend)
            for (const auto& r : backend->requests())
                if (r.path == path) out.push_back(r);
        return out;
    }
};

inline Answer answer(std::string path, int status, std::string body, double delay = 0) {
    Answer a;
    a.method = "*";
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.delay = delay;
    return a;
}

}  // namespace popuptest
