#pragma once
// The tsv listing's fast line: written from the record straight into the output buffer, from the
// same homes as every format's six texts (NameRoom and the name's NUL, PutDecimal, the decoding of
// output/output_buffer.h); a line it cannot take goes to PutRow, and FormatTest holds the two alike.

#include "directory/directory_store.h"
#include "output/listing.h"
#include "output/output_buffer.h"
#include "output/record_text.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// tsv, the listing of everything: a line is written straight from the record into the buffer's
// room after one check of it, each number in place and the name decoded in the pass that finds its
// end; the street, one of a few thousand lines, is decoded once, not once a record.
class TTsvLines {
public:
    explicit TTsvLines(const TDirectoryStore& store);

    void Put(TOutputBuffer& out, const TAddressRecord& record) const {
        const int streetLine = store_.StreetLineOf(record);
        const TLine* street = Kept(streetLine);
        const std::string_view streetBytes =
            street || streetLine < 0 ? std::string_view() : store_.Streets()[streetLine];
        const std::size_t room = kRoomBesideStreet + (street ? street->length + kCopyStep
                                                             : TOutputBuffer::DecodeRoom(streetBytes.size()));
        if (room > TOutputBuffer::kCapacity) {
            PutSlowly(out, record);  // a street longer than the buffer
            return;
        }
        char* o = out.Reserve(room);
        o = PutDecimal(o, record.Phone);
        *o++ = '\t';
        // The name as NameAt finds it: up to its NUL or the end of the names.
        const std::string_view rest = NameRoom(names_, record.NameOffset);
        const std::size_t limit = std::min(rest.size(), kLongestName);
        std::size_t length = 0;
        o = TOutputBuffer::DecodeToNul(o, rest.data(), limit, length);
        if (length == limit && limit < rest.size()) {
            PutSlowly(out, record);  // nothing of the line is committed yet
            return;
        }
        *o++ = '\t';
        if (street) {
            const char* from = decoded_.data() + street->begin;
            for (std::size_t k = 0; k < street->length; k += kCopyStep)
                std::memcpy(o + k, from + k, kCopyStep);
            o += street->length;
        } else {
            o = TOutputBuffer::Decode(o, streetBytes);
        }
        *o++ = '\t';
        std::size_t houseLength = 0;
        o = TOutputBuffer::DecodeToNul(o, record.House, kHouseBytes, houseLength);
        *o++ = '\t';
        o = PutDecimal(o, record.Kvart);
        *o++ = '\t';
        o = PutDecimal(o, record.PostIndex);
        *o++ = '\n';
        out.Commit(o);
    }

private:
    struct TLine {
        std::size_t begin = 0;
        std::size_t length = 0;
        bool kept = false;
    };
    static constexpr std::size_t kCopyStep = 16;
    // A longer name goes the way of PutRow, which takes it a piece at a time.
    static constexpr std::size_t kLongestName = 256;
    // The three numbers, the six separators, the name at its longest and the house.
    static constexpr std::size_t kRoomBesideStreet = 3 * TRecordTexts::kNumberRoom + 6 +
                                                     TOutputBuffer::DecodeRoom(kLongestName) +
                                                     TOutputBuffer::DecodeRoom(kHouseBytes);

    const TLine* Kept(int line) const {
        if (line < 0 || static_cast<std::size_t>(line) >= lines_.size())
            return nullptr;
        const TLine& l = lines_[static_cast<std::size_t>(line)];
        return l.kept ? &l : nullptr;
    }
    // A line the fast way cannot take, written as PutRow writes it.
    void PutSlowly(TOutputBuffer& out, const TAddressRecord& record) const;

    const TDirectoryStore& store_;
    std::span<const char> names_;
    std::string decoded_;
    std::vector<TLine> lines_;
};
