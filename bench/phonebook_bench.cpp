// phonebook_bench: the project's performance figures, each as a ratio to its limit measured in the same
// run. Every figure is the median of repeated runs; the subject and its limit take turns in one loop,
// so a noisy neighbour slows both alike.
//
//   phonebook_bench needle --dir DIR                            a name text to look for, UTF-8
//   phonebook_bench run --dir DIR [--repeat R] [--needle TEXT]  load, searches, orders
//   phonebook_bench peak --dir DIR                              peak memory with everything selected
//   phonebook_bench tsv --dir DIR --out FILE                    the directory as UTF-8 TSV, for rg and
//   sqlite3 phonebook_bench common --dir DIR                            a common surname, UTF-8
//   phonebook_bench whole --dir DIR --cli PATH --floor PATH --tsv FILE --db FILE --needle TEXT --common TEXT
//                         [--repeat R]                         phonebook-cli as whole processes beside its
//                                                               floors, rg and sqlite3
//   phonebook_bench scale --cli PATH --small DIR --large DIR --small-tsv FILE --large-tsv FILE [--repeat R]
//                                                               the listing's cost a line, larger city /
//                                                               smaller
//   phonebook_bench distinct-csv --lines N --out FILE          a CSV whose names all differ
//   phonebook_bench build --cli PATH --csv FILE --work DIR --figure TEXT [--target "<= R"] [--repeat R]
//                                                               build beside sqlite3 .import --csv

#include "bench/bench_util.h"

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "format/record_layout.h"
#include "output/record_text.h"
#include "search/search.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> ParseOptions(int argc, char** argv, int from) {
    std::map<std::string, std::string> o;
    for (int i = from; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key.rfind("--", 0) != 0)
            throw std::runtime_error("unexpected argument " + key);
        o[key.substr(2)] = argv[i + 1];
    }
    return o;
}

std::string Need(const std::map<std::string, std::string>& o, const std::string& key) {
    auto it = o.find(key);
    if (it == o.end())
        throw std::runtime_error("missing --" + key);
    return it->second;
}

