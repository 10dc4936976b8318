#include "directory/file_io.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FileIo, ReadsAndSeeksAnExistingFile) {
    TTempDir dir;
    WriteBytes(dir / "f", "hello");
    int h = FileOpen((dir / "f").string(), fmOpenRead);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileSeek(h, 0, soFromEnd), 5);
    EXPECT_EQ(FileSeek(h, 0, soFromBeginning), 0);
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(FileRead(h, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 7), "helloxx");  // the rest of the buffer is untouched
    EXPECT_EQ(FileRead(h, buf, sizeof buf), 0);
    FileClose(h);
}

TEST(FileIo, FailsWithoutThrowingAndNeverCreates) {
    TTempDir dir;
    const std::string missing = (dir / "missing").string();
    EXPECT_EQ(FileOpen(missing, fmOpenRead), -1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(FileOpen(dir.Path().string(), fmOpenRead), -1);  // a folder is not a file
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(FileOpen((dir / "fifo").string(), fmOpenRead), -1);  // and does not block
    char buf[4] = "abc";
    EXPECT_EQ(FileRead(-1, buf, 3), -1);
    EXPECT_EQ(std::string(buf), "abc");
    EXPECT_EQ(FileSeek(-1, 0, soFromEnd), -1);
    FileClose(-1);
}
