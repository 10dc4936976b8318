#include "web/http_server.h"

#include "output/quoted_input.h"
#include "web/routes.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

// The memory of a connection's request: its request line and headers must fit, with the room
// libmicrohttpd keeps for its own.
constexpr std::size_t kConnectionMemory = 32 * 1024;
// The most parameters a request may carry: find takes eight.
constexpr std::size_t kMostParams = 32;
constexpr std::size_t kStreamBlock = 64 * 1024;
constexpr std::size_t kLoggedPath = 120;

// What the log keeps of a request until it ends; never its query.
struct TRequestLog {
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    std::string Method;
    std::string Path;
    unsigned Status = 0;
};

struct TParamsSink {
    TParams Params;
    bool TooMany = false;
};

MHD_Result AddParam(void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
                    std::size_t valueSize) {
    auto* sink = static_cast<TParamsSink*>(cls);
    if (sink->Params.size() >= kMostParams) {
        sink->TooMany = true;
        return MHD_NO;
    }
    sink->Params.emplace_back(std::string(key, keySize),
                              value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

void AddSafetyHeaders(MHD_Response* response) {
    MHD_add_response_header(response, "Content-Security-Policy", "default-src 'self'");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
}

ssize_t ReadStream(void* cls, std::uint64_t, char* buf, std::size_t max) {
    const std::size_t n = static_cast<TBodyStream*>(cls)->Read(buf, max);
    return n == 0 ? MHD_CONTENT_READER_END_OF_STREAM : static_cast<ssize_t>(n);
}

ssize_t EmptyStream(void*, std::uint64_t, char*, std::size_t) { return MHD_CONTENT_READER_END_OF_STREAM; }

void FreeStream(void* cls) { delete static_cast<TBodyStream*>(cls); }

MHD_Result Queue(MHD_Connection* connection, TRequestLog* log, TResponse&& r) {
    MHD_Response* response = nullptr;
    if (r.Stream && log->Method == MHD_HTTP_METHOD_HEAD) {
        // libmicrohttpd ends a chunked answer to HEAD with its last chunk, which a client reads as
        // the start of the next answer: a body of unknown length is answered to HEAD without
        // chunks or a length, on a connection that closes after it.
        r.Stream.reset();
        response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, EmptyStream, nullptr, nullptr);
        if (response &&
            MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END) != MHD_YES) {
            MHD_destroy_response(response);
            response = nullptr;
        }
    } else if (r.Stream) {
        TBodyStream* stream = r.Stream.release();
        response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, ReadStream, stream, FreeStream);
        if (!response)
            delete stream;
    } else {
        response = MHD_create_response_from_buffer(r.Body.size(), r.Body.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (!response)
        return MHD_NO;
    AddSafetyHeaders(response);
    if (!r.ContentType.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.ContentType.c_str());
    for (const auto& [name, value] : r.Headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    log->Status = static_cast<unsigned>(r.Status);
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(r.Status), response);
    MHD_destroy_response(response);
    return queued;
}

TResponse PlainResponse(int status, std::string text) {
    TResponse r;
    r.Status = status;
    r.ContentType = "text/plain; charset=utf-8";
    r.Body = std::move(text) + "\n";
    return r;
}

// The time of the log, made once a second on each thread.
std::string Now() {
    thread_local std::time_t made = -1;
    thread_local char text[32];
    const std::time_t t = std::time(nullptr);
    if (t != made) {
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        made = t;
    }
    return text;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The address a connection comes from, without its port: what the bound per address counts.
std::string AddressOf(const sockaddr* peer) {
    if (peer && peer->sa_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in*>(peer)->sin_addr;
        return std::string(reinterpret_cast<const char*>(&in), sizeof in);
    }
    if (peer && peer->sa_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr;
        return std::string(reinterpret_cast<const char*>(&in), sizeof in);
    }
    return {};
}

// The peer of a socket, to tell it from another that came to have its number.
std::string PeerOf(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return {};
    return std::string(reinterpret_cast<const char*>(&peer), length);
}

}  // namespace

// Each connection from its start: when it last became ready for a request, and whether one is
// being answered. A thread looks at them every half second and shuts the socket of one past its
// deadline, which libmicrohttpd then closes as a connection its client left.
class TWebServer::TConnections {
public:
    struct TConnection {
        int Fd = -1;
        std::string Peer;
        std::string Address;  // as counted when it was admitted
        std::atomic<std::int64_t> Ready{0};
        std::atomic<bool> Answering{false};
        // The request's path as sent, when it holds an escaped NUL: its text as unescaped ends
        // there. Set by each request of the connection before it is answered.
        std::optional<std::string> NulPath;
    };

    TConnections(unsigned seconds, unsigned most, unsigned perAddress)
        : deadline_(std::int64_t{seconds} * 1'000'000'000), most_(most), perAddress_(perAddress) {
        watcher_ = std::thread([this] { Watch(); });
    }
    ~TConnections() {
        {
            std::lock_guard lock(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }

    // Whether a new connection from address is within the bounds; if so it is counted from now on,
    // until Left.
    bool Admitted(const std::string& address) {
        std::lock_guard lock(lock_);
        if (held_ >= most_)
            return false;
        unsigned& fromThere = byAddress_[address];
        if (perAddress_ != 0 && fromThere >= perAddress_)
            return false;
        ++held_;
        ++fromThere;
        return true;
    }
    void Left(const std::string& address) {
        std::lock_guard lock(lock_);
        --held_;
        if (--byAddress_[address] == 0)
            byAddress_.erase(address);
    }

    TConnection* Started(int fd, std::string address) {
        auto c = std::make_unique<TConnection>();
        c->Fd = fd;
        c->Peer = fd < 0 ? std::string() : PeerOf(fd);
        c->Address = std::move(address);
        c->Ready = NowNs();
        std::lock_guard lock(lock_);
        return all_.emplace(c.get(), std::move(c)).first->first;
    }
    void Closed(TConnection* c) {
        Left(c->Address);
        std::lock_guard lock(lock_);
        all_.erase(c);
    }

private:
    void Watch() {
        std::unique_lock lock(lock_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; })) {
            const std::int64_t now = NowNs();
            for (const auto& [c, owned] : all_)
                if (!c->Answering && now - c->Ready > deadline_ && PeerOf(c->Fd) == c->Peer) {
                    ::shutdown(c->Fd, SHUT_RDWR);
                    c->Ready = now;  // once is enough
                }
        }
    }

    const std::int64_t deadline_;
    const unsigned most_;
    const unsigned perAddress_;
    std::mutex lock_;
    unsigned held_ = 0;  // connections admitted and not yet closed
    std::unordered_map<std::string, unsigned> byAddress_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::unordered_map<TConnection*, std::unique_ptr<TConnection>> all_;
    std::thread watcher_;
};

struct TWebServer::TImpl {
    static TConnections::TConnection* ConnectionOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<TConnections::TConnection*>(info->socket_context) : nullptr;
    }

    static void Notify(void* cls, MHD_Connection* connection, void** socketContext,
                       MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<TWebServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* fd =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            // The address the connection was admitted with, as handed to the daemon: the peer's
            // own may be gone by now.
            const MHD_ConnectionInfo* from =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            *socketContext = server->connections_->Started(fd ? fd->connect_fd : -1,
                                                           from ? AddressOf(from->client_addr) : "");
        } else if (*socketContext) {
            server->connections_->Closed(static_cast<TConnections::TConnection*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    // The request line as sent, before its escapes are undone: the only place an escaped NUL in
    // the path can still be seen.
    static void* UriSeen(void*, const char* uri, MHD_Connection* connection) {
        if (TConnections::TConnection* c = ConnectionOf(connection)) {
            const std::string_view sent(uri);
            const std::string_view path = sent.substr(0, sent.find('?'));
            c->NulPath.reset();
            if (path.find("%00") != std::string_view::npos)
                c->NulPath = std::string(path);
        }
        return nullptr;
    }

    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char*, std::size_t* uploadSize, void** context) {
        auto* server = static_cast<TWebServer*>(cls);
        auto* log = static_cast<TRequestLog*>(*context);
        const std::string_view m(method);
        const bool readOnly = m == MHD_HTTP_METHOD_GET || m == MHD_HTTP_METHOD_HEAD;
        TConnections::TConnection* c = ConnectionOf(connection);
        if (!log) {
            log = new TRequestLog;
            log->Method = QuotedInput(method, 16);
            log->Path = QuotedInput(c && c->NulPath ? *c->NulPath : std::string_view(url), kLoggedPath);
            *context = log;
            // An answer queued before the request is read whole closes its connection: a GET is
            // answered at the next call, once its end has come, and the connection stays open.
            if (readOnly)
                return MHD_YES;
        } else if (log->Status != 0 || *uploadSize != 0) {
            *uploadSize = 0;  // a body is not read
            return MHD_YES;
        }
        // From here it is being answered; until then the request's deadline holds, whether its
        // headers or the body a GET may carry come slowly.
        if (c)
            c->Answering = true;
        if (!readOnly) {
            TResponse r = PlainResponse(405, "Only GET and HEAD: this directory is read-only");
            r.Headers.emplace_back("Allow", "GET, HEAD");
            return Queue(connection, log, std::move(r));
        }
        TParamsSink sink;
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, AddParam, &sink);
        if (sink.TooMany)
            return Queue(connection, log, PlainResponse(400, "Too many parameters"));
        TRequest request{std::string(m), url, std::move(sink.Params)};
        // A path with a NUL in it is no path of the site, not the part before the NUL.
        if (c && c->NulPath)
            request.Path += '\0';
        try {
            return Queue(connection, log, Answer(server->editions_, request));
        } catch (const std::bad_alloc&) {
            return Queue(connection, log, PlainResponse(503, "Out of memory"));
        }
    }

    static void Completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        auto* server = static_cast<TWebServer*>(cls);
        if (TConnections::TConnection* c = ConnectionOf(connection)) {
            c->Ready = NowNs();
            c->Answering = false;
        }
        auto* log = static_cast<TRequestLog*>(*context);
        if (!log)
            return;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - log->Start).count();
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.3fms", ms);
        server->log_(Now() + " " + log->Method + " " + log->Path + " " + std::to_string(log->Status) + " " +
                     duration);
        delete log;
        *context = nullptr;
    }

    // libmicrohttpd's own reports say what went wrong without what was asked: only their format
    // is written, never the request's text it would fill in.
    static void Report(void* cls, const char* format, va_list) {
        auto* server = static_cast<TWebServer*>(cls);
        std::string text;
        for (const char* c = format; *c; ++c) {
            if (*c != '%') {
                text += *c;
                continue;
            }
            while (c[1] && !std::isalpha(static_cast<unsigned char>(c[1])))
                ++c;
            while (c[1] && std::strchr("hlzjt", c[1]))
                ++c;
            if (c[1])
                ++c;
            text += '?';
        }
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        server->log_("http: " + TerminalSafe(text));
    }
};

