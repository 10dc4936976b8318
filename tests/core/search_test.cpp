#include "directory/exceptions.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::int32_t> ItemsOf(const TChoice& c) { return {c.Items().begin(), c.Items().end()}; }

std::vector<std::int32_t> OrderOf(const TDirectoryStore& s) { return {s.Order().begin(), s.Order().end()}; }

TDialogFields Fields(TSearchKind kind) {
    TDialogFields f;
    f.PhoneText = "000000";
    f.Kind = kind;
    return f;
}

TEST(ReadCriteria, ConvertsThePhoneFirstAndAlways) {
    TDialogFields f = Fields(skName);
    f.PhoneText = "12ab";
    f.KvartText = "zz";
    try {
        ReadCriteria(f);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12ab' is not a valid integer value");
    }
    f.PhoneText = "000000";
    EXPECT_THROW(ReadCriteria(f), EConvertError);  // the apartment is converted whatever the kind
    f.KvartText = "";
    TSearchCriteria c = ReadCriteria(f);
    EXPECT_EQ(c.KvartWanted, 0);
    EXPECT_EQ(c.StreetWanted, 0);  // no street chosen
    EXPECT_EQ(c.Kind, skName);
}

TEST(ReadCriteria, BoundsTheHouseAndMarksUnencodableTexts) {
    TDialogFields f = Fields(skAddress);
    f.StreetIndex = 2;
    f.House = "123456789";
    TSearchCriteria c = ReadCriteria(f);
    EXPECT_EQ(c.StreetWanted, 3);
    EXPECT_EQ(std::string(c.HouseWanted.data()), "123456789");
    EXPECT_FALSE(c.HouseUnmatchable);
    f.House = "1234567890";
    EXPECT_TRUE(ReadCriteria(f).HouseUnmatchable);
    f.House = std::nullopt;
    EXPECT_TRUE(ReadCriteria(f).HouseUnmatchable);
    f.Name = std::nullopt;
    EXPECT_TRUE(ReadCriteria(f).NameUnmatchable);
}

class MatchTest : public ::testing::Test {
protected:
    std::string names;
    TAddressRecord rec{};
    TSearchCriteria Address(std::int32_t street, std::string house, std::int32_t kvart) {
        TSearchCriteria c;
        c.Kind = skAddress;
        c.StreetWanted = street;
        std::copy(house.begin(), house.end(), c.HouseWanted.begin());
        c.KvartWanted = kvart;
        return c;
    }
    TSearchCriteria Name(std::string text) {
        TSearchCriteria c;
        c.Kind = skName;
        c.NameWanted = Cp1251(text);
        return c;
    }
    void SetUp() override {
        names = Cp1251("ИВАНОВ И.И.") + std::string("\0\0", 2) + Cp1251("ПЕТРОВ") + '\0';
        rec = MakeRecord(123456, 0, Cp1251("33-А"), 7, 100, 2);
    }
};

