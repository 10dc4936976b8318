#include "format/directory_image.h"

#include "format/directory_order.h"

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

void ForEachImageFile(const TDirectoryImage& image, const std::function<void(const TImageFile&)>& write,
                      const std::function<void(const char*)>& step) {
    auto tell = [&](const char* what) {
        if (step)
            step(what);
    };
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
