#pragma once
// HTTP for phonebook-web, by libmicrohttpd: a pool of threads each waiting on its own epoll set,
// so that a thousand idle or slow connections cost a file descriptor and a little memory each and
// no thread; the connections taken by a thread of their own and dealt to the pool's threads in
// turn; a bound on the connections, the memory a connection's request may take (its request
// line and headers) and the time a connection may stay silent. Only GET and HEAD are answered; the
// rest is Answer's (routes.h).

#include "web/edition.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct TServerOptions {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 8080;  // 0: a free one, which Port() then gives
    unsigned Threads = 0;       // 0: one a hardware thread
    unsigned MaxConnections = 2048;
    unsigned ConnectionsPerAddress = 0;  // 0: no bound of its own (behind a proxy all come from one)
    unsigned TimeoutSeconds = 30;        // of silence, on a connection
    // From a connection's start or its last answer to the end of its next request's headers: a
    // client that sends them a byte at a time is silent never, and is cut off at this.
    unsigned RequestSeconds = 30;
};

// "HOST:PORT" into options; false when it is not one.
bool ParseListen(const std::string& text, TServerOptions& options);

class TWebServer {
public:
    TWebServer(TEditions& editions, TServerOptions options, std::function<void(const std::string&)> log);
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    // Listens and serves on threads of its own; false with the reason in error.
    bool Start(std::string& error);
    std::uint16_t Port() const { return port_; }
    void Stop();

    // The server's own part of a request; public for libmicrohttpd's callbacks.
    struct TImpl;
    class TConnections;

private:
    void Accept();

    TEditions& editions_;
    TServerOptions options_;
    std::function<void(const std::string&)> log_;
    struct MHD_Daemon* daemon_ = nullptr;
    // The connections waiting for a request, watched for their deadline.
    std::unique_ptr<TConnections> connections_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    // Takes the connections of socket_ and hands each to the daemon, until stopping_.
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};
};
