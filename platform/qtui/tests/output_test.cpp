#include "view_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using namespace qtuitest;

std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::int32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::int32_t>(
        static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
        static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
}

class Output : public ViewTest {};

TEST_F(Output, APanelsPictureIsABmpOfItsClientAreaWhateverTheExtension) {
    const int form = showForm();
    ui::plotY(form, FORM_GRAPH, sig::DoubleArray::copyOf(std::vector<double>{1, 5, 2, 8, 3}), 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.png"));
    ASSERT_EQ(ui::savePanelDisplayToFile(form, path.toStdString()), ui::UIE_OK);
    const std::string bmp = readFile(path);
    ASSERT_GT(bmp.size(), 54u + 640u * 560u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 18), 640);
    EXPECT_EQ(std::abs(le32(bmp, 22)), 560);

    // A hidden panel has its picture too; a path that cannot be written fails.
    const int hidden = ui::loadPanel(0, "qtview.uir", FORM);
    EXPECT_EQ(ui::savePanelDisplayToFile(hidden, dir.filePath(QStringLiteral("hidden.bmp")).toStdString()),
              ui::UIE_OK);
    EXPECT_EQ(
        ui::savePanelDisplayToFile(form, dir.filePath(QStringLiteral("no/such/folder/x.bmp")).toStdString()),
        ui::UIE_FAILED);
}

TEST_F(Output, APanelsJpegPictureReadsBackWithThePanelsSize) {
    const int form = showForm();
    ui::plotY(form, FORM_GRAPH, sig::DoubleArray::copyOf(std::vector<double>{1, 5, 2, 8, 3}), 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.jpg"));
    ASSERT_EQ(ui::savePanelDisplayToJpegFile(form, path.toStdString(), 80), ui::UIE_OK);
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 560));
    // A lower quality gives a smaller file of the same picture.
    const QString rough = dir.filePath(QStringLiteral("rough.jpg"));
    ASSERT_EQ(ui::savePanelDisplayToJpegFile(form, rough.toStdString(), 10), ui::UIE_OK);
    EXPECT_LT(QFileInfo(rough).size(), QFileInfo(path).size());

    // Panel 0 is no panel: no picture, no file.
    const QString none = dir.filePath(QStringLiteral("none.jpg"));
    EXPECT_EQ(ui::savePanelDisplayToJpegFile(0, none.toStdString(), 80), ui::UIE_BAD_PANEL);
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(Output, AGraphPrintsToAPdfFile) {
    const int form = showForm();
    ui::plotY(form, FORM_GRAPH, sig::DoubleArray::copyOf(std::vector<double>{1, 5, 2, 8, 3}), 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("graph.pdf"));
    ASSERT_EQ(ui::printCtrl(form, FORM_GRAPH, path.toStdString(), false), ui::UIE_OK);
    EXPECT_EQ(readFile(path).substr(0, 5), "%PDF-");
}

TEST_F(Output, APdfReplacesTheChosenFileOnlyWhenWhole) {
    const int form = showForm();
    ui::plotY(form, FORM_GRAPH, sig::DoubleArray::copyOf(std::vector<double>{1, 5, 2, 8, 3}), 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("graph.pdf"));
    { std::ofstream(path.toStdString(), std::ios::binary) << "old print"; }
    std::string written;
    ASSERT_EQ(ui::printCtrl(form, FORM_GRAPH, path.toStdString(), false, &written), ui::UIE_OK);
    EXPECT_EQ(written, path.toStdString());
    const std::string pdf = readFile(path);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);

    // A target that cannot be replaced (a folder) and one in a folder that does not exist:
    // the print fails, names its file, and leaves nothing beside it.
    const QString folderTarget = dir.filePath(QStringLiteral("taken.pdf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    for (const QString& target : {folderTarget, dir.filePath(QStringLiteral("no/such/graph.pdf"))}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(ui::printCtrl(form, FORM_GRAPH, target.toStdString(), false, &written), ui::UIE_FAILED);
        EXPECT_EQ(written, target.toStdString());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_EQ(readFile(path), pdf);
}

class Loop : public ViewTest {};

TEST_F(Loop, TheModelsLoopRunsOnQtsAndRunsCallsPostedFromWorkers) {
    bool ranBeforeQuit = false;
    std::thread worker([&] {
        thr::postToUiThread([&] { ranBeforeQuit = true; });
        thr::postToUiThread([] { ui::quitUserInterface(5); });
    });
    EXPECT_EQ(ui::runUserInterface(), 5);
    worker.join();
    EXPECT_TRUE(ranBeforeQuit);
}

TEST_F(Loop, ProcessingSystemEventsRunsPostedCallsAndQtsEvents) {
    int posted = 0;
    bool timer = false;
    thr::postToUiThread([&] { ++posted; });
    QTimer::singleShot(0, [&] { timer = true; });
    ui::processSystemEvents();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(timer);
}

int quitOnClose(int, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE)
        ui::quitUserInterface(0);
    return 0;
}

TEST_F(Loop, ClosingTheMainWindowGoesThroughItsCallback) {
    const int parent = ui::loadPanel(0, "qtview.uir", FORM);
    ui::installPanelCallback(parent, quitOnClose, nullptr);
    ui::displayPanel(parent);
    QTimer::singleShot(0, [&] { view().panelWindow(parent)->close(); });
    EXPECT_EQ(ui::runUserInterface(), 0);
    // The callback ended the loop; the window is still there until the program discards it.
    EXPECT_NE(ui::findPanel(parent), nullptr);
    EXPECT_TRUE(view().panelWindow(parent)->isVisible());
}

} // namespace
