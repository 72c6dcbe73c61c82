#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/desktop/EmbeddedBackend.h"
#include "runtime/Function.h"

namespace testutil {

inline std::filesystem::path backendAnswers() { return std::filesystem::path(ORVO_TEST_DATA) / "backend" / "answers"; }

// The embedded back-end on 127.0.0.1 with the test answers.
struct Loopback {
    host::EmbeddedBackend backend;
    Loopback() {
        std::vector<std::string> warnings;
        backend.loadAnswers(backendAnswers(), warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        std::string error;
        EXPECT_TRUE(backend.start(&error)) << error;
    }
    std::string url(const std::string& path) const { return backend.baseUrl() + path; }
};

// A port on 127.0.0.1 that nothing listens on (bound for a moment by the system's choice, then let go).
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A callback that keeps the arguments of every call.
struct Calls {
    std::vector<runtime::Values> calls;
    runtime::FunctionRef fn = runtime::Function::closure([this](runtime::Args args) {
        calls.emplace_back(args.begin(), args.end());
        return runtime::Value();
    });
    // The record of the only call so far, as the last argument.
    runtime::TableRef last() const { return calls.empty() ? nullptr : calls.back().back().asTable(); }
};

}  // namespace testutil
