// The six columns' traits, which the listings, the CSV and the grid read.
#include "format/columns.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

TEST(Columns, KeysAndTitlesTellTheColumnsApartAndHeadTheLine) {
    std::set<std::string_view> keys, titles;
    std::string line;
    for (const TColumnTraits& column : kColumns) {
        EXPECT_TRUE(keys.insert(column.Key).second) << column.Key;
        EXPECT_TRUE(titles.insert(column.Title).second) << column.Title;
        EXPECT_EQ(&Traits(column.Column), &column);
        EXPECT_EQ(&kColumns[ColumnIndex(column.Column)], &column);
        line += (line.empty() ? "" : ";") + std::string(column.Key);
    }
    EXPECT_EQ(HeaderLine(';'), line);
    EXPECT_EQ(HeaderLine(), "phone,name,street,house,kvart,index");
    // What json writes bare: the numbers of the record.
    for (TColumn number : {TColumn::Phone, TColumn::Kvart, TColumn::Index})
        EXPECT_FALSE(Traits(number).Text) << Traits(number).Key;
    for (TColumn text : {TColumn::Name, TColumn::Street, TColumn::House})
        EXPECT_TRUE(Traits(text).Text) << Traits(text).Key;
}

}  // namespace
