// Readers open only regular files, and read settings-sized files under a cap.
#include "platform/os/regular_file.h"
#include "platform/os/testing.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// The lines of a file read line by line under caps, and the status at the end.
std::vector<std::string> cappedLines(const std::string& path, std::size_t maxBytes, std::size_t maxLine,
                                     os::CappedLineReader::LineEnds ends, os::TextFileStatus& status) {
    os::CappedLineReader reader(path, maxBytes, maxLine, ends);
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line))
        lines.push_back(line);
    status = reader.status();
    return lines;
}

// Lines as each kind of reader takes them: LF and CR LF, or any of CR, LF and CR LF, also where
// a CR LF is split between two reads; a last line without an end is a line.
TEST(CappedLineReader, ReadsTheLinesOfEitherKindOfLineEnd) {
    TestFolder tmp;
    using Ends = os::CappedLineReader::LineEnds;
    os::TextFileStatus status{};
    const std::string mixed = tmp / "mixed.txt";
    std::ofstream(mixed, std::ios::binary) << "a\r\nb\rc\n\nlast";
    EXPECT_EQ(cappedLines(mixed, 100, 10, Ends::LfOrCrLf, status),
              (std::vector<std::string>{"a", "b\rc", "", "last"}));
    EXPECT_EQ(status, os::TextFileStatus::Read);
    EXPECT_EQ(cappedLines(mixed, 100, 10, Ends::AnyOfCrLf, status),
              (std::vector<std::string>{"a", "b", "c", "", "last"}));
    EXPECT_EQ(status, os::TextFileStatus::Read);

    const std::string split = tmp / "split.txt";
    const std::string first(65535, 'x');
    std::ofstream(split, std::ios::binary) << first << "\r\ny\r\n";
    for (const Ends ends : {Ends::LfOrCrLf, Ends::AnyOfCrLf}) {
        EXPECT_EQ(cappedLines(split, 1 << 20, 65535, ends, status), (std::vector<std::string>{first, "y"}));
        EXPECT_EQ(status, os::TextFileStatus::Read);
    }
}

// A line over the line cap ends the reading there; a file over the size cap, or no regular file,
// is refused before a byte is read; the refusal says why in the reader's words.
TEST(CappedLineReader, RefusesWhatIsOverItsCapsOrNoFileToRead) {
    TestFolder tmp;
    using Ends = os::CappedLineReader::LineEnds;
    os::TextFileStatus status{};
    const std::string lines = tmp / "lines.txt";
    std::ofstream(lines, std::ios::binary) << "abcd\r\nabcde\r\nabc\n";
    for (const Ends ends : {Ends::LfOrCrLf, Ends::AnyOfCrLf}) {
        EXPECT_EQ(cappedLines(lines, 100, 4, ends, status), std::vector<std::string>{"abcd"});
        EXPECT_EQ(status, os::TextFileStatus::LineTooLong);
    }
    {
        os::CappedLineReader reader(lines, 16); // the file holds 17 bytes
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.status(), os::TextFileStatus::TooLarge);
        EXPECT_EQ(reader.refusal(), "The file is larger than 16 bytes");
        std::string line = "kept?";
        EXPECT_FALSE(reader.readLine(line));
        EXPECT_TRUE(line.empty());
    }
    EXPECT_EQ(cappedLines(lines, 17, 5, Ends::LfOrCrLf, status).size(), 3u);
    EXPECT_EQ(os::CappedLineReader(lines, 100, 4).refusal(), "");

    os::testing::HostileFiles files;
    ASSERT_TRUE(files.ok());
    for (const auto& file : files.notRegular()) {
        SCOPED_TRACE(file.name);
        os::CappedLineReader reader(file.path, os::kDataListLimit);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.status(), os::TextFileStatus::NotRegular);
        EXPECT_EQ(reader.refusal(), file.cause);
    }
    os::CappedLineReader sparse(files.oversized().path, os::kDataListLimit);
    EXPECT_EQ(sparse.status(), os::TextFileStatus::TooLarge);
    EXPECT_EQ(sparse.refusal(), "The file is larger than 256 MiB");
    os::CappedLineReader missing(files / "missing", os::kDataListLimit);
    EXPECT_EQ(missing.status(), os::TextFileStatus::CannotOpen);
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(missing.refusal(), "No such file or directory");
    EXPECT_EQ(os::textFileRefusal(os::TextFileStatus::LineTooLong, 0, 100, 4),
              "A line is longer than 4 bytes");
}

} // namespace
