// The set switch given any folder a user or an attacker could have left. The first bytes of the
// input choose what the output folder holds before a build: its .phonebook (none, a build's, the
// user's own folder, a link to another folder, a file, an unmarked one), its "current" (a build's,
// a link out of the folder, a folder, a file, a link to a missing set or to a set that is a link),
// each of the five names (a build's link, a plain file, a link to a file outside, a folder, a
// FIFO, missing), leftovers in .phonebook, and how many readers hold the folder open; the rest are the
// bytes of the edition built. Then a build runs, and another once the readers let go. Checked:
// nothing outside the output folder changes, whatever happens; a refusal is exactly the planted
// cases and touches nothing; a build that goes through shows its edition whole under the five
// names, keeps the user's own entries, leaves every reader its own edition whole (its index files
// re-read at a sort, a plain folder's too), and the second build keeps one set alone.

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "fuzz_check.h"
#include "producer/set_switch.h"
#include "support/directory_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry under root, not following links: its kind and its bytes or its link's target.
using TTree = std::map<std::string, std::string>;

TTree Snapshot(const fs::path& root) {
    TTree tree;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec)))
        return tree;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string key = p.string().substr(root.string().size());
        const fs::file_status st = fs::symlink_status(p);
        if (fs::is_symlink(st))
            tree[key] = "link " + fs::read_symlink(p).string();
        else if (fs::is_directory(st))
            tree[key] = "folder";
        else if (fs::is_fifo(st))
            tree[key] = "fifo";
        else
            tree[key] = "file " + ReadBytes(p);
    }
    return tree;
}

// A small edition of its own from the input's bytes: every record names a name and a street that
// exist, so a reader's view can be compared byte for byte.
TDirectoryImage Edition(std::string_view bytes) {
    TDirectoryImage image;
    const std::size_t n =
        bytes.empty() ? 1 : 1 + static_cast<std::size_t>(static_cast<unsigned char>(bytes[0]) % 5);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = i + 1 < bytes.size() ? bytes[i + 1] : 'A';
        const auto offset = static_cast<std::int32_t>(image.Names.size());
        image.Names += std::string(1 + i % 3, static_cast<char>('A' + (static_cast<unsigned char>(c) % 26)));
        image.Names += '\0';
        image.Streets.push_back("S" + std::to_string(static_cast<unsigned char>(c)));
        image.Records.push_back(MakeRecord(static_cast<std::int32_t>(i + static_cast<unsigned char>(c)),
                                           offset, "1", 1, 1, static_cast<std::int16_t>(i + 1)));
    }
    // Orders of its own, so that no sort runs (the orders have targets of their own): the names
    // backwards, the addresses as filed.
    image.NameIndex.emplace();
    image.AddressIndex.emplace();
    for (std::size_t i = 0; i < n; ++i) {
        image.NameIndex->push_back(static_cast<std::int32_t>(n - 1 - i));
        image.AddressIndex->push_back(static_cast<std::int32_t>(i));
    }
    return image;
}

// The five names as they read, a missing or unreadable one as "-".
std::vector<std::string> Shown(const fs::path& out) {
    std::vector<std::string> files;
    for (const char* name : kDataFiles) {
        std::error_code ec;
        files.push_back(fs::is_regular_file(out / name, ec) ? ReadBytes(out / name) : "-");
    }
    return files;
}

std::vector<std::string> ImageFiles(const TDirectoryImage& image) {
    std::vector<std::string> files;
    ForEachImageFile(image, [&](const TImageFile& f) { files.emplace_back(f.Bytes.data(), f.Bytes.size()); });
    return files;
}

struct TReader {
    std::unique_ptr<TDirectoryStore> Store = std::make_unique<TDirectoryStore>();
    std::vector<std::int32_t> NameOrder;
};

std::vector<std::int32_t> NameOrder(TDirectoryStore& store) {
    store.SetOrder(skName);
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < store.RecordCount(); ++i)
        order.push_back(store.Order()[static_cast<std::size_t>(i)]);
    store.SetOrder(skPhone);
    return order;
}

