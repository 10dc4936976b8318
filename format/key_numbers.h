#pragma once
// Keys numbered 0, 1, 2... as they first come, in one array of slots (open addressing) that holds
// a part of each key's hash and its number, the keys themselves in the order of their numbers:
// where every record's name differs, std::unordered_map's node for each key and its rehashes were
// a large part of a build.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

template <class K>
class TKeyNumbers {
public:
    // Room for n keys without growing.
    void Reserve(std::size_t n) {
        std::size_t size = 64;
        while (size < 2 * n)
            size *= 2;
        if (size > slots_.size())
            Rehash(size);
        keys_.reserve(n);
    }

    // The key's number; added tells whether it came first now (its number is then the count of
    // the keys before it).
    std::uint32_t Number(K key, bool& added) {
        if ((keys_.size() + 1) * 2 > slots_.size())
            Rehash(std::max<std::size_t>(64, slots_.size() * 2));
        const std::uint64_t hash = Hash(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            TSlot& s = slots_[i];
            if (s.Number == kNone) {
                s = {tag, static_cast<std::uint32_t>(keys_.size())};
                keys_.push_back(key);
                added = true;
                return s.Number;
            }
            if (s.Tag == tag && keys_[s.Number] == key) {
                added = false;
                return s.Number;
            }
        }
    }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    struct TSlot {
        std::uint32_t Tag = 0;
        std::uint32_t Number = kNone;
    };

    static std::uint64_t Hash(K key) {
        if constexpr (std::is_integral_v<K>)
            return static_cast<std::uint64_t>(key) * std::uint64_t{0x9E3779B97F4A7C15};
        else
            return std::hash<K>{}(key);
    }

    void Rehash(std::size_t size) {
        slots_.assign(size, TSlot{});
        mask_ = size - 1;
        for (std::size_t n = 0; n < keys_.size(); ++n) {
            const std::uint64_t hash = Hash(keys_[n]);
            std::size_t i = hash & mask_;
            while (slots_[i].Number != kNone)
                i = (i + 1) & mask_;
            slots_[i] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(n)};
        }
    }

    std::vector<TSlot> slots_;
    std::size_t mask_ = 0;
    std::vector<K> keys_;  // by number
};