bool ParseListen(const std::string& text, TServerOptions& options) {
    std::string host;
    std::string_view port;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        port = std::string_view(text).substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon)
            return false;
        host = text.substr(0, colon);
        port = std::string_view(text).substr(colon + 1);
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (host.empty() || port.empty() || error != std::errc() || end != port.data() + port.size() ||
        value > 65535)
        return false;
    in6_addr v6{};
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) != 1 && ::inet_pton(AF_INET6, host.c_str(), &v6) != 1)
        return false;
    options.Host = host;
    options.Port = static_cast<std::uint16_t>(value);
    return true;
}

TWebServer::TWebServer(TEditions& editions, TServerOptions options,
                       std::function<void(const std::string&)> log)
    : editions_(editions), options_(std::move(options)), log_(std::move(log)) {}

TWebServer::~TWebServer() { Stop(); }

bool TWebServer::Start(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string where =
        (options_.Host.find(':') != std::string::npos ? "[" + options_.Host + "]" : options_.Host) + ":" +
        std::to_string(options_.Port);
    if (::getaddrinfo(options_.Host.c_str(), std::to_string(options_.Port).c_str(), &hints, &found) != 0 ||
        !found) {
        error = "Cannot listen on " + where + ": not an address of this machine";
        return false;
    }
    socket_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(socket_, found->ai_addr, found->ai_addrlen) != 0 || ::listen(socket_, 1024) != 0) {
        error = "Cannot listen on " + where + ": " + std::strerror(errno);
        ::freeaddrinfo(found);
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
        return false;
    }
    ::freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    connections_ = std::make_unique<TConnections>(options_.RequestSeconds, options_.MaxConnections,
                                                  options_.ConnectionsPerAddress);
    const unsigned threads =
        options_.Threads ? options_.Threads : std::max(1u, std::thread::hardware_concurrency());
    // The pool's threads would take the connections from the socket themselves, a burst at a time:
    // a few threads would hold most of a crowd's keep-alive connections and answer them in turn
    // while the others wait. Taken here instead, each new connection goes to the thread its
    // descriptor's number names, so that connections come to the threads in turn.
    const auto daemonBound = static_cast<unsigned>(
        std::min<std::uint64_t>(std::uint64_t{options_.MaxConnections} * threads, UINT_MAX));
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC | MHD_USE_ERROR_LOG, 0,
        nullptr, nullptr, &TImpl::Access, this, MHD_OPTION_EXTERNAL_LOGGER, &TImpl::Report, this,
        MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT, daemonBound,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.TimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED, &TImpl::Completed, this, MHD_OPTION_URI_LOG_CALLBACK,
        &TImpl::UriSeen, this, MHD_OPTION_NOTIFY_CONNECTION, &TImpl::Notify, this, MHD_OPTION_END);
    if (!daemon_) {
        error = "Cannot serve on " + where + ": the HTTP server did not start";
        ::close(socket_);
        socket_ = -1;
        return false;
    }
    stopping_ = false;
    acceptor_ = std::thread([this] { Accept(); });
    return true;
}

void TWebServer::Accept() {
    while (!stopping_) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd =
            ::accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors or memory: the connection waits in the backlog until some are
            // let go.
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The bounds are held here, not by the daemon: refusing a connection handed to it past a
        // bound of its own, libmicrohttpd (0.9.75) was seen to leave one of its threads waiting
        // for a lock for good. The daemon's bound is set above any thread's share of these.
        const std::string address = AddressOf(reinterpret_cast<const sockaddr*>(&peer));
        if (!connections_->Admitted(address)) {
            ::close(fd);
            continue;
        }
        // It closes the connection when it cannot take it.
        if (MHD_add_connection(daemon_, fd, reinterpret_cast<sockaddr*>(&peer), length) != MHD_YES)
            connections_->Left(address);
    }
}

void TWebServer::Stop() {
    if (acceptor_.joinable()) {
        stopping_ = true;
        ::shutdown(socket_, SHUT_RDWR);  // wakes the accept that waits
        acceptor_.join();
    }
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    connections_.reset();
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}
