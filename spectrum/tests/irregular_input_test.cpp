// A device, a FIFO or a folder picked as a data file is refused at once with the reader's
// own message, never read without end or waited on.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

TEST(IrregularInput, TheDataReaderRefusesADeviceAFifoAndAFolder) {
    fixture::ScratchFolder folder;
    const std::string fifo = folder / "pipe.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); // no writer: a blocking open would wait forever
    for (const std::string& path : {std::string("/dev/zero"), fifo, folder.path()}) {
        SCOPED_TRACE(path);
        SpectrumRecord record;
        Set_Default_Parameters(record);
        DataFileExtras extras;
        RecordingSink sink;
        EXPECT_NE(readOrvexData(path, record, ReaderSettings{}, extras, sink), 0);
        ASSERT_FALSE(sink.messages.empty());
        // The same message as a file that cannot be opened.
        RecordingSink missing;
        SpectrumRecord other;
        Set_Default_Parameters(other);
        readOrvexData(folder / "missing.dat", other, ReaderSettings{}, extras, missing);
        ASSERT_FALSE(missing.messages.empty());
        EXPECT_EQ(sink.messages[0].title, missing.messages[0].title);
    }
}

} // namespace
