#include "directory/big_array.h"

#include "directory/exceptions.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

TRawPages::TRawPages(std::size_t bytes) {
    if (bytes == 0)
        return;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        ThrowOutOfMemory();
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage)
        ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    data_ = p;
    bytes_ = bytes;
}

void TRawPages::Shrink(std::size_t bytes) {
    if (bytes >= bytes_)
        return;
    if (bytes == 0) {
        *this = TRawPages();
        return;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t keep = (bytes + page - 1) / page * page;
    if (keep < bytes_)
        ::munmap(static_cast<char*>(data_) + keep, bytes_ - keep);
    bytes_ = bytes;
}

TRawPages::~TRawPages() {
    if (data_)
        ::munmap(data_, bytes_);
}

TRawPages& TRawPages::operator=(TRawPages&& other) noexcept {
    if (this != &other) {
        if (data_)
            ::munmap(data_, bytes_);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}
