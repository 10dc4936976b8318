// phonebook-web: the directory of one folder served read-only over HTTP, as a page and a JSON API.
#include "cmdline/decimal_option.h"
#include "directory/exceptions.h"
#include "output/find_query.h"
#include "output/quoted_input.h"
#include "phonebook_version.h"
#include "web/edition.h"
#include "web/http_server.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line on stderr, made terminal-safe, in one write: lines of several threads never mix, and
// none of them waits for another's.
void Log(const std::string& text) {
    const std::string line = TerminalSafe(text) + "\n";
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0 && errno != EINTR)
            return;  // a log nobody reads any more is no reason to stop serving
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Serve a directory's five data files read-only over HTTP: a search page and a JSON API",
                 "phonebook-web");
    app.set_version_flag("-V,--version", std::string("phonebook-web ") + kPhonebookVersion);
    std::string dir;
    std::string listen = "127.0.0.1:8080";
    TServerOptions options;
    app.add_option("DIR", dir, "Folder of the five data files (default: the current directory)");
    app.add_option("--listen", listen, "Address and port to listen on, HOST:PORT (default: 127.0.0.1:8080)");
    DecimalInRange(app.add_option("--threads", options.Threads,
                                  "Threads that answer requests (default: one a hardware thread)"),
                   1, 1024);
    DecimalInRange(app.add_option("--max-connections", options.MaxConnections,
                                  "Connections held at once (default: 2048)"),
                   1, 1 << 20);
    DecimalInRange(
        app.add_option("--per-address", options.ConnectionsPerAddress,
                       "Connections held at once from one client address (default: no bound of its own)"),
        0, 1 << 20);
    DecimalInRange(app.add_option("--timeout", options.TimeoutSeconds,
                                  "Seconds a connection may stay silent (default: 30)"),
                   1, 3600);
    DecimalInRange(
        app.add_option("--request-timeout", options.RequestSeconds,
                       "Seconds a client has to send a request's headers whole, from its connection or "
                       "its last answer (default: 30)"),
        1, 3600);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e);
        Log(std::string(e.what()) + "; see phonebook-web --help");
        return 2;
    }
    if (!ParseListen(listen, options)) {
        Log("--listen: not HOST:PORT of a numeric address, such as 127.0.0.1:8080: " + QuotedInput(listen));
        return 2;
    }
    if (!dir.empty()) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) {
            Log("No such folder: " + EscapedText(dir));
            return 2;
        }
        if (!S_ISDIR(st.st_mode)) {
            Log("Not a folder: " + EscapedText(dir));
            return 2;
        }
    }

    TEditions editions(dir, Log);
    try {
        editions.Load();
    } catch (const Exception& e) {
        Log(LoadErrorMessage(e));
        return 2;
    } catch (const std::bad_alloc&) {
        Log(ExceptionDisplayText(kOutOfMemoryText));
        return 2;
    }

    // Every connection held is a descriptor: as many as the system lets this process have, where
    // a sandbox does not forbid asking.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    // The signals that end the server are waited for here; the server's threads never see them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TWebServer server(editions, options, Log);
    std::string error;
    if (!server.Start(error)) {
        Log(error);
        return 2;
    }
    {
        // Held for this line only: an edition let go is one a build may remove.
        const std::shared_ptr<const TEdition> edition = editions.Current();
        Log("phonebook-web " + std::string(kPhonebookVersion) + ": " +
            std::to_string(edition->Store().RecordCount()) + " records, edition " + edition->Id() +
            ", on http://" +
            (options.Host.find(':') != std::string::npos ? "[" + options.Host + "]" : options.Host) + ":" +
            std::to_string(server.Port()) + "/");
    }
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
