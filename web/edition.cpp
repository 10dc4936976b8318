#include "web/edition.h"

#include "format/phone_digits.h"
#include "format/set_layout.h"
#include "output/find_query.h"
#include "search/search.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hash of bytes a word at a time: the edition's name, made once at its load. An item's bytes
// may come in pieces (a mapped file's, a window at a time): the hash is the same as of the item
// given whole.
class TContentHash {
public:
    void Add(std::span<const char> bytes) {
        Feed(bytes);
        EndItem();
    }
    void Feed(std::span<const char> bytes) {
        if (bytes.empty())
            return;  // an empty item's bytes may be no pointer at all
        std::size_t i = 0;
        if (pending_ > 0) {
            i = std::min(bytes.size(), sizeof word_ - pending_);
            std::memcpy(word_ + pending_, bytes.data(), i);
            pending_ += i;
            if (pending_ < sizeof word_) {
                itemBytes_ += bytes.size();
                return;
            }
            MixWord(word_);
            pending_ = 0;
        }
        for (; i + 8 <= bytes.size(); i += 8)
            MixWord(bytes.data() + i);
        pending_ = bytes.size() - i;
        std::memcpy(word_, bytes.data() + i, pending_);
        itemBytes_ += bytes.size();
    }
    // The end of an item: its last bytes, then its length.
    void EndItem() {
        std::uint64_t tail = 0;
        std::memcpy(&tail, word_, pending_);
        Mix(tail);
        Mix(itemBytes_);
        pending_ = 0;
        itemBytes_ = 0;
    }
    std::string Text() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016" PRIx64, hash_);
        return text;
    }

private:
    void MixWord(const char* bytes) {
        std::uint64_t w;
        std::memcpy(&w, bytes, 8);
        Mix(w);
    }
    void Mix(std::uint64_t w) {
        hash_ = (hash_ ^ w) * 0x9E3779B97F4A7C15u;
        hash_ ^= hash_ >> 29;
    }
    std::uint64_t hash_ = 0x6A09E667F3BCC908u;
    char word_[8] = {};  // the bytes of an item's word not yet whole
    std::size_t pending_ = 0;
    std::uint64_t itemBytes_ = 0;
};

template <class T>
std::span<const char> BytesOf(std::span<const T> items) {
    return {reinterpret_cast<const char*>(items.data()), items.size_bytes()};
}

}  // namespace

TEdition::TEdition(const std::filesystem::path& folder, std::string seen) : seen_(std::move(seen)) {
    store_.LoadDirectory(folder);
    // Each order is read as a sort from the file order reads it, as find --order does, and kept.
    for (TSearchKind kind : {skName, skAddress}) {
        TEditionOrder& order = kind == skName ? byName_ : byAddress_;
        order.Unreadable = OrderUnreadableMessage(store_, folder, kind);
        if (!order.Unreadable.empty())
            continue;
        store_.SetOrder(kind);
        if (!store_.IsFileOrder())
            order.Table = store_.OrderTable();
        store_.SetOrder(skPhone);  // the table stays the order's: the store lets it go
        // Taking a mapped order checked every entry of it: those pages are not needed until a
        // request walks the order.
        if (order.Table)
            PagesNotNeededNow(order.Table->Data(), order.Table->Span().size_bytes());
    }
    // Every pass over the files here is made once, a window at a time (ReadOnce): what the load
    // read is not left counted in the server's memory, which then holds only what requests read.
    TContentHash hash;
    const std::span<const TAddressRecord> records = store_.Records();
    bool sorted = true;
    std::int32_t lastPhone = INT32_MIN;
    ReadOnce(records, [&](std::span<const TAddressRecord> window) {
        const auto byPhone = [](const TAddressRecord& a, const TAddressRecord& b) {
            return a.Phone < b.Phone;
        };
        sorted = sorted && window.front().Phone >= lastPhone &&
                 std::is_sorted(window.begin(), window.end(), byPhone);
        lastPhone = window.back().Phone;
        phoneDigits_ = std::max(phoneDigits_, LongestPhoneDigits(window));
        hash.Feed(BytesOf(window));
    });
    hash.EndItem();
    phoneSorted_ = sorted;
    ReadOnce(store_.Names(), [&hash](std::span<const char> window) { hash.Feed(window); });
    hash.EndItem();
    for (int i = 0; i < store_.Streets().Count(); ++i)
        hash.Add(store_.Streets()[i]);
    for (const TEditionOrder* order : {&byName_, &byAddress_}) {
        if (order->Table)
            ReadOnce(order->Table->Span(),
                     [&hash](std::span<const std::int32_t> window) { hash.Feed(BytesOf(window)); });
        hash.EndItem();
    }
    id_ = hash.Text();

    auto readable = [](const TEditionOrder& order) {
        return order.Unreadable.empty() ? std::optional(order.Table) : std::nullopt;
    };
    nameRuns_ = TNameRuns::Make(store_, readable(byName_), readable(byAddress_));
}

