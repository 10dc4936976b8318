// phonebook_count_floor: the least a count of the records whose name holds a text can do, as a plain
// program on one thread that a user could write in an afternoon: map the two files, find the text
// in the names front to back, mark the names it falls in, and count the records that point at a
// marked name. `find --count --name` is set beside it as a whole process.
//
//   phonebook_count_floor RECORDS NAMES TEXT     TEXT in the names' own bytes (Windows-1251)

#include "format/record_layout.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct TMapped {
    const char* Data = nullptr;
    std::size_t Size = 0;
};

// The whole file, read-only; flags as mmap takes them.
TMapped Map(const char* path, int flags) {
    const int fd = ::open(path, O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(path);
        std::exit(1);
    }
    TMapped m;
    m.Size = static_cast<std::size_t>(st.st_size);
    if (m.Size > 0) {
        void* p = ::mmap(nullptr, m.Size, PROT_READ, flags, fd, 0);
        if (p == MAP_FAILED) {
            std::perror(path);
            std::exit(1);
        }
        m.Data = static_cast<const char*>(p);
    }
    ::close(fd);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || argv[3][0] == '\0') {
        std::fprintf(stderr, "usage: phonebook_count_floor RECORDS NAMES TEXT\n");
        return 2;
    }
    // Every record is read, so its pages are all brought in at once; the names only where the
    // scan reads them, as it does anyway.
    const TMapped records = Map(argv[1], MAP_PRIVATE | MAP_POPULATE);
    const TMapped names = Map(argv[2], MAP_PRIVATE);
    const char* text = argv[3];
    const std::size_t length = std::strlen(text);

    // A bit for each byte of the names, set at the first byte of a name that holds the text.
    std::vector<std::uint64_t> marked(names.Size / 64 + 1, 0);
    for (std::size_t at = 0; at + length <= names.Size;) {
        const void* hit = ::memmem(names.Data + at, names.Size - at, text, length);
        if (!hit)
            break;
        const auto where = static_cast<std::size_t>(static_cast<const char*>(hit) - names.Data);
        std::size_t start = where;
        while (start > 0 && names.Data[start - 1] != '\0')
            --start;
        marked[start / 64] |= std::uint64_t{1} << (start % 64);
        // The rest of this name can mark nothing more.
        const void* end = std::memchr(names.Data + where, '\0', names.Size - where);
        if (!end)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(end) - names.Data) + 1;
    }

    const std::size_t count = records.Size / sizeof(TAddressRecord);
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t offset;
        std::memcpy(&offset, records.Data + i * sizeof(TAddressRecord) + offsetof(TAddressRecord, NameOffset),
                    sizeof offset);
        const auto o = static_cast<std::uint32_t>(offset);
        found += o < names.Size && ((marked[o / 64] >> (o % 64)) & 1);
    }
    std::printf("%zu\n", found);
    return 0;
}