double Ms(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

volatile std::uint64_t gSink;

struct TRow {
    std::string Figure;
    double Ms;
    std::string Limit;
    double LimitMs;
    std::string Target;  // "<= 1.5", or empty when the figure has none
};

void PrintHeader() {
    std::printf("| figure | median ms | limit | limit ms | ratio | target |\n|---|---:|---|---:|---:|---|\n");
}

void Print(const TRow& r) {
    const double ratio = r.LimitMs > 0 ? r.Ms / r.LimitMs : 0;
    std::string verdict;
    if (!r.Target.empty()) {
        const double target = std::stod(r.Target.substr(r.Target.find_first_of("0123456789")));
        verdict = std::string(r.Target) + (ratio <= target ? " ok" : " MISSED");
    }
    std::printf("| %s | %.2f | %s | %.2f | %.2f | %s |\n", r.Figure.c_str(), r.Ms, r.Limit.c_str(), r.LimitMs,
                ratio, verdict.c_str());
    std::fflush(stdout);
}

// Subject and limit in turns, repeat times each after one warm-up of both.
std::pair<double, double> Pair(int repeat, const std::function<double()>& subject,
                               const std::function<double()>& limit) {
    subject();
    limit();
    std::vector<double> s, l;
    for (int i = 0; i < repeat; ++i) {
        l.push_back(limit());
        s.push_back(subject());
    }
    return {Median(s), Median(l)};
}

std::int64_t FileSize(const fs::path& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<std::int64_t>(n);
}

// Reads the first bytes of a file into memory that is already there: the copy from the page cache,
// and nothing else.
class TWarmReader {
public:
    explicit TWarmReader(std::size_t bytes) : buffer_(bytes, 1) {}
    void Read(const fs::path& file, std::size_t bytes, std::size_t at = 0) {
        int fd = ::open(file.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < bytes) {
            ssize_t got = ::pread(fd, buffer_.data() + at + done, bytes - done, static_cast<off_t>(done));
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
    }

private:
    std::vector<char> buffer_;
};

std::string NeedleOf(const TDirectoryStore& store) {
    // The first word of a name from the middle of the directory: a surname, most likely.
    const auto& r = store.Records()[static_cast<std::size_t>(store.RecordCount() / 2)];
    std::string_view name = store.NameOf(r);
    name = name.substr(0, std::min(name.find(' '), std::size_t{8}));
    return std::string(name);
}

TSearchCriteria Criteria(TSearchKind kind) {
    TSearchCriteria c;
    c.Kind = kind;
    return c;
}

int Run(const std::map<std::string, std::string>& o) {
    const fs::path dir = Need(o, "dir");
    const int repeat = o.count("repeat") ? std::stoi(o.at("repeat")) : 15;
    TDirectoryStore store;
    store.LoadDirectory(dir);
    const std::size_t n = static_cast<std::size_t>(store.RecordCount());
    if (n == 0)
        throw std::runtime_error("an empty directory");
    const std::size_t recordBytes = n * sizeof(TAddressRecord);
    const std::size_t nameBytes = store.Names().size();
    std::string needle = o.count("needle") ? Utf8ToWin1251(o.at("needle")).value() : NeedleOf(store);

    std::printf("%zu lines; Address.dbd %.1f MB, Address.dbn %.1f MB; name text \"%s\"; %d runs each\n\n", n,
                static_cast<double>(recordBytes) / 1e6, static_cast<double>(nameBytes) / 1e6,
                Win1251ToUtf8(needle).c_str(), repeat);
    PrintHeader();

    TWarmReader warm(recordBytes + nameBytes);
    {
        auto [s, l] = Pair(
            repeat,
            [&] {
                TDirectoryStore fresh;
                return TimeMs([&] { fresh.LoadDirectory(dir); });
            },
            [&] {
                return TimeMs([&] {
                    warm.Read(dir / kRecordsFile, recordBytes);
                    warm.Read(dir / kNamesFile, nameBytes, recordBytes);
                });
            });
        Print({"load (LoadDirectory)", s, "read the bytes of .dbd and .dbn", l, "<= 2.5"});
    }

    const TAddressRecord* records = store.Records().data();
    auto plainPass = [&] {
        return TimeMs([&] {
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < n; ++i)
                sum += static_cast<std::uint32_t>(records[i].Phone) +
                       static_cast<std::uint16_t>(records[i].Street);
            gSink = sum;
        });
    };
    const char* names = store.Names().data();
    auto memchrNames = [&] {
        return TimeMs([&] {
            // A byte no name holds: one pass over every byte of the names.
            std::uint64_t found = 0;
            const char* p = names;
            const char* end = names + nameBytes;
            while (p < end) {
                const void* q = std::memchr(p, '\x01', static_cast<std::size_t>(end - p));
                if (!q)
                    break;
                ++found;
                p = static_cast<const char*>(q) + 1;
            }
            gSink = found;
        });
    };
    auto search = [&](const TSearchCriteria& c, std::int32_t* count = nullptr,
                      TSearchThreads threads = TSearchThreads::One) {
        TChoice choice;
        double t = TimeMs([&] { SearchDirectory(store, c, choice, threads); });
        if (count)
            *count = choice.GetCount();
        return t;
    };

    TSearchCriteria phone = Criteria(skPhone);
    phone.PhoneWanted = records[n / 2].Phone;
    TSearchCriteria address = Criteria(skAddress);
    address.StreetWanted = records[n / 3].Street;
    std::memcpy(address.HouseWanted.data(), HouseText(records[n / 3]).data(),
                HouseText(records[n / 3]).size());
    TSearchCriteria name = Criteria(skName);
    name.NameWanted = needle;
    TSearchCriteria all = Criteria(skPhone);

    struct TKind {
        const char* what;
        const TSearchCriteria* c;
        std::function<double()> limit;
        const char* limitName;
        const char* target;
        double fileOrderMs = 0;
    } kinds[] = {
        {"phone search", &phone, plainPass, "plain pass over the records", "<= 1.5"},
        {"address search", &address, plainPass, "plain pass over the records", "<= 1.5"},
        {"name search", &name, [&] { return plainPass() + memchrNames(); },
         "plain pass over the records + memchr over the names", ""},
        {"list everything (phone 00-00-00)", &all, plainPass, "plain pass over the records", "<= 2"},
    };
    for (TKind& k : kinds) {
        std::int32_t count = 0;
        search(*k.c, &count);
        auto [s, l] = Pair(
            repeat, [&] { return search(*k.c); }, k.limit);
        k.fileOrderMs = s;
        Print({std::string(k.what) + ", file order (" + std::to_string(count) + " found)", s, k.limitName, l,
               k.target});
    }
    // The command line's searches: the passes over the records in parts on a few threads.
    for (TKind& k : kinds) {
        if (k.c == &all)
            continue;  // takes every record without a pass
        auto [s, l] = Pair(
            repeat, [&] { return search(*k.c, nullptr, TSearchThreads::Several); },
            [&] { return search(*k.c); });
        Print({std::string(k.what) + ", file order, in parts on several threads", s, "the same on one thread",
               l, ""});
    }
    for (TSearchKind order : {skName, skAddress}) {
        store.SetOrder(order);
        const char* orderName = order == skName ? "name order" : "address order";
        // Everything in the file order needs no array, so its search alone is no measure of the
        // same in another order, which writes one entry a position: that is set beside the
        // file order's search plus its record numbers written into fresh pages, what the file
        // order's search did while it made an array.
        auto fillFileOrder = [&] {
            return TimeMs([&] {
                TBigArray<std::int32_t> items(n);
                std::int32_t* out = items.Data();
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = static_cast<std::int32_t>(i);
                gSink = static_cast<std::uint64_t>(items[n / 2]);
            });
        };
        for (TKind& k : kinds) {
            const double fileMs = k.fileOrderMs;
            const bool everything = k.c == &all;
            auto [s, l] = Pair(
                repeat, [&] { return search(*k.c); },
                [&] { return everything ? fileMs + fillFileOrder() : fileMs; });
            Print({std::string(k.what) + ", " + orderName, s,
                   everything ? "the same in file order, plus its record numbers written into fresh pages"
                              : "the same search in file order",
                   l, "<= 2.5"});
        }
    }
    store.SetOrder(skPhone);

    TWarmReader index(n * 4);
    {
        auto [s, l] = Pair(
            repeat,
            [&] {
                store.SetOrder(skPhone);
                return TimeMs([&] { store.SetOrder(skName); });
            },
            [&] { return TimeMs([&] { index.Read(dir / kNameIndexFile, n * 4); }); });
        Print({"sort by name (SetOrder skName)", s, "read the bytes of Address.ina", l, ""});
    }
    return 0;
}

std::string Mb(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
    return text;
}

int Peak(const std::map<std::string, std::string>& o) {
    const fs::path dir = Need(o, "dir");
    // The process's own start: its libraries and heap before the directory is loaded.
    const double start = static_cast<double>(StatusKb("VmHWM:")) * 1024;
    TDirectoryStore store;
    store.LoadDirectory(dir);
    TChoice choice;
    SearchDirectory(store, Criteria(skPhone), choice);
    const double files = static_cast<double>(FileSize(dir / kRecordsFile) + FileSize(dir / kNamesFile));
    const double hwm = static_cast<double>(StatusKb("VmHWM:")) * 1024;
    PrintHeader();
    Print({"peak memory (VmHWM, MB) beyond the process's start (" + Mb(start) + " MB), " +
               std::to_string(choice.GetCount()) + " selected",
           (hwm - start) / 1e6, "size of .dbd + .dbn (MB)", files / 1e6, "<= 1.01"});
    return 0;
}

int Tsv(const std::map<std::string, std::string>& o) {
    TDirectoryStore store;
    store.LoadDirectory(Need(o, "dir"));
    std::ofstream out(Need(o, "out"), std::ios::binary | std::ios::trunc);
    std::string line;
    out << "phone\tname\tstreet\thouse\tkvart\tpostindex\n";
    for (const TAddressRecord& r : store.Records()) {
        line.clear();
        for (int c = 0; c < kColumnCount; ++c) {
            if (c)
                line += '\t';
            line += Win1251ToUtf8(RecordCellText(store, r, c));
        }
        line += '\n';
        out << line;
    }
    return out ? 0 : 1;
}

// Where a process's standard output goes: kept for the harness, thrown away (/dev/null), or read
// through a pipe and dropped, as `| cat > /dev/null` would.
enum class TOutput { Keep, DevNull, Pipe };

struct TProcessRun {
    double Ms = 0;
    double PeakMb = 0;  // the child's peak resident memory
    std::string Out;    // with TOutput::Keep, without its trailing line breaks
};

// quiet: the child's standard error thrown away too (a search that finds nothing says so there).
TProcessRun RunProcess(const std::vector<std::string>& argv, TOutput output, bool quiet = false) {
    int pipeFd[2] = {-1, -1};
    if (output != TOutput::DevNull && ::pipe(pipeFd) != 0)
        throw std::runtime_error("pipe");
    const auto start = BenchClock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (output == TOutput::DevNull) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::close(null);
        } else {
            ::dup2(pipeFd[1], 1);
            ::close(pipeFd[0]);
            ::close(pipeFd[1]);
        }
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(null);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    TProcessRun run;
    if (output != TOutput::DevNull) {
        ::close(pipeFd[1]);
        static std::vector<char> buffer(std::size_t{128} << 10);  // cat's reads
        ssize_t got;
        while ((got = ::read(pipeFd[0], buffer.data(), buffer.size())) > 0)
            if (output == TOutput::Keep)
                run.Out.append(buffer.data(), static_cast<std::size_t>(got));
        ::close(pipeFd[0]);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Ms = Ms(start, BenchClock::now());
    run.PeakMb = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error(argv[0] + " " + argv[1] + " failed");
    while (!run.Out.empty() && (run.Out.back() == '\n' || run.Out.back() == '\r'))
        run.Out.pop_back();
    return run;
}

struct TCommand {
    std::vector<std::string> Argv;
    TOutput Output = TOutput::DevNull;
    bool Quiet = false;
};

struct TPairFigures {
    double AMs, BMs;  // the medians of each side
    double Ratio;     // the median of the ratios of the pairs
    double APeakMb;   // the median peak memory of each side
    double BPeakMb;
};

// A and B as whole processes, back to back: A B A B ..., after one warm-up run of each. Each pair's
// ratio is taken at once, so a slow moment of the machine (or of the virtual machine's memory,
// which it hands back to the host when idle) falls on both sides of it.
TPairFigures PairProcesses(int repeat, const TCommand& a, const TCommand& b) {
    RunProcess(a.Argv, a.Output, a.Quiet);
    RunProcess(b.Argv, b.Output, b.Quiet);
    std::vector<double> as, bs, ratios, aPeaks, bPeaks;
    for (int i = 0; i < repeat; ++i) {
        const TProcessRun ra = RunProcess(a.Argv, a.Output, a.Quiet);
        const TProcessRun rb = RunProcess(b.Argv, b.Output, b.Quiet);
        as.push_back(ra.Ms);
        bs.push_back(rb.Ms);
        ratios.push_back(rb.Ms > 0 ? ra.Ms / rb.Ms : 0);
        aPeaks.push_back(ra.PeakMb);
        bPeaks.push_back(rb.PeakMb);
    }
    return {Median(as), Median(bs), Median(ratios), Median(aPeaks), Median(bPeaks)};
}

void PrintPair(const std::string& figure, const TPairFigures& f, const std::string& limit,
               const std::string& target) {
    const double ratio = f.Ratio;
    std::string verdict;
    if (!target.empty()) {
        const double t = std::stod(target.substr(target.find_first_of("0123456789")));
        verdict = target + (ratio <= t ? " ok" : " MISSED");
    }
    std::printf("| %s | %.2f | %s | %.2f | %.2f | %s |\n", figure.c_str(), f.AMs, limit.c_str(), f.BMs, ratio,
                verdict.c_str());
    std::fflush(stdout);
}

// A common surname: of the first words of the names that most records carry, the one that the
// name search finds in most lines (ИВАНОВ beside ИВАНОВА, which it also finds).
std::string CommonNameOf(const TDirectoryStore& store) {
    std::map<std::string_view, std::size_t> counts;
    for (const TAddressRecord& r : store.Records()) {
        std::string_view name = store.NameOf(r);
        name = name.substr(0, name.find(' '));
        if (!name.empty())
            ++counts[name];
    }
    std::vector<std::pair<std::size_t, std::string_view>> byCount;
    for (const auto& [name, count] : counts)
        byCount.push_back({count, name});
    std::sort(byCount.rbegin(), byCount.rend());
    std::string best;
    std::int32_t most = -1;
    for (std::size_t i = 0; i < byCount.size() && i < 10; ++i) {
        TSearchCriteria c = Criteria(skName);
        c.NameWanted = std::string(byCount[i].second);
        TChoice found;
        SearchDirectory(store, c, found);
        if (found.GetCount() > most) {
            most = found.GetCount();
            best = c.NameWanted;
        }
    }
    return best;
}

int Whole(const std::map<std::string, std::string>& o) {
    const int repeat = o.count("repeat") ? std::stoi(o.at("repeat")) : 11;
    const std::string dir = Need(o, "dir");
    const std::string cli = Need(o, "cli");
    const std::string tsv = Need(o, "tsv");
    const std::string needle = Need(o, "needle");
    const std::string common = Need(o, "common");
    std::string sqlNeedle;
    for (char ch : needle)
        sqlNeedle += ch == '\'' ? std::string("''") : std::string(1, ch);
    const TCommand count = {{cli, "find", "--dir", dir, "--count", "--name", needle}, TOutput::Keep};
    // The same count by a plain program on one thread, the text in the names' own bytes.
    const std::optional<std::string> needleBytes = Utf8ToWin1251(needle, TLetters::Capitals);
    if (!needleBytes)
        throw std::runtime_error("the needle is not a text the names can hold");
    const TCommand countFloor = {{Need(o, "floor"), (fs::path(dir) / kRecordsFile).string(),
                                  (fs::path(dir) / kNamesFile).string(), *needleBytes},
                                 TOutput::Keep};
    // The program's own start: what it holds and costs before it reads a byte of the directory.
    const TCommand version = {{cli, "--version"}, TOutput::DevNull};
    const TCommand rgCount = {{"rg", "-c", "-F", "--", needle, tsv}, TOutput::Keep};
    const TCommand sql = {{"sqlite3", Need(o, "db"),
                           "SELECT count(*) FROM directory WHERE instr(name, '" + sqlNeedle + "') > 0;"},
                          TOutput::Keep};
    const TCommand listAll = {{cli, "find", "--dir", dir, "--phone", "00-00-00"}, TOutput::DevNull};
    const TCommand rgAll = {{"rg", "-N", "--no-config", "", tsv}, TOutput::DevNull};
    const TCommand listCommon = {{cli, "find", "--dir", dir, "--name", common}, TOutput::DevNull};
    const TCommand rgCommon = {{"rg", "-N", "--no-config", "-F", "--", common, tsv}, TOutput::DevNull};
    const TCommand countAll = {{cli, "find", "--dir", dir, "--phone", "00-00-00", "--count"},
                               TOutput::DevNull};
    const TCommand listByName = {{cli, "find", "--dir", dir, "--order", "name", "--phone", "00-00-00"},
                                 TOutput::DevNull};
    const TCommand listByAddress = {{cli, "find", "--dir", dir, "--order", "address", "--phone", "00-00-00"},
                                    TOutput::DevNull};
    // The demo city's phones start at 20-00-00: a search that reads every record and finds none.
    const TCommand findNothing = {
        {cli, "find", "--dir", dir, "--phone", "10-00-00", "--count"}, TOutput::DevNull, true};
    const TCommand catFiles = {
        {"cat", (fs::path(dir) / kRecordsFile).string(), (fs::path(dir) / kNamesFile).string()},
        TOutput::DevNull};

    const std::string lines = RunProcess(countAll.Argv, TOutput::Keep).Out;
    const std::string commonLines =
        RunProcess({cli, "find", "--dir", dir, "--name", common, "--count"}, TOutput::Keep).Out;
    const std::string found = RunProcess(count.Argv, TOutput::Keep).Out;
    const std::string floorFound = RunProcess(countFloor.Argv, TOutput::Keep).Out;
    if (found != floorFound)
        throw std::runtime_error("the count's floor counts " + floorFound + ", find " + found);
    std::printf("counts: phonebook-cli and its floor %s, rg -c %s (lines holding the text in any column), "
                "sqlite3 %s; \"%s\" is in %s of %s lines\n\n",
                found.c_str(), RunProcess(rgCount.Argv, TOutput::Keep).Out.c_str(),
                RunProcess(sql.Argv, TOutput::Keep).Out.c_str(), common.c_str(), commonLines.c_str(),
                lines.c_str());
    const double files =
        static_cast<double>(FileSize(fs::path(dir) / kRecordsFile) + FileSize(fs::path(dir) / kNamesFile)) /
        1e6;
    const double n = std::stod(lines);

    std::printf("| whole process, %d pairs run A B A B | A median ms | B, the peer | B median ms | ratio "
                "(median of the pairs) | target |\n"
                "|---|---:|---|---:|---:|---|\n",
                repeat);
    PrintPair("`find --count --name`", PairProcesses(repeat, count, countFloor),
              "the same count by a plain program on one thread (`phonebook_count_floor`)", "<= 1.0");
    const TPairFigures c = PairProcesses(repeat, count, rgCount);
    PrintPair("`find --count --name`", c, "`rg -c -F` on the TSV", "<= 0.3");
    PrintPair("`find --count --name`", PairProcesses(repeat, count, sql), "`sqlite3` instr(name, ...) > 0",
              "<= 0.1");
    const TPairFigures all = PairProcesses(repeat, listAll, rgAll);
    PrintPair("`find` listing everything > /dev/null", all, "`rg -N ''` printing the TSV's lines > /dev/null",
              "<= 0.6");
    TCommand listPipe = listAll, rgPipe = rgAll;
    listPipe.Output = rgPipe.Output = TOutput::Pipe;
    const TPairFigures pipe = PairProcesses(repeat, listPipe, rgPipe);
    PrintPair("`find` listing everything into a pipe", pipe, "`rg -N ''` into a pipe", "<= 0.65");
    PrintPair("`find --name` listing \"" + common + "\"", PairProcesses(repeat, listCommon, rgCommon),
              "`rg -N -F` printing its lines", "<= 0.6");
    PrintPair("`find --order name` listing everything > /dev/null",
              PairProcesses(repeat, listByName, listAll), "`find` listing everything in file order",
              "<= 1.2");
    PrintPair("`find --order address` listing everything > /dev/null",
              PairProcesses(repeat, listByAddress, listAll), "`find` listing everything in file order",
              "<= 1.2");
    PrintPair("`find --phone 10-00-00 --count` (no match: start, load, scan)",
              PairProcesses(repeat, findNothing, catFiles), "`cat` Address.dbd Address.dbn > /dev/null",
              "<= 1.0");

    std::printf(
        "\n| whole process | value | limit | limit value | ratio | target |\n|---|---:|---|---:|---:|---|\n");
    // Peak memory over the program's own start, each beside `--version` in pairs.
    const TPairFigures countPeak = PairProcesses(5, countAll, version);
    const TPairFigures listPeak = PairProcesses(5, listAll, version);
    const double start = Median({countPeak.BPeakMb, listPeak.BPeakMb});
    std::printf("| the program's own start: peak memory (MB) of `phonebook-cli --version` | %.2f | | | | |\n",
                start);
    Print({"peak memory (MB) beyond the start, `find --phone 00-00-00 --count`", countPeak.APeakMb - start,
           "size of .dbd + .dbn (MB)", files, "<= 1.01"});
    Print({"peak memory (MB) beyond the start, `find` listing everything", listPeak.APeakMb - start,
           "size of .dbd + .dbn (MB)", files, "<= 1.01"});
    Print({"cost a line (ns), `find` listing everything > /dev/null", all.AMs * 1e6 / n, "`rg` a line (ns)",
           all.BMs * 1e6 / n, ""});
    Print({"cost a line (ns), into a pipe", pipe.AMs * 1e6 / n, "`rg` a line (ns)", pipe.BMs * 1e6 / n, ""});
    Print({"cost a line (ns), `find --count --name`", c.AMs * 1e6 / n, "`rg -c` a line (ns)", c.BMs * 1e6 / n,
           ""});
    return 0;
}

// The cost a line of the listing of everything at two sizes of city, as whole processes run in
// pairs, the larger city's beside the smaller's: each pair's ratio over the ratio of their lines,
// so a cost that grows faster than the lines shows above 1 in one run, whatever the machine's mood
// of the hour. rg on the two TSVs beside it.
int Scale(const std::map<std::string, std::string>& o) {
    const int repeat = o.count("repeat") ? std::stoi(o.at("repeat")) : 11;
    const std::string cli = Need(o, "cli");
    const std::string small = Need(o, "small");
    const std::string large = Need(o, "large");
    auto lines = [&](const std::string& dir) {
        return std::stod(
            RunProcess({cli, "find", "--dir", dir, "--phone", "00-00-00", "--count"}, TOutput::Keep).Out);
    };
    const double smallLines = lines(small), largeLines = lines(large);
    const double growth = largeLines / smallLines;
    std::printf(
        "| whole process, %d pairs run A B A B, cost a line | %.0f lines (ns) | %.0f lines (ns) | ratio "
        "(median of the pairs) | target |\n|---|---:|---:|---:|---|\n",
        repeat, largeLines, smallLines);
    auto row = [&](const std::string& figure, const TCommand& a, const TCommand& b,
                   const std::string& target) {
        const TPairFigures f = PairProcesses(repeat, a, b);
        const double ratio = f.Ratio / growth;
        std::string verdict;
        if (!target.empty())
            verdict = target + (ratio <= std::stod(target.substr(3)) ? " ok" : " MISSED");
        std::printf("| %s | %.2f | %.2f | %.2f | %s |\n", figure.c_str(), f.AMs * 1e6 / largeLines,
                    f.BMs * 1e6 / smallLines, ratio, verdict.c_str());
        std::fflush(stdout);
    };
    for (TOutput output : {TOutput::DevNull, TOutput::Pipe}) {
        const std::string where = output == TOutput::DevNull ? " > /dev/null" : " into a pipe";
        row("`find` listing everything" + where,
            {{cli, "find", "--dir", large, "--phone", "00-00-00"}, output},
            {{cli, "find", "--dir", small, "--phone", "00-00-00"}, output}, "<= 1.05");
        row("`rg -N ''` printing the TSV's lines" + where,
            {{"rg", "-N", "--no-config", "", Need(o, "large-tsv")}, output},
            {{"rg", "-N", "--no-config", "", Need(o, "small-tsv")}, output}, "");
    }
    return 0;
}

// A CSV of lines whose names all differ, as a list of people (not a city of few surnames) has them:
// the build's name table and name order at their dearest.
int DistinctCsv(const std::map<std::string, std::string>& o) {
    const long lines = std::stol(Need(o, "lines"));
    std::ofstream out(Need(o, "out"), std::ios::binary);
    static const char* const kSurnames[] = {"Иванов",  "Петров", "Сидоров", "Кузнецов",
                                            "Смирнов", "Попов",  "Волков"};
    static const char* const kStreets[] = {"Ленина ул.", "Мира пр-т", "Гагарина ул.", "Победы ул.",
                                           "Садовая ул."};
    std::mt19937 random(1);
    out << HeaderLine() << '\n';
    std::string line;
    for (long i = 0; i < lines; ++i) {
        line = std::to_string(1000000 + (i * 7919) % 8000000) + ',' + kSurnames[random() % 7] +
               std::to_string(i) + " И.И.," + kStreets[random() % 5] + ',' + std::to_string(1 + i % 150) +
               ',' + std::to_string(i % 300) + ',' + std::to_string(i % 9999) + '\n';
        out << line;
    }
    return out ? 0 : 1;
}

// build of a CSV beside sqlite3 importing the same file into a new database, as whole processes
// in pairs, each run into a fresh folder and a fresh database; their peak memory beside the CSV's
// size.
int Build(const std::map<std::string, std::string>& o) {
    const int repeat = o.count("repeat") ? std::stoi(o.at("repeat")) : 5;
    const std::string cli = Need(o, "cli");
    const std::string csv = Need(o, "csv");
    const std::string work = Need(o, "work");
    const std::string figure = Need(o, "figure");
    const std::string target = o.count("target") ? o.at("target") : "";
    const std::string out = work + "/build-out", db = work + "/import.sqlite";
    const TCommand build{
        {"sh", "-c", "rm -rf \"$1\" && exec \"$2\" build --out \"$1\" \"$3\"", "sh", out, cli, csv},
        TOutput::DevNull,
        true};
    const TCommand import{
        {"sh", "-c", "rm -f \"$1\" && exec sqlite3 \"$1\" \".import --csv $2 directory\"", "sh", db, csv},
        TOutput::DevNull,
        true};
    const TPairFigures f = PairProcesses(repeat, build, import);
    std::printf("| %s, %d pairs | %.0f | %.0f | %.2f | %s |\n", figure.c_str(), repeat, f.AMs, f.BMs, f.Ratio,
                target.empty()
                    ? ""
                    : (target + (f.Ratio <= std::stod(target.substr(3)) ? " ok" : " MISSED")).c_str());
    std::printf("| peak memory (MB) of the same | %.0f | %.0f | CSV %.0f MB | |\n", f.APeakMb, f.BPeakMb,
                static_cast<double>(std::filesystem::file_size(csv)) / 1e6);
    std::fflush(stdout);
    std::filesystem::remove_all(out);
    std::filesystem::remove(db);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: phonebook_bench needle|common|run|peak|tsv|whole|scale|distinct-csv|build "
                     "--option value ...\n");
        return 2;
    }
    try {
        const std::string command = argv[1];
        auto o = ParseOptions(argc, argv, 2);
        if (command == "needle") {
            TDirectoryStore store;
            store.LoadDirectory(Need(o, "dir"));
            std::printf("%s\n", Win1251ToUtf8(NeedleOf(store)).c_str());
            return 0;
        }
        if (command == "common") {
            TDirectoryStore store;
            store.LoadDirectory(Need(o, "dir"));
            std::printf("%s\n", Win1251ToUtf8(CommonNameOf(store)).c_str());
            return 0;
        }
        if (command == "run")
            return Run(o);
        if (command == "peak")
            return Peak(o);
        if (command == "tsv")
            return Tsv(o);
        if (command == "whole")
            return Whole(o);
        if (command == "scale")
            return Scale(o);
        if (command == "distinct-csv")
            return DistinctCsv(o);
        if (command == "build")
            return Build(o);
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", ExceptionDisplayText(e.Message()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