const TEditionOrder& TEdition::Order(TSearchKind kind) const {
    return kind == skName ? byName_ : kind == skAddress ? byAddress_ : byPhone_;
}

void TEdition::Search(const TSearchCriteria& criteria, TSearchKind kind, std::size_t from, std::size_t limit,
                      TMatches& matches) const {
    const TEditionOrder& order = Order(kind);
    if (criteria.Kind == skName && nameRuns_) {
        if (std::optional<TNamePage> page = nameRuns_->Page(store_, criteria, kind, from, limit)) {
            matches.AssignPage(page->Count, from, std::move(page->Rows));
            return;
        }
    }
    // In the file order by phone, the records of one phone stand together, in the file order.
    if (criteria.Kind == skPhone && criteria.PhoneWanted > 0 && !order.Table && phoneSorted_) {
        const std::span<const TAddressRecord> records = store_.Records();
        const std::int32_t wanted = criteria.PhoneWanted;
        const auto first = std::partition_point(
            records.begin(), records.end(), [wanted](const TAddressRecord& r) { return r.Phone < wanted; });
        const auto last = std::partition_point(
            first, records.end(), [wanted](const TAddressRecord& r) { return r.Phone == wanted; });
        std::vector<std::int32_t> few;
        few.reserve(static_cast<std::size_t>(last - first));
        for (auto r = first; r != last; ++r)
            few.push_back(static_cast<std::int32_t>(r - records.begin()));
        matches.AssignFew(std::move(few));
        return;
    }
    SearchDirectory(store_, order.Table, criteria, matches.Selection(), TSearchThreads::One);
}

std::string FolderEditionId(const std::filesystem::path& folder) {
    // FNV-1a over what each name shows now.
    std::uint64_t hash = 14695981039346656037u;
    auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211u;
    };
    char target[PATH_MAX];
    const std::string current = DataFilePath(folder, kCurrentSetPath);
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
    if (n > 0)
        add(target, static_cast<std::size_t>(n));
    for (const char* name : kDataFiles) {
        struct stat st {};
        if (::stat(DataFilePath(folder, name).c_str(), &st) != 0)
            continue;
        const std::int64_t facts[] = {static_cast<std::int64_t>(st.st_dev),
                                      static_cast<std::int64_t>(st.st_ino),
                                      st.st_size,
                                      st.st_mtim.tv_sec,
                                      st.st_mtim.tv_nsec,
                                      st.st_ctim.tv_sec,
                                      st.st_ctim.tv_nsec};
        add(name, 1);
        add(facts, sizeof facts);
    }
    char id[17];
    std::snprintf(id, sizeof id, "%016" PRIx64, hash);
    return id;
}

namespace {

constexpr std::int64_t kLookEvery = 1'000'000;  // ns

}  // namespace

TEditions::TEditions(std::filesystem::path folder, std::function<void(const std::string&)> log)
    : folder_(std::move(folder)), log_(std::move(log)) {}

void TEditions::Load() {
    const std::string id = FolderEditionId(folder_);
    Serve(std::make_shared<const TEdition>(folder_, id));
}

std::shared_ptr<const TEdition> TEditions::Served() const {
    std::lock_guard lock(serving_);
    return current_;
}

void TEditions::Serve(std::shared_ptr<const TEdition> edition) {
    std::lock_guard lock(serving_);
    current_.swap(edition);
    // The edition replaced is let go here, outside no lock but this one: its last holder may be a
    // request still running, which lets it go when it ends.
}

std::shared_ptr<const TEdition> TEditions::Current() {
    std::shared_ptr<const TEdition> current = Served();
    // The folder is looked at once a millisecond at the most: a build takes far longer than that,
    // and at tens of thousands of requests a second the five looks a request were most of one.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t next = nextLook_.load(std::memory_order_relaxed);
    if (now < next || !nextLook_.compare_exchange_strong(next, now + kLookEvery, std::memory_order_relaxed))
        return current;
    const std::string id = FolderEditionId(folder_);
    if (id == current->Seen())
        return current;
    // One request loads the new edition; the others go on with the current one meanwhile.
    std::unique_lock lock(loading_, std::try_to_lock);
    if (!lock.owns_lock())
        return current;
    current = Served();
    if (id == current->Seen() || id == failed_)
        return current;
    try {
        auto edition = std::make_shared<const TEdition>(folder_, id);
        Serve(edition);
        failed_.clear();
        log_("edition " + edition->Id() + ": " + std::to_string(edition->Store().RecordCount()) + " records");
        return edition;
    } catch (const Exception& e) {
        failed_ = id;
        log_("a new edition not taken up: " + LoadErrorMessage(e));
    } catch (const std::bad_alloc&) {
        failed_ = id;
        log_("a new edition not taken up: " + std::string(kOutOfMemoryText));
    }
    return current;
}
