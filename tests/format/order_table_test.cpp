// The table of orders that sorting, find --order and check read: each kind of search has its row,
// and each index file belongs to one order.
#include "format/orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace {

TEST(OrderTable, EachKindOneRowAndEachIndexFileOneOrder) {
    std::set<std::string_view> names;
    std::set<std::string> indexFiles;
    int fileOrders = 0;
    for (const TOrderTraits& order : kOrders) {
        SCOPED_TRACE(order.Name);
        EXPECT_TRUE(names.insert(order.Name).second) << "a name given twice";
        EXPECT_EQ(OrderNamed(order.Name), order.Kind);
        ASSERT_NE(OrderOf(order.Kind), nullptr);
        EXPECT_EQ(OrderOf(order.Kind)->Name, order.Name) << "a kind given twice";
        if (!order.IndexFile) {
            ++fileOrders;
            continue;
        }
        EXPECT_TRUE(indexFiles.insert(order.IndexFile).second) << "an index file of two orders";
        EXPECT_NE(std::find(std::begin(kDataFiles), std::end(kDataFiles), std::string_view(order.IndexFile)),
                  std::end(kDataFiles));
        EXPECT_TRUE(IsIndexFile(order.IndexFile));
    }
    EXPECT_EQ(fileOrders, 1) << "one order is the records' own";
    for (TSearchKind kind : {skAddress, skName, skPhone})
        EXPECT_NE(OrderOf(kind), nullptr) << kind;
    EXPECT_EQ(OrderOf(static_cast<TSearchKind>(0)), nullptr);
    for (const char* file : {kRecordsFile, kNamesFile, kStreetsFile})
        EXPECT_FALSE(IsIndexFile(file)) << file;
    for (std::string_view unknown : {"", "Name", "phone ", "file"})
        EXPECT_EQ(OrderNamed(unknown), std::nullopt) << unknown;
}

}  // namespace
