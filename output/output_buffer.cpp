#include "output/output_buffer.h"

#include <fcntl.h>
#if PHONEBOOK_SHUFFLE_DECODE
#include <cpuid.h>
#endif
#include <sys/stat.h>

void TOutputBuffer::GrowPipe(std::FILE* stream) {
#ifdef F_SETPIPE_SZ
    const int fd = stream ? ::fileno(stream) : -1;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<std::size_t>(size) < kPipeBytes)
        ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipeBytes));  // refused past the system's limit
#else
    (void)stream;
#endif
}

#if PHONEBOOK_SHUFFLE_DECODE

#include <array>
#include <bit>
#include <tmmintrin.h>

namespace {

// A listing's names are Cyrillic capitals, spaces and the dots of initials. Windows-1251's letters
// 0xC0 to 0xFF are U+0410 to U+044F, in UTF-8 D0 90 to D0 BF and D1 80 to D1 8F: a lead byte and
// the byte less 0x30 (less 0x70 from 0xF0 on). Eight bytes of letters and printable ASCII are made
// at once: each byte's pair (lead, trail) side by side, and a shuffle by which of them are letters
// keeps the trail alone of an ASCII byte.
struct TLetterShuffles {
    std::array<std::array<std::uint8_t, 16>, 256> masks{};
    std::array<std::uint8_t, 256>
        counts{};  // of letters: the bytes the eight grow by (no popcnt in the baseline)
    constexpr TLetterShuffles() {
        for (unsigned letters = 0; letters < 256; ++letters) {
            counts[letters] = static_cast<std::uint8_t>(std::popcount(letters));
            unsigned at = 0;
            for (unsigned i = 0; i < 8; ++i) {
                if ((letters >> i) & 1)
                    masks[letters][at++] = static_cast<std::uint8_t>(2 * i);
                masks[letters][at++] = static_cast<std::uint8_t>(2 * i + 1);
            }
            while (at < 16)
                masks[letters][at++] = 0x80;  // a zero byte
        }
    }
};
constexpr TLetterShuffles kLetterShuffles;

}  // namespace

// One question to the processor, not the compiler's full survey of it: __builtin_cpu_supports
// brings in a start-up routine that asks every feature, and in a virtual machine each question is
// a trip to the host, paid by every run of the program, a decoding one or not.
const bool TOutputBuffer::kHaveShuffle = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
}();

[[gnu::target("ssse3")]] char* TOutputBuffer::DecodeToNulShuffled(char* out, const char* text,
                                                                  std::size_t limit, std::size_t& length) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::uint32_t* table = Table().entries.data();
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xD0));
    const __m128i belowLetters = _mm_set1_epi8(static_cast<char>(0xBF));  // as signed bytes: -65
    const __m128i belowF0 = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i belowPrintable = _mm_set1_epi8(31);
    const __m128i zero = _mm_setzero_si128();
    std::size_t k = 0;
    while (limit - k >= 8) {
        std::uint64_t w;
        std::memcpy(&w, in + k, 8);
        const std::size_t nul = FirstNul(w);
        const unsigned before = (1u << nul) - 1;  // the bytes ahead of the NUL
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
        // Signed, a letter is -64 to -1, printable ASCII 32 to 127.
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(v, belowLetters), _mm_cmplt_epi8(v, zero));
        const __m128i ascii = _mm_cmpgt_epi8(v, belowPrintable);
        const auto letters = static_cast<unsigned>(_mm_movemask_epi8(letter)) & before;
        const auto plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letter, ascii))) & before;
        if (plain != before) {
            // Another byte before the NUL (a control byte, punctuation of 0x80 to 0xBF): this
            // word a byte at a time.
            for (const std::size_t stop = k + nul; k < stop; ++k)
                out = PutOne(out, table[in[k]]);
        } else {
            const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(v, belowF0), letter);  // 0xF0 to 0xFF
            const __m128i leads = _mm_sub_epi8(lead, high);                          // D0, or D1
            const __m128i trails = _mm_sub_epi8(_mm_sub_epi8(v, _mm_and_si128(letter, _mm_set1_epi8(0x30))),
                                                _mm_and_si128(high, _mm_set1_epi8(0x40)));
            const __m128i pairs = _mm_unpacklo_epi8(leads, trails);
            const __m128i mask =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLetterShuffles.masks[letters].data()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pairs, mask));
            out += nul + kLetterShuffles.counts[letters];
            k += nul;
        }
        if (nul < 8) {
            length = k;
            return out;
        }
    }
    return DecodeTailToNul(out, in, k, limit, length);
}

#endif