TEST_F(MatchTest, AddressRule) {
    const std::string h = Cp1251("33-А");
    struct Case {
        const char* what;
        TSearchCriteria c;
        bool match;
    } cases[] = {
        {"street only", Address(2, "", 0), true},
        {"other street", Address(3, "", 0), false},
        {"house and apartment", Address(2, h, 7), true},
        {"house in lower case", Address(2, Cp1251("33-а"), 0), false},
        {"house without hyphen", Address(2, Cp1251("33А"), 0), false},
        // The house is compared whole: neither a start nor an end of it is the house.
        {"the house's start", Address(2, "33", 0), false},
        {"the house's first digit", Address(2, "3", 0), false},
        {"the house's end", Address(2, Cp1251("3-А"), 0), false},
        {"the house and more", Address(2, Cp1251("33-АБ"), 0), false},
        {"house alone, any apartment", Address(2, h, 0), true},
        {"other apartment", Address(2, h, 8), false},
        {"apartment 70000", Address(2, "", 70000), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordMatches(c.c, rec, names), c.match) << c.what;

    TSearchCriteria tooLong = Address(2, "", 0);
    tooLong.HouseUnmatchable = true;
    EXPECT_FALSE(RecordMatches(tooLong, rec, names));

    // A plain house is not the start of a longer one either way round.
    const TAddressRecord plain = MakeRecord(1, 0, "33", 0, 0, 2);
    EXPECT_TRUE(RecordMatches(Address(2, "33", 0), plain, names));
    EXPECT_FALSE(RecordMatches(Address(2, h, 0), plain, names));
    EXPECT_FALSE(RecordMatches(Address(2, "3", 0), plain, names));
    EXPECT_FALSE(RecordMatches(Address(2, "330", 0), plain, names));

    // Fields are widened with their sign.
    TAddressRecord neg = MakeRecord(1, 0, "", -1, 0, -1);
    EXPECT_TRUE(RecordMatches(Address(-1, "", -1), neg, names));
    EXPECT_FALSE(RecordMatches(Address(65535, "", 0), neg, names));
}

TEST_F(MatchTest, NameRule) {
    struct Case {
        const char* text;
        bool match;
    } cases[] = {
        {"ИВАН", true},          {"НОВ И", true},   {"И.И.", true},    {"ИВАНОВ И.И.", true},
        {"ИВАНОВ И.И.!", false}, {"иванов", false}, {"ПЕТРОВ", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordMatches(Name(c.text), rec, names), c.match) << c.text;

    TAddressRecord empty = MakeRecord(1, 12, "", 0, 0, 1);  // points at a NUL
    EXPECT_FALSE(RecordMatches(Name("И"), empty, names));
    TAddressRecord outside = MakeRecord(1, 1000, "", 0, 0, 1);
    EXPECT_FALSE(RecordMatches(Name("И"), outside, names));
    TSearchCriteria unencodable = Name("ИВАН");
    unencodable.NameUnmatchable = true;
    EXPECT_FALSE(RecordMatches(unencodable, rec, names));
}

TEST_F(MatchTest, PhoneRule) {
    TSearchCriteria c;
    c.Kind = skPhone;
    for (std::int32_t any : {0, -1, INT32_MIN}) {
        c.PhoneWanted = any;
        EXPECT_TRUE(RecordMatches(c, rec, names)) << any;
    }
    c.PhoneWanted = 123456;
    EXPECT_TRUE(RecordMatches(c, rec, names));
    c.PhoneWanted = 123457;
    EXPECT_FALSE(RecordMatches(c, rec, names));
}

TEST(Choice, AssignGetAndCountAtTheirBounds) {
    TChoice choice;
    EXPECT_EQ(choice.GetCount(), 0);
    EXPECT_EQ(choice.Get(0), -1);
    TBigArray<std::int32_t> items(3);
    items[0] = 10;
    items[1] = 20;
    items[2] = 30;
    choice.Assign(std::move(items));
    EXPECT_EQ(choice.GetCount(), 3);
    EXPECT_EQ(choice.Get(0), 10);
    EXPECT_EQ(choice.Get(2), 30);
    for (std::int32_t bad : {-1, 3, 4, INT32_MAX, INT32_MIN})
        EXPECT_EQ(choice.Get(bad), -1) << bad;
    choice.Assign(TBigArray<std::int32_t>(0));
    EXPECT_EQ(choice.GetCount(), 0);
    EXPECT_EQ(choice.Get(0), -1);
}

// Six records on two streets; the name order is reversed, the address order groups street 2 first.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TFixtureEntry> e = {
            {111111, "ALPHA", 1, "1", 1, 0}, {222222, "BETA", 2, "2", 2, 0},
            {333333, "GAMMA", 1, "1", 3, 0}, {444444, "ALPHABET", 2, "4", 4, 0},
            {555555, "DELTA", 1, "5", 5, 0}, {222222, "EPSILON", 2, "2", 6, 0},
        };
        WriteDirectory(dir.Path(), e, {"ONE", "TWO"}, std::vector<std::int32_t>{1, 3, 5, 0, 2, 4},
                       std::vector<std::int32_t>{5, 4, 3, 2, 1, 0});
        store.LoadDirectory(dir.Path());
    }
    std::vector<std::int32_t> Find(const TDialogFields& f) {
        SearchDirectory(store, ReadCriteria(f), choice);
        return ItemsOf(choice);
    }
    TTempDir dir;
    TDirectoryStore store;
    TChoice choice;
};

TEST_F(SearchTest, EachKindInEachOrder) {
    TDialogFields all = Fields(skPhone);
    TDialogFields phone = Fields(skPhone);
    phone.PhoneText = "222222";
    TDialogFields name = Fields(skName);
    name.Name = "ALPHA";
    TDialogFields street = Fields(skAddress);
    street.StreetIndex = 0;
    TDialogFields house = Fields(skAddress);
    house.StreetIndex = 1;
    house.House = "2";
    house.KvartText = "0";

    using V = std::vector<std::int32_t>;
    struct Case {
        TSearchKind order;
        V all, phone, name, street, house;
    } cases[] = {
        {skPhone, {0, 1, 2, 3, 4, 5}, {1, 5}, {0, 3}, {0, 2, 4}, {1, 5}},
        {skName, {5, 4, 3, 2, 1, 0}, {5, 1}, {3, 0}, {4, 2, 0}, {5, 1}},
        {skAddress, {1, 3, 5, 0, 2, 4}, {1, 5}, {3, 0}, {0, 2, 4}, {1, 5}},
    };
    for (const Case& c : cases) {
        store.SetOrder(c.order);
        EXPECT_EQ(Find(all), c.all) << c.order;
        EXPECT_EQ(Find(phone), c.phone) << c.order;
        EXPECT_EQ(Find(name), c.name) << c.order;
        EXPECT_EQ(Find(street), c.street) << c.order;
        EXPECT_EQ(Find(house), c.house) << c.order;
    }
}

