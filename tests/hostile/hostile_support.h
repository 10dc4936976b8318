#pragma once
// What the hostile-input tests share: reproducible random bytes, and a search run from the
// dialog's fields as the browser runs it.

#include "search/search.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Fields of a search of the given kind, the phone at its reset value "000000".
inline TDialogFields Fields(TSearchKind kind) {
    TDialogFields f;
    f.PhoneText = "000000";
    f.Kind = kind;
    return f;
}

// The record numbers a search from these fields selects.
inline std::vector<std::int32_t> Search(const TDirectoryStore& store, const TDialogFields& fields) {
    TChoice choice;
    SearchDirectory(store, ReadCriteria(fields), choice);
    return {choice.Items().begin(), choice.Items().end()};
}

// Fast enough to fill hundreds of megabytes in a fraction of a second.
inline std::string RandomBytes(std::size_t size, std::uint64_t seed) {
    std::string out(size, '\0');
    std::uint64_t state = seed;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::memcpy(out.data() + i, &z, 8);
    }
    for (; i < size; ++i)
        out[i] = static_cast<char>(seed >> (8 * (i % 8)));
    return out;
}
