#include "format/directory_image.h"

#include "format/directory_order.h"
#include "format/on_threads.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>

namespace {

template <class T>
std::span<const char> BytesOf(std::span<const T> items) {
    return {reinterpret_cast<const char*>(items.data()), items.size_bytes()};
}

}  // namespace

std::string StreetsFileText(const std::vector<std::string>& streets) {
    std::string text;
    for (const std::string& s : streets) {
        text += s;
        text += kStreetLineEnd;
    }
    return text;
}

std::span<const char> RecordsFileBytes(std::span<const TAddressRecord> records) { return BytesOf(records); }

std::span<const char> IndexFileBytes(std::span<const std::int32_t> entries) { return BytesOf(entries); }

namespace {

void InTurn(const TDirectoryImage& image, const std::function<void(const TImageFile&)>& write,
            const std::function<void(const char*)>& tell) {
    tell("sorting by address");
    const std::vector<std::int32_t> byAddress =
        image.AddressIndex ? *image.AddressIndex : AddressOrder(image.Records, image.Streets);
    tell("sorting by name");
    const std::vector<std::int32_t> byName =
        image.NameIndex
            ? *image.NameIndex
            : NameOrder(image.Records, std::span<const char>(image.Names.data(), image.Names.size()));
    const std::string streets = StreetsFileText(image.Streets);

    tell("writing");
    write({kRecordsFile, RecordsFileBytes(image.Records)});
    write({kNamesFile, {image.Names.data(), image.Names.size()}});
    write({kStreetsFile, {streets.data(), streets.size()}});
    write({kAddressIndexFile, IndexFileBytes(byAddress)});
    write({kNameIndexFile, IndexFileBytes(byName)});
}

// The sorts beside the writes, each index written as soon as it is sorted: the writes of a large
// directory wait mostly for the disk, and the sorts do not.
void AtOnce(const TDirectoryImage& image, const std::function<void(const TImageFile&)>& write,
            const std::function<void(const char*)>& tell) {
    std::vector<std::int32_t> byAddress, byName;
    std::atomic<bool> addressDone = false;
    const std::string streets = StreetsFileText(image.Streets);
    std::vector<std::unique_ptr<TBeside>> jobs;
    auto start = [&](auto work) { jobs.push_back(std::make_unique<TBeside>(work)); };
    // One sort after the other, so that one sort's tables are held at a time.
    start([&] {
        byAddress = image.AddressIndex ? *image.AddressIndex : AddressOrder(image.Records, image.Streets);
        write({kAddressIndexFile, IndexFileBytes(byAddress)});
        std::vector<std::int32_t>().swap(byAddress);
        addressDone = true;
        byName = image.NameIndex ? *image.NameIndex
                                 : NameOrder(image.Records,
                                             std::span<const char>(image.Names.data(), image.Names.size()));
        write({kNameIndexFile, IndexFileBytes(byName)});
    });
    start([&] { write({kRecordsFile, RecordsFileBytes(image.Records)}); });
    start([&] { write({kNamesFile, {image.Names.data(), image.Names.size()}}); });
    start([&] { write({kStreetsFile, {streets.data(), streets.size()}}); });
    // What is waited for, told as it goes: a sort still running, then the files written so far.
    constexpr auto kWhile = std::chrono::milliseconds(100);
    static constexpr const char* kWritten[] = {
        "writing", "writing, 1 of 5 files written", "writing, 2 of 5 files written",
        "writing, 3 of 5 files written", "writing, 4 of 5 files written"};
    const char* told = nullptr;
    for (;;) {
        std::size_t done = 0;
        for (const auto& job : jobs)
            done += job->Done();
        if (done == jobs.size())
            break;
        const char* now = !addressDone       ? "sorting by address"
                          : !jobs[0]->Done() ? "sorting by name"
                                             : kWritten[done];
        if (now != told)
            tell(told = now);
        for (const auto& job : jobs)
            if (!job->Done()) {
                job->WaitFor(kWhile);
                break;
            }
    }
    for (const auto& job : jobs)
        job->Wait();
}

}  // namespace

void ForEachImageFile(const TDirectoryImage& image, const std::function<void(const TImageFile&)>& write,
                      const std::function<void(const char*)>& step, TImageWrites writes) {
    auto tell = [&](const char* what) {
        if (step)
            step(what);
    };
    if (writes == TImageWrites::AtOnce)
        AtOnce(image, write, tell);
    else
        InTurn(image, write, tell);
}