TEST_F(SearchTest, ASecondSearchReplacesTheFirstInTheOrderCurrentThen) {
    TDialogFields all = Fields(skPhone);
    EXPECT_EQ(Find(all).size(), 6u);
    store.SetOrder(skName);
    EXPECT_EQ(ItemsOf(choice), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));  // kept until a search
    TDialogFields none = Fields(skPhone);
    none.PhoneText = "999999";
    EXPECT_TRUE(Find(none).empty());
    EXPECT_EQ(choice.GetCount(), 0);
    TDialogFields emptyName = Fields(skName);
    EXPECT_TRUE(Find(emptyName).empty());
    TDialogFields noStreet = Fields(skAddress);  // street number 0: no record has it
    EXPECT_TRUE(Find(noStreet).empty());
}

TEST_F(SearchTest, EverythingInTheFileOrderNeedsNoArrayAndKeepsItsBounds) {
    // Every record in the file order, also after a trip through an index order: entry i is record
    // i, and Get stays -1 outside the count as for any selection.
    for (TSearchKind before : {skPhone, skName}) {
        store.SetOrder(before);
        store.SetOrder(skPhone);
        EXPECT_EQ(Find(Fields(skPhone)), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5})) << before;
        EXPECT_TRUE(choice.Items().IsFileOrder()) << before;
        EXPECT_EQ(choice.GetCount(), 6);
        for (std::int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(choice.Get(i), i);
        for (std::int32_t bad : {-1, 6, 7, INT32_MAX, INT32_MIN})
            EXPECT_EQ(choice.Get(bad), -1) << bad;
    }
    // Everything in another order, or part of the file order, is an array again.
    store.SetOrder(skName);
    EXPECT_EQ(Find(Fields(skPhone)), (std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
    EXPECT_FALSE(choice.Items().IsFileOrder());
    EXPECT_EQ(choice.Get(0), 5);
    EXPECT_EQ(choice.Get(6), -1);
    store.SetOrder(skPhone);
    TDialogFields phone = Fields(skPhone);
    phone.PhoneText = "222222";
    EXPECT_EQ(Find(phone), (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(choice.Get(1), 5);
    EXPECT_EQ(choice.Get(2), -1);
}

TEST_F(SearchTest, EverythingInAnIndexOrderKeepsItsRecordsWhenTheOrderChanges) {
    // The selection of every position shares the order's table; a sort without a new search, to
    // another index order, to the file order or to a short index file, leaves it as it was.
    const std::vector<std::int32_t> byName = {5, 4, 3, 2, 1, 0};
    store.SetOrder(skName);
    EXPECT_EQ(Find(Fields(skPhone)), byName);
    store.SetOrder(skAddress);
    EXPECT_EQ(ItemsOf(choice), byName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{1, 3, 5, 0, 2, 4}));
    EXPECT_EQ(Find(Fields(skPhone)), (std::vector<std::int32_t>{1, 3, 5, 0, 2, 4}));

    store.SetOrder(skName);
    EXPECT_EQ(Find(Fields(skPhone)), byName);
    store.SetOrder(skPhone);
    EXPECT_EQ(ItemsOf(choice), byName);
    EXPECT_TRUE(store.Order().IsFileOrder());

    store.SetOrder(skName);
    EXPECT_EQ(Find(Fields(skPhone)), byName);
    WriteBytes(dir / "Address.ina", IndexBytes({0, 1}));
    store.SetOrder(skName);  // the positions the short file leaves keep the order before
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 3, 2, 1, 0}));
    EXPECT_EQ(ItemsOf(choice), byName);
    EXPECT_EQ(choice.Get(0), 5);
    EXPECT_EQ(choice.Get(6), -1);
    EXPECT_EQ(Find(Fields(skPhone)), (std::vector<std::int32_t>{0, 1, 3, 2, 1, 0}));
}

TEST_F(SearchTest, AnOrderThatRepeatsARecordListsItEachTime) {
    WriteBytes(dir / "Address.ina", IndexBytes({4, 3}));
    store.SetOrder(skName);
    EXPECT_EQ(Find(Fields(skPhone)), (std::vector<std::int32_t>{4, 3, 2, 3, 4, 5}));
}

}  // namespace
