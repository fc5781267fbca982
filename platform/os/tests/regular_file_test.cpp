// Readers open only regular files, and read settings-sized files under a cap.
#include "platform/os/regular_file.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RegularFile, ADeviceAFifoAndAFolderAreRefusedAtOnce) {
    TestFolder tmp;
    const std::string fifo = tmp / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); // no writer: a blocking open would wait forever
    const std::string file = tmp / "plain.txt";
    std::ofstream(file) << "a=1\n";
    for (const std::string& path : {std::string("/dev/zero"), fifo, tmp.path()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(os::isRegularFile(path));
        EXPECT_EQ(os::openRegularFile(path), nullptr);
        std::string text = "before";
        const os::TextFileStatus status = os::readCappedTextFile(path, text);
        EXPECT_EQ(status, os::TextFileStatus::NotRegular);
        EXPECT_EQ(os::textFileRefusal(status), "Not a regular file");
        EXPECT_TRUE(text.empty());
    }
    EXPECT_TRUE(os::isRegularFile(file));
    std::FILE* opened = os::openRegularFile(file);
    ASSERT_NE(opened, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, opened), 4u) << "reads block as usual";
    std::fclose(opened);
    EXPECT_EQ(os::openRegularFile(tmp / "missing"), nullptr);
}

TEST(RegularFile, SettingsSizedReadsAreCapped) {
    TestFolder tmp;
    struct Case {
        const char* name;
        std::string path;
        off_t size;       // a sparse file of zero bytes (one endless line) when set
        std::string text; // otherwise this text
        os::TextFileStatus status;
    };
    const std::string longLine(os::kTextLineLimit + 1, 'x');
    const Case cases[] = {
        {"300 MB in one line", tmp / "huge.ini", off_t{300} << 20, "", os::TextFileStatus::TooLarge},
        {"just over 1 MiB", tmp / "big.ini", 0, std::string(os::kTextFileLimit + 1, '\n'),
         os::TextFileStatus::TooLarge},
        {"a line over 64 KiB", tmp / "line.ini", 0, "a=1\r\n" + longLine + "\r\n",
         os::TextFileStatus::LineTooLong},
        {"a line of 64 KiB", tmp / "edge.ini", 0, "a=1\r\n" + longLine.substr(1) + "\r\n",
         os::TextFileStatus::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.size > 0)
            ASSERT_EQ(truncate((std::ofstream(c.path), c.path).c_str(), c.size), 0);
        else
            std::ofstream(c.path, std::ios::binary) << c.text;
        std::string text;
        EXPECT_EQ(os::readCappedTextFile(c.path, text), c.status);
        EXPECT_EQ(text, c.status == os::TextFileStatus::Read ? c.text : std::string());
    }
}

} // namespace

namespace {

// What a reader says of a file the opener refused, checked against the errors the system
// gives for the same files.
TEST(RegularFile, TheCauseOfARefusalIsNamed) {
    os::testing::HostileFiles files;
    ASSERT_TRUE(files.ok());
    for (const auto& file : files.notRegular()) {
        SCOPED_TRACE(file.name);
        errno = 0;
        ASSERT_EQ(os::openRegularFile(file.path), nullptr);
        EXPECT_EQ(os::openFailureCause(errno), file.cause);
    }
    errno = 0;
    ASSERT_EQ(os::openRegularFile(files / "missing"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(os::openFailureCause(errno), "No such file or directory");
    EXPECT_EQ(os::fileRefusalText("/tmp/a b.txt", "Not a regular file"),
              "Could not read the file /tmp/a b.txt: Not a regular file");
    std::string text;
    EXPECT_EQ(os::readCappedTextFile(files.oversized().path, text), os::TextFileStatus::TooLarge);
    EXPECT_EQ(os::textFileRefusal(os::TextFileStatus::TooLarge), files.oversized().cause);
}

} // namespace
