#include "output/row_diff.h"

#include "format/directory_order.h"
#include "output/listing.h"
#include "output/output_buffer.h"
#include "output/shown_text.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Two editions of a city compared as rows, the six texts that find shows. Rows that are equal have
// equal phones, so both files are walked in order of phone number, a group of equal phones at a time,
// and rows are paired only inside a group. A directory made by build is in that order already; any
// other is put in it by one stable radix sort of its record numbers. The cost is two loads and a walk;
// only the differences are ever held apart.

namespace {

struct TSide {
    const TDirectoryStore& Store;
    std::vector<std::int32_t>
        ByPhone;  // record numbers in order of phone number, stable; empty: the file order

    const TAddressRecord& At(std::size_t i) const {
        return Store.Records()[ByPhone.empty() ? i : static_cast<std::size_t>(ByPhone[i])];
    }
};

bool SameRow(const TSide& a, const TAddressRecord& x, const TSide& b, const TAddressRecord& y) {
    return x.Phone == y.Phone && x.Kvart == y.Kvart && x.PostIndex == y.PostIndex &&
           SameShown(HouseText(x), HouseText(y)) && SameShown(a.Store.NameOf(x), b.Store.NameOf(y)) &&
           SameShown(a.Store.StreetOf(x), b.Store.StreetOf(y));
}

class TDiffWriter {
public:
    explicit TDiffWriter(std::FILE* stream) : out_(stream) {}
    void Put(char sign, const TDirectoryStore& store, const TAddressRecord& r) {
        row_.Make(store, r);
        out_.Put(sign);
        out_.Put('\t');
        PutRow(out_, TListFormat::Tsv, row_);
        ++count_;
    }
    std::size_t Count() const { return count_; }
    bool Finish() {
        out_.Flush();
        return out_.Good();
    }

private:
    TOutputBuffer out_;
    TRecordTexts row_;
    std::size_t count_ = 0;
};

// A hash of a row's shown texts (the phone is the group's): equal rows hash alike.
std::uint64_t RowHash(const TDirectoryStore& store, const TAddressRecord& r) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&](std::string_view text) {
        for (char c : text) {
            h ^= static_cast<unsigned char>(ShownByte(c));
            h *= 0x100000001b3ull;
        }
        h ^= 0xFF;  // the end of a text, so that "AB","C" is not "A","BC"
        h *= 0x100000001b3ull;
    };
    add(store.NameOf(r));
    add(store.StreetOf(r));
    add(HouseText(r));
    h ^= static_cast<std::uint16_t>(r.Kvart) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.PostIndex)) << 16;
    return h * 0x9E3779B97F4A7C15ull;
}

// One group of equal phones: the i-th occurrence of a row in old pairs with its i-th in new; what
// is left over is written, old's first, each side in file order.
struct TScratch {
    std::vector<char> OldPaired, NewPaired;
};

void DiffGroup(const TSide& oldSide, std::size_t oldBegin, std::size_t oldEnd, const TSide& newSide,
               std::size_t newBegin, std::size_t newEnd, TScratch& scratch, TDiffWriter& out) {
    const std::size_t p = oldEnd - oldBegin, q = newEnd - newBegin;
    std::vector<char>& oldPaired = scratch.OldPaired;
    std::vector<char>& newPaired = scratch.NewPaired;
    oldPaired.assign(p, 0);
    newPaired.assign(q, 0);
    constexpr std::size_t kSmall = 16;
    if (q <= kSmall) {
        for (std::size_t i = 0; i < p; ++i) {
            const TAddressRecord& x = oldSide.At(oldBegin + i);
            for (std::size_t j = 0; j < q; ++j) {
                if (!newPaired[j] && SameRow(oldSide, x, newSide, newSide.At(newBegin + j))) {
                    newPaired[j] = oldPaired[i] = 1;
                    break;
                }
            }
        }
    } else {
        // Many rows of one phone: new's rows by hash, each run of a hash in file order; the first
        // unpaired row of a run is where the next search in it starts.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byHash(q);
        for (std::size_t j = 0; j < q; ++j)
            byHash[j] = {RowHash(newSide.Store, newSide.At(newBegin + j)), static_cast<std::uint32_t>(j)};
        std::sort(byHash.begin(), byHash.end());
        std::vector<std::size_t> runStart(q);  // for the first entry of each run: its first unpaired entry
        for (std::size_t k = 0; k < q; ++k)
            runStart[k] = k;
        for (std::size_t i = 0; i < p; ++i) {
            const TAddressRecord& x = oldSide.At(oldBegin + i);
            const std::uint64_t h = RowHash(oldSide.Store, x);
            auto run =
                std::lower_bound(byHash.begin(), byHash.end(), std::pair<std::uint64_t, std::uint32_t>{h, 0});
            if (run == byHash.end() || run->first != h)
                continue;
            const std::size_t head = static_cast<std::size_t>(run - byHash.begin());
            std::size_t k = runStart[head];
            while (k < q && byHash[k].first == h && newPaired[byHash[k].second])
                ++k;
            runStart[head] = k;
            for (; k < q && byHash[k].first == h; ++k) {
                const std::uint32_t j = byHash[k].second;
                if (!newPaired[j] && SameRow(oldSide, x, newSide, newSide.At(newBegin + j))) {
                    newPaired[j] = oldPaired[i] = 1;
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < p; ++i)
        if (!oldPaired[i])
            out.Put('-', oldSide.Store, oldSide.At(oldBegin + i));
    for (std::size_t j = 0; j < q; ++j)
        if (!newPaired[j])
            out.Put('+', newSide.Store, newSide.At(newBegin + j));
}

}  // namespace

TRowDiff WriteRowDiff(std::FILE* stream, const TDirectoryStore& oldStore, const TDirectoryStore& newStore) {
    const TSide oldSide{oldStore, PhoneOrder(oldStore.Records())};
    const TSide newSide{newStore, PhoneOrder(newStore.Records())};

    TDiffWriter out(stream);
    TScratch scratch;
    const std::size_t n = oldStore.Records().size(), m = newStore.Records().size();
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        // The next phone of either side, and the group of it on each (possibly empty).
        std::int32_t phone = i < n && (j >= m || oldSide.At(i).Phone <= newSide.At(j).Phone)
                                 ? oldSide.At(i).Phone
                                 : newSide.At(j).Phone;
        std::size_t oldEnd = i, newEnd = j;
        while (oldEnd < n && oldSide.At(oldEnd).Phone == phone)
            ++oldEnd;
        while (newEnd < m && newSide.At(newEnd).Phone == phone)
            ++newEnd;
        if (oldEnd - i == 1 && newEnd - j == 1 && SameRow(oldSide, oldSide.At(i), newSide, newSide.At(j))) {
            // The common case: one row a phone on each side, unchanged.
        } else {
            DiffGroup(oldSide, i, oldEnd, newSide, j, newEnd, scratch, out);
        }
        i = oldEnd;
        j = newEnd;
    }
    const bool written = out.Finish();
    return {out.Count(), written};
}
