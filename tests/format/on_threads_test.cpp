// Work on threads: every part done once, and a part's failure thrown on the calling thread once
// all the parts have ended, not the end of the program.
#include "format/on_threads.h"
#include "format/phone_digits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(OnThreads, EveryPartIsDoneOnceAndAFailureComesBackAfterAllEnded) {
    for (const std::size_t failing : {std::size_t{0}, std::size_t{3}, std::size_t{7}}) {
        std::vector<std::atomic<int>> done(8);
        EXPECT_THROW(RunInParts(8,
                                [&](std::size_t p) {
                                    ++done[p];
                                    if (p == failing)
                                        throw std::runtime_error("part");
                                }),
                     std::runtime_error)
            << failing;
        for (std::size_t p = 0; p < done.size(); ++p)
            EXPECT_EQ(done[p].load(), 1) << "part " << p << ", failing " << failing;
    }
}

TEST(OnThreads, WorkBesideGivesItsFailureToWait) {
    std::atomic<bool> ran = false;
    TBeside ok([&] { ran = true; });
    ok.Wait();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ok.Done());

    TBeside failing([] { throw std::runtime_error("beside"); });
    EXPECT_THROW(failing.Wait(), std::runtime_error);
    EXPECT_NO_THROW(failing.Wait());  // thrown once
}

// A large city's longest phone is read in parts: wherever the longest lies, in the first part, on
// a part's border or in the last, shorter part, and with a sign.
TEST(OnThreads, TheLongestPhoneIsFoundInWhicheverPartItLies) {
    constexpr std::size_t n = (std::size_t{1} << 20) * 3 + 5;  // three parts, the last one longer
    std::vector<TAddressRecord> records(n);
    for (const std::size_t at : {std::size_t{0}, n / 3 - 1, n / 3, 2 * (n / 3), n - 1}) {
        for (const std::int32_t phone : {1234567, -12345678}) {
            records[at].Phone = phone;
            EXPECT_EQ(LongestPhoneDigitsInParts(records), PhoneDigits(phone)) << "at " << at;
            records[at].Phone = 0;
        }
    }
    EXPECT_EQ(LongestPhoneDigitsInParts(records), kShortPhoneDigits);
    EXPECT_EQ(LongestPhoneDigitsInParts({}), kShortPhoneDigits);
}
