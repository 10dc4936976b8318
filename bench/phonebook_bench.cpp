// phonebook_bench: the project's performance figures, each as a ratio to its limit measured in the same
// run. Every figure is the median of repeated runs; the subject and its limit take turns in one loop,
// so a noisy neighbour slows both alike.
//
//   phonebook_bench needle --dir DIR                            a name text to look for, UTF-8
//   phonebook_bench run --dir DIR [--repeat R] [--needle TEXT]  load, searches, orders
//   phonebook_bench peak --dir DIR                              peak memory with everything selected
//   phonebook_bench tsv --dir DIR --out FILE                    the directory as UTF-8 TSV, for rg and sqlite3
//   phonebook_bench whole --dir DIR --cli PATH --tsv FILE --db FILE --needle TEXT [--repeat R]
//                                                               find --count as a whole process beside rg, sqlite3

#include "bench/bench_util.h"

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/record_text.h"
#include "directory/win1251.h"
#include "search/search.h"

#include <fcntl.h>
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
    std::printf("| %s | %.2f | %s | %.2f | %.2f | %s |\n", r.Figure.c_str(), r.Ms, r.Limit.c_str(), r.LimitMs, ratio,
                verdict.c_str());
    std::fflush(stdout);
}

// Subject and limit in turns, repeat times each after one warm-up of both.
std::pair<double, double> Pair(int repeat, const std::function<double()>& subject, const std::function<double()>& limit) {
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
                recordBytes / 1e6, nameBytes / 1e6, Win1251ToUtf8(needle).c_str(), repeat);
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
                sum += static_cast<std::uint32_t>(records[i].Phone) + static_cast<std::uint16_t>(records[i].Street);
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
    auto search = [&](const TSearchCriteria& c, std::int32_t* count = nullptr) {
        TChoice choice;
        double t = TimeMs([&] { SearchDirectory(store, c, choice); });
        if (count)
            *count = choice.GetCount();
        return t;
    };

    TSearchCriteria phone = Criteria(skPhone);
    phone.PhoneWanted = records[n / 2].Phone;
    TSearchCriteria address = Criteria(skAddress);
    address.StreetWanted = records[n / 3].Street;
    std::memcpy(address.HouseWanted.data(), HouseText(records[n / 3]).data(), HouseText(records[n / 3]).size());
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
        {"name search", &name, memchrNames, "memchr over the names", "<= 4"},
        {"list everything (phone 00-00-00)", &all, plainPass, "plain pass over the records", "<= 2"},
    };
    for (TKind& k : kinds) {
        std::int32_t count = 0;
        search(*k.c, &count);
        auto [s, l] = Pair(repeat, [&] { return search(*k.c); }, k.limit);
        k.fileOrderMs = s;
        Print({std::string(k.what) + ", file order (" + std::to_string(count) + " found)", s, k.limitName, l, k.target});
        if (k.c == &name) {
            // The search has to read every record's NameOffset too: its floor is both passes.
            auto [s2, l2] = Pair(repeat, [&] { return search(*k.c); }, [&] { return plainPass() + memchrNames(); });
            Print({"name search, file order", s2, "plain pass over the records + memchr over the names", l2, ""});
        }
    }
    for (TSearchKind order : {skName, skAddress}) {
        store.SetOrder(order);
        const char* orderName = order == skName ? "name order" : "address order";
        for (TKind& k : kinds) {
            const double fileMs = k.fileOrderMs;
            auto [s, l] = Pair(repeat, [&] { return search(*k.c); }, [&] { return fileMs; });
            Print({std::string(k.what) + ", " + orderName, s, "the same search in file order", l, "<= 2.5"});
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

int Peak(const std::map<std::string, std::string>& o) {
    const fs::path dir = Need(o, "dir");
    TDirectoryStore store;
    store.LoadDirectory(dir);
    TChoice choice;
    SearchDirectory(store, Criteria(skPhone), choice);
    const double files = static_cast<double>(FileSize(dir / kRecordsFile) + FileSize(dir / kNamesFile));
    const double hwm = static_cast<double>(StatusKb("VmHWM:")) * 1024;
    PrintHeader();
    Print({"peak memory (VmHWM, MB), " + std::to_string(choice.GetCount()) + " selected", hwm / 1e6,
           "size of .dbd + .dbn (MB)", files / 1e6, "<= 1.45"});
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

// Runs a command to its end; gives the wall time and what it wrote to stdout.
double RunProcess(const std::vector<std::string>& argv, std::string* output) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        throw std::runtime_error("pipe");
    auto start = BenchClock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    std::string text;
    char buf[4096];
    ssize_t got;
    while ((got = ::read(pipeFd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(got));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double ms = Ms(start, BenchClock::now());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (output)
        *output = text;
    return ms;
}

int Whole(const std::map<std::string, std::string>& o) {
    const int repeat = o.count("repeat") ? std::stoi(o.at("repeat")) : 11;
    const std::string needle = Need(o, "needle");
    std::string sqlNeedle;
    for (char ch : needle)
        sqlNeedle += ch == '\'' ? std::string("''") : std::string(1, ch);
    const std::vector<std::string> cli = {Need(o, "cli"), "find", "--dir", Need(o, "dir"), "--count", "--name", needle};
    const std::vector<std::string> rg = {"rg", "-c", "-F", "--", needle, Need(o, "tsv")};
    const std::vector<std::string> sql = {
        "sqlite3", Need(o, "db"), "SELECT count(*) FROM directory WHERE instr(name, '" + sqlNeedle + "') > 0;"};
    std::string cliOut, rgOut, sqlOut;
    RunProcess(cli, &cliOut);
    RunProcess(rg, &rgOut);
    RunProcess(sql, &sqlOut);
    std::vector<double> a, b, c;
    for (int i = 0; i < repeat; ++i) {
        a.push_back(RunProcess(cli, nullptr));
        b.push_back(RunProcess(rg, nullptr));
        c.push_back(RunProcess(sql, nullptr));
    }
    std::printf("counts: phonebook-cli %s, rg -c %s (lines holding the text in any column), sqlite3 %s\n\n",
                cliOut.c_str(), rgOut.c_str(), sqlOut.c_str());
    PrintHeader();
    Print({"phonebook-cli find --count --name, whole process", Median(a), "rg -c on the UTF-8 TSV", Median(b), "<= 0.7"});
    Print({"phonebook-cli find --count --name, whole process", Median(a), "sqlite3 instr(name, ...) > 0", Median(c),
           "<= 0.1"});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: phonebook_bench needle|run|peak|tsv|whole --option value ...\n");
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
        if (command == "run")
            return Run(o);
        if (command == "peak")
            return Peak(o);
        if (command == "tsv")
            return Tsv(o);
        if (command == "whole")
            return Whole(o);
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", ExceptionDisplayText(e.Message()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
