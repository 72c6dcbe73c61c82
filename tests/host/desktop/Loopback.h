#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop/EmbeddedBackend.h"
#include "host/test/TestKit.h"
#include "runtime/Function.h"

namespace testutil {

inline std::filesystem::path backendAnswers() { return std::filesystem::path(ORVO_TEST_DATA) / "backend" / "answers"; }

// The embedded back-end on 127.0.0.1 with the test answers.
struct Loopback {
    host::EmbeddedBackend backend;
    Loopback() {
        std::vector<std::string> warnings;
        backend.loadAnswers(backendAnswers(), warnings);
        // A warning from the shared answer files fails whichever test uses them. EXPECT is needed
        // here because the ASSERT macros return from the function, which a constructor does not
        // allow.
        EXPECT_EQ(warnings, std::vector<std::string>{});
        std::string error;
        EXPECT_TRUE(backend.start(&error)) << error;
    }
    // baseUrl() ends in a slash, so path is given without a leading one; Redirector::url wants it
    // with one.
    std::string url(const std::string& path) const { return backend.baseUrl() + path; }
};

// A port on 127.0.0.1 that nothing listens on (bound for a moment by the system's choice, then let go).
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then writes back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A server on 127.0.0.1 that answers each path it knows with a redirect and every other one with 404, and
// keeps the request lines it got.
class Redirector {
public:
    struct Hop {
        int status;
        std::string location;
    };

    explicit Redirector(std::map<std::string, Hop> hops) : hops_(std::move(hops)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // addr was zeroed, so its port is 0 and the system chooses one. Once listen succeeds,
        // clients can connect and wait in the queue even before the thread accepts.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, 16), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because serve() uses fd_ and hops_ from its first connection on.
        thread_ = std::thread([this] { serve(); });
    }
    ~Redirector() {
        // The order matters: set the flag, wait for the thread, and only then close the socket, or
        // the thread could still poll a closed descriptor. An idle thread notices the flag within
        // one 20 ms poll.
        stopping_ = true;
        thread_.join();
        ::close(fd_);
    }
    // The running thread holds a pointer to this object, and the destructor closes the socket, so
    // there can be only one owner.
    Redirector(const Redirector&) = delete;
    Redirector& operator=(const Redirector&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // "GET /path HTTP/1.1" of every request so far.
    std::vector<std::string> requests() const {
        // Returns a copy made under the lock, since the thread may add a line at any moment.
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            // The short timeout brings the loop back to stopping_ when no client comes; a plain
            // accept would block and the destructor would hang in join.
            if (::poll(&p, 1, 20) <= 0) continue;
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[2048];
            ssize_t n;
            // A request may arrive in several pieces, so this reads on until the blank line that
            // ends the headers. It also stops when the client closes, on an error, or once 64 KiB
            // have been read.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
                   (n = ::recv(client, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, static_cast<size_t>(n));
            // The body too: closing with unread bytes would reset the connection under the answer.
            size_t end = request.find("\r\n\r\n");
            // Header names may come in any case, so a lowered copy is searched. It ends where the
            // headers end, so text in the body cannot pass for a header.
            std::string lowered = request.substr(0, end);
            for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t length = lowered.find("content-length:");
            // 15 is the length of "content-length:"; stoul skips the space after it and stops at
            // the line end, so "content-length: 12" gives 12. Without the header the body counts
            // as empty.
            size_t body = length == std::string::npos ? 0 : std::stoul(lowered.substr(length + 15));
            // The 4 stands for the blank line's "\r\n\r\n": with headers ending at 100 and a body
            // of 12, it reads until 116 bytes are there.
            while (end != std::string::npos && request.size() < end + 4 + body &&
                   (n = ::recv(client, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, static_cast<size_t>(n));
            std::string line = request.substr(0, request.find("\r\n"));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the answer is sent, so a client that has its answer will find
                // its request in requests().
                requests_.push_back(line);
            }
            // Cuts out the text between the first two spaces. In "GET /a HTTP/1.1" from is 4 and
            // the next space is at 6, which gives "/a"; a query string would be part of the key.
            size_t from = line.find(' ') + 1;
            auto it = hops_.find(line.substr(from, line.find(' ', from) - from));
            std::string answer = it == hops_.end() ? "HTTP/1.1 404 Not Found\r\n"
                                                   : "HTTP/1.1 " + std::to_string(it->second.status) +
                                                         " Moved\r\nLocation: " + it->second.location + "\r\n";
            // Closes after each answer, so a client following a redirect back to this server opens
            // a new connection and is recorded again.
            answer += "Content-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::map<std::string, Hop> hops_;
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it on the test's thread while serve() reads it on its
    // own.
    std::atomic<bool> stopping_{false};
    // Mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

using Calls = host::CallRecorder;

}  // namespace testutil
