// Texts typed into every field at their worst, through the dialog's fields, the criteria and the
// search: a 100,000-character name, a house of 10 characters, numbers far outside 32 bits.

#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "hostile_support.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HostileText : public ::testing::Test {
protected:
    void SetUp() override {
        longName = std::string(100'000, '\xDF');  // "Я"
        WriteDirectory(dir.Path(),
                       {{111111, longName, 1, "0123456789", -32768, 0},  // a house of 10 bytes, no NUL
                        {222222, Cp1251("ИВАНОВ"), 1, Cp1251("33-А"), 32767, 0},
                        {333333, longName.substr(1), 2, "1", 1, 0}},
                       {Cp1251("ЛЕНИНА"), Cp1251("МИРА")});
        // WriteDirectory cuts the house to its 10 bytes: the first record's field holds no NUL.
        store.LoadDirectory(dir.Path());
    }
    std::vector<std::int32_t> Search(const TDialogFields& f) { return ::Search(store, f); }
    static std::string ConvertError(const TDialogFields& f) {
        try {
            ReadCriteria(f);
        } catch (const EConvertError& e) {
            return e.Message();
        }
        return "no error";
    }
    TTempDir dir;
    TDirectoryStore store;
    std::string longName;
};

TEST_F(HostileText, AHundredThousandCharacterNameIsSearchedWhole) {
    // Typed as the user would: lower case, UTF-8, turned into capitals and encoded.
    std::u16string typed(100'000, u'я');
    std::optional<std::string> encoded = Utf16ToWin1251(UpperText(typed));
    ASSERT_TRUE(encoded);
    TDialogFields f = Fields(skName);
    f.Name = *encoded;
    EXPECT_EQ(Search(f), (std::vector<std::int32_t>{0}));  // the other name is one character short
    f.Name = encoded->substr(1);
    EXPECT_EQ(Search(f), (std::vector<std::int32_t>{0, 2}));
    f.Name = *encoded + "\xDF";
    EXPECT_TRUE(Search(f).empty());
    f.Name = std::string(100'000, 'A');
    EXPECT_TRUE(Search(f).empty());
}

TEST_F(HostileText, AHouseOfTenCharactersMatchesNoRecord) {
    TDialogFields f = Fields(skAddress);
    f.StreetIndex = 0;
    f.House = "0123456789";  // the first record's House holds exactly these 10 bytes
    EXPECT_TRUE(ReadCriteria(f).HouseUnmatchable);
    EXPECT_TRUE(Search(f).empty());
    f.House = std::string(100'000, '1');
    EXPECT_TRUE(Search(f).empty());
    f.House = "012345678";
    EXPECT_TRUE(Search(f).empty());
    f.House = "33-" + Cp1251("А");
    EXPECT_EQ(Search(f), (std::vector<std::int32_t>{1}));
}

TEST_F(HostileText, NumbersOutsideTheirRangeFailOrMatchNothing) {
    TDialogFields f = Fields(skAddress);
    f.StreetIndex = 0;
    f.KvartText = "99999999999";
    EXPECT_EQ(ConvertError(f), "'99999999999' is not a valid integer value");
    f.KvartText = std::string(100'000, '9');
    EXPECT_EQ(ConvertError(f), "'" + f.KvartText + "' is not a valid integer value");
    f.KvartText = "70000";  // an integer, but no apartment can hold it
    EXPECT_TRUE(Search(f).empty());
    f.KvartText = "-32768";
    EXPECT_EQ(Search(f), (std::vector<std::int32_t>{0}));
    f.KvartText = "$7FFF";
    EXPECT_EQ(Search(f), (std::vector<std::int32_t>{1}));

    TDialogFields p = Fields(skPhone);
    p.PhoneText = "99999999999";
    EXPECT_EQ(ConvertError(p), "'99999999999' is not a valid integer value");
    p.PhoneText = "2147483647";
    EXPECT_TRUE(Search(p).empty());
    p.PhoneText = "-2147483648";  // 0 or less: any phone
    EXPECT_EQ(Search(p).size(), 3u);
    // The phone is converted first, whatever page the search is on.
    p.Kind = skName;
    p.PhoneText = std::string(100'000, ' ');
    p.Name = longName;
    EXPECT_EQ(ConvertError(p), "'" + p.PhoneText + "' is not a valid integer value");
}

TEST_F(HostileText, StreetChoicesOutsideTheListMatchNothing) {
    TDialogFields f = Fields(skAddress);
    for (int item : {-1, 2, 32766, -32769}) {
        f.StreetIndex = item;
        EXPECT_TRUE(Search(f).empty()) << item;
    }
}

}  // namespace