std::size_t SetsIn(const fs::path& sets) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(sets))
        n += e.path().filename().string().starts_with(kSetPrefix);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kPlan = 9;
    if (size < kPlan)
        return 0;
    const auto pick = [&](std::size_t i, int kinds) { return data[i] % kinds; };
    const std::string_view rest(reinterpret_cast<const char*>(data) + kPlan, size - kPlan);

    TTempDir root;
    const fs::path out = root / "out", outside = root / "outside", sets = out / kSetsFolder;
    fs::create_directories(outside / "folder");
    WriteBytes(outside / "keep", "the user's own file");
    WriteBytes(outside / "folder" / "Address.dbd", "someone else's");
    fs::create_directories(out);
    WriteBytes(out / "notes.txt", "the user's own notes");

    const TDirectoryImage first = Edition(rest.substr(0, rest.size() / 2));
    const TDirectoryImage second = Edition(rest.substr(rest.size() / 2));

    // .phonebook
    const int folderKind = pick(0, 7);
    enum { kNone, kBuilt, kUsers, kLinkOut, kFile, kEmpty, kUnmarked };
    bool refuse = false;
    switch (folderKind) {
    case kNone: break;
    case kBuilt:
    case kUnmarked:
        SaveDirectoryImage(out, first);
        if (folderKind == kUnmarked)
            fs::remove(sets / kSetsMarker);
        break;
    case kUsers:
        fs::create_directory(sets);
        WriteBytes(sets / "contacts", "the user's contacts");
        refuse = true;
        break;
    case kLinkOut:
        fs::create_directory_symlink(outside / "folder", sets);
        refuse = true;
        break;
    case kFile:
        WriteBytes(sets, "a file");
        refuse = true;
        break;
    case kEmpty: fs::create_directory(sets); break;
    }
    const bool ours = folderKind == kBuilt || folderKind == kUnmarked || folderKind == kEmpty;

    // current
    if (ours) {
        const fs::path current = sets / kCurrentSet;
        switch (pick(1, 8)) {
        case 1:
            fs::remove(current), fs::create_directory_symlink(outside / "folder", current), refuse = true;
            break;
        case 2:
            fs::remove(current), fs::create_directory_symlink("../../outside/folder", current), refuse = true;
            break;
        case 3: fs::remove(current), fs::create_directory(current), refuse = true; break;
        case 4: fs::remove(current), WriteBytes(current, "a file"), refuse = true; break;
        case 5: fs::remove(current), fs::create_directory_symlink("set.missing", current); break;
        case 6:
            fs::remove(current);
            fs::create_directory_symlink(outside / "folder", sets / "set.evil");
            fs::create_directory_symlink("set.evil", current);
            refuse = true;
            break;
        case 7: fs::remove(current); break;
        default: break;
        }
        // Leftovers of a build's own naming that point out of the folder: removed as links alone.
        if (data[7] & 1)
            fs::create_directory_symlink(outside / "folder", sets / "set.linked");
        if (data[7] & 2)
            fs::create_symlink(outside / "keep", sets / "link.Address.dbd");
        if (data[7] & 4)
            fs::create_directory_symlink(outside / "folder", sets / "current.set.zzzzzz");
        // An entry of the user's in the sets folder: kept in a marked one, refused in an unmarked one.
        if (data[7] & 8) {
            WriteBytes(sets / "mine", "the user's entry");
            refuse = refuse || folderKind != kBuilt;
        }
    }

    // The five names: a link of another's making, a folder or a FIFO is refused before anything
    // is written.
    for (int f = 0; f < 5; ++f) {
        const fs::path name = out / kDataFiles[f];
        const int kind = pick(2 + static_cast<std::size_t>(f), 6);
        if (kind == 0)
            continue;
        std::error_code ec;
        fs::remove(name, ec);
        if (kind == 1)
            WriteBytes(name, "plain " + std::to_string(f));
        else if (kind == 2)
            fs::create_symlink(outside / "keep", name), refuse = true;
        else if (kind == 3)
            fs::create_directory(name), refuse = true;
        else if (kind == 4)
            refuse = ::mkfifo(name.c_str(), 0600) == 0 || refuse;
    }

    // Readers that hold the folder through the build. A name order the load found is the one every
    // sort reads after; one missing at the load may appear later, from the same set.
    std::vector<TReader> readers(static_cast<std::size_t>(pick(8, 3)));
    std::error_code missing;
    const bool nameOrderThere = fs::exists(fs::symlink_status(out / kNameIndexFile, missing));
    for (TReader& r : readers) {
        try {
            r.Store->LoadDirectory(out);
        } catch (const Exception&) {}
        r.NameOrder = NameOrder(*r.Store);
    }
    std::vector<std::vector<TAddressRecord>> seen;
    for (TReader& r : readers)
        seen.emplace_back(r.Store->Records().begin(), r.Store->Records().end());

    const TTree outsideBefore = Snapshot(outside), outBefore = Snapshot(out);
    bool refused = false, failed = false;
    try {
        SaveDirectoryImage(out, second);
    } catch (const ERefusedFolder&) {
        refused = true;
    } catch (const Exception&) {
        failed = true;
    }
    FUZZ_CHECK(Snapshot(outside) == outsideBefore);
    FUZZ_CHECK(refused == refuse);
    if (refused) {
        FUZZ_CHECK(Snapshot(out) == outBefore);
        return 0;
    }
    FUZZ_CHECK(!failed);
    FUZZ_CHECK(Shown(out) == ImageFiles(second));
    FUZZ_CHECK(ReadBytes(out / "notes.txt") == "the user's own notes");
    FUZZ_CHECK(fs::is_regular_file(sets / kSetsMarker));
    if (ours && (data[7] & 8))
        FUZZ_CHECK(ReadBytes(sets / "mine") == "the user's entry");
    FUZZ_CHECK(!fs::exists(fs::symlink_status(sets / "set.linked")));
    // Each reader still reads the edition it loaded, its index files too.
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const auto records = readers[i].Store->Records();
        FUZZ_CHECK(
            records.size() == seen[i].size() &&
            (records.empty() || std::memcmp(records.data(), seen[i].data(), records.size_bytes()) == 0));
        if (nameOrderThere)
            FUZZ_CHECK(NameOrder(*readers[i].Store) == readers[i].NameOrder);
    }
    FUZZ_CHECK(SetsIn(sets) <= 1 + readers.size());

    // Once the readers let go, the next build keeps its own set alone.
    readers.clear();
    SaveDirectoryImage(out, first);
    FUZZ_CHECK(Shown(out) == ImageFiles(first));
    FUZZ_CHECK(SetsIn(sets) == 1);
    FUZZ_CHECK(Snapshot(outside) == outsideBefore);
    return 0;
}
