#include "tools/directory_image.h"

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "tools/directory_order.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw Exception(what + ": " + std::strerror(error));
}

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// One data file under its temporary name until Commit; removed when it goes out of scope uncommitted.
class TPendingFile {
public:
    TPendingFile(const fs::path& folder, const char* name) : final_(folder / name) {
        std::string pattern = (folder / ("." + std::string(name) + ".XXXXXX")).string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0)
            Fail("Cannot create a file in " + folder.string(), errno);
        temp_ = pattern;
        ::fchmod(fd_, 0666 & ~CurrentUmask());  // as an ordinary new file, not mkstemp's 0600
    }
    ~TPendingFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty())
            ::unlink(temp_.c_str());
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    void Write(const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Fail("Cannot write " + final_.filename().string(), n < 0 ? errno : ENOSPC);
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    // Makes the contents durable; after this only the rename is left.
    void Finish() {
        if (::fsync(fd_) != 0)
            Fail("Cannot write " + final_.filename().string(), errno);
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            Fail("Cannot write " + final_.filename().string(), errno);
    }
    void Commit() {
        if (::rename(temp_.c_str(), final_.c_str()) != 0)
            Fail("Cannot rename " + temp_ + " to " + final_.string(), errno);
        temp_.clear();
    }

private:
    fs::path final_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace

void SaveDirectoryImage(const fs::path& folder, const TDirectoryImage& image) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw Exception("Cannot create " + folder.string() + ": " + ec.message());

    const std::vector<std::int32_t> byAddress = AddressOrder(image.Records, image.Streets);
    const std::vector<std::int32_t> byName =
        NameOrder(image.Records, std::span<const char>(image.Names.data(), image.Names.size()));

    std::string streets;
    for (const std::string& s : image.Streets) {
        streets += s;
        streets += "\r\n";
    }

    TPendingFile records(folder, kRecordsFile), names(folder, kNamesFile), streetFile(folder, kStreetsFile),
        addressIndex(folder, kAddressIndexFile), nameIndex(folder, kNameIndexFile);
    records.Write(image.Records.data(), image.Records.size() * sizeof(TAddressRecord));
    names.Write(image.Names.data(), image.Names.size());
    streetFile.Write(streets.data(), streets.size());
    addressIndex.Write(byAddress.data(), byAddress.size() * sizeof(std::int32_t));
    nameIndex.Write(byName.data(), byName.size() * sizeof(std::int32_t));
    for (TPendingFile* f : {&records, &names, &streetFile, &addressIndex, &nameIndex})
        f->Finish();
    for (TPendingFile* f : {&records, &names, &streetFile, &addressIndex, &nameIndex})
        f->Commit();
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
