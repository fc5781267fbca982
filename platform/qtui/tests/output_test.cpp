#include "view_fixture.h"

#include "platform/qtui/tests/print_file_checks.h"

#include "platform/os/atomic_file.h"
#include "platform/os/testing.h"
#include "platform/os/tests/test_folder.h"
#include "platform/qtui/print_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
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

// A print with the print dialog: Qt's print dialog for the system's printers only, and a PDF
// file named in the file popup and written by the files' writer.
class PrintWithDialog : public ViewTest {
protected:
    void TearDown() override {
        qtui::setPrintersPresentForTesting(std::nullopt);
        ViewTest::TearDown();
    }

    // How the print dialogs that show are answered, in order.
    enum class Answer { Cancel, PrintToFile };

    // Answers each print dialog that shows while it lives with the next answer, and records
    // what each offered.
    class PrintDialogs {
    public:
        struct Shown {
            bool printToFileOption = true; // Qt's own print to a file
            bool pdfPrinter = true;        // Qt's "Print to File (PDF)" among the printers
            bool toFileButton = false;     // the dialog's "Print to File..." button
        };

        explicit PrintDialogs(std::deque<Answer> answers) : answers_(std::move(answers)) {
            QObject::connect(&timer_, &QTimer::timeout, [this] { answerShown(); });
            timer_.start(0);
        }
        ~PrintDialogs() { EXPECT_TRUE(answers_.empty()) << answers_.size() << " print dialogs never shown"; }
        const std::vector<Shown>& shown() const { return shown_; }

    private:
        void answerShown() {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            Shown s;
            s.printToFileOption = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            s.pdfPrinter = !printers || printers->findText(QStringLiteral("Print to File (PDF)")) >= 0;
            QPushButton* toFile = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Print to &File...") && b->isVisible())
                    toFile = b;
            s.toFileButton = toFile != nullptr;
            shown_.push_back(s);
            if (answers_.empty()) {
                ADD_FAILURE() << "a print dialog not expected";
                dialog->reject();
                return;
            }
            const Answer a = answers_.front();
            answers_.pop_front();
            if (a == Answer::PrintToFile && toFile)
                toFile->click();
            else
                dialog->reject();
        }

        std::deque<Answer> answers_;
        std::vector<Shown> shown_;
        QTimer timer_;
    };

    int graphForm() {
        const int form = showForm();
        ui::plotY(form, FORM_GRAPH, sig::DoubleArray::copyOf(std::vector<double>{1, 5, 2, 8, 3}), 5);
        return form;
    }

    int print(int form, std::string& written) { return ui::printCtrl(form, FORM_GRAPH, "", true, &written); }

    os::testing::ScratchFolder folder_{"qv-qtui-print"};
    // The scratch folder is the home folder, without a documents folder: a print starts there.
    ScopedEnv home_{"HOME", folder_.path().c_str()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (folder_ / "config").c_str()};
};

// Without a printer the PDF file is asked for by name, starting from the new file named after
// the window (pdfPathFor); the print is written whole under the name chosen. Cancelled, nothing
// is written.
TEST_F(PrintWithDialog, WithoutPrintersTheFileIsAskedForByNameAndWrittenWhole) {
    qtui::setPrintersPresentForTesting(false);
    const int form = graphForm();
    const std::string pdf = folder_ / "graph.pdf";
    popups().expectFileSelect("Print to File", ui::VAL_NEW_FILE_SELECTED, pdf);
    std::string written;
    ASSERT_EQ(print(form, written), ui::UIE_OK);
    EXPECT_EQ(written, pdf);
    EXPECT_TRUE(wholePdf(pdf));
    EXPECT_EQ(os::testing::entryNames(folder_.path()), std::set<std::string>{"graph.pdf"});
    const ui::PopupRequest& asked = popups().shown().back();
    EXPECT_EQ(asked.defaultDirectory, folder_.path());
    EXPECT_EQ(asked.defaultFileSpec, "Form.pdf");
    EXPECT_EQ(asked.fileTypeList, "*.pdf");
    EXPECT_EQ(asked.buttonLabel, ui::VAL_SAVE_BUTTON);

    popups().expectFileSelect("Print to File", ui::VAL_NO_FILE_SELECTED);
    EXPECT_EQ(print(form, written), ui::UIE_CANCELLED);
    EXPECT_EQ(written, "");
    EXPECT_EQ(os::testing::entryNames(folder_.path()), std::set<std::string>{"graph.pdf"});
}

// The PDF file a print starts from is named after the window's title (a title that is a file's
// path after that file), in the documents folder or else the home folder, numbered after the
// name when a file of that name is there.
TEST_F(PrintWithDialog, ThePdfFileIsANewFileNamedAfterTheWindow) {
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Form", "Form.pdf"},
        {"Mass Domain", "Mass Domain.pdf"},
        {"/data/run 7/tone.dat", "tone.pdf"},
        {"/data/run.7/tone", "tone.pdf"},
        {"/data/.hidden", ".hidden.pdf"},
        {"a*b?c:d", "a_b_c_d.pdf"},
        {"", "Graph.pdf"},
        {"/data/", "Graph.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtui::pdfPathFor(c.title),
                  QDir(QString::fromStdString(folder_.path())).filePath(QString::fromUtf8(c.name)))
            << c.title;

    { std::ofstream(folder_ / "Form.pdf") << "there"; }
    EXPECT_EQ(qtui::pdfPathFor("Form"), QString::fromStdString(folder_ / "Form (2).pdf"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_ / "Documents")));
    EXPECT_EQ(qtui::pdfPathFor("Form"), QString::fromStdString(folder_ / "Documents/Form.pdf"));
}

// A file that is there is replaced only when the user says so; otherwise the name is asked for
// again, from that file. A link to a regular file is written through: the file it points at
// takes the print, keeping its permissions, and the link stays.
TEST_F(PrintWithDialog, AFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
    qtui::setPrintersPresentForTesting(false);
    const int form = graphForm();
    const std::string old = folder_ / "old.pdf";
    { std::ofstream(old, std::ios::binary) << "old print"; }
    const std::string fresh = folder_ / "new.pdf";
    popups()
        .expectFileSelect("Print to File", ui::VAL_EXISTING_FILE_SELECTED, old)
        .expectConfirm("Print to File", old + " already exists.\nDo you want to replace it?", false)
        .expectFileSelect("Print to File", ui::VAL_NEW_FILE_SELECTED, fresh);
    std::string written;
    ASSERT_EQ(print(form, written), ui::UIE_OK);
    EXPECT_EQ(written, fresh);
    EXPECT_EQ(os::testing::readAll(old), "old print");
    EXPECT_TRUE(wholePdf(fresh));
    EXPECT_EQ(popups().shown().back().defaultDirectory, folder_.path());
    EXPECT_EQ(popups().shown().back().defaultFileSpec, "old.pdf");

    const std::string link = folder_ / "link.pdf";
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(link, "old print"));
    popups()
        .expectFileSelect("Print to File", ui::VAL_EXISTING_FILE_SELECTED, link)
        .expectConfirm("Print to File", ui::containing(link + " already exists."), true);
    ASSERT_EQ(print(form, written), ui::UIE_OK);
    EXPECT_EQ(written, link);
    EXPECT_TRUE(os::testing::linkAndModeKept(link));
    EXPECT_TRUE(wholePdf(os::testing::besideTarget(link)));
}

// What is no regular file (a FIFO, a link to a FIFO, a folder, a socket) is never opened: the
// print fails at once with the file and the cause, and leaves everything there as it was.
TEST_F(PrintWithDialog, APrintToWhatIsNoRegularFileIsRefusedWithItsCause) {
    qtui::setPrintersPresentForTesting(false);
    const int form = graphForm();
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        const std::string path = folder_ / "target.pdf";
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, path));
        const std::set<std::string> before = os::testing::entryNames(folder_.path());
        popups().expectFileSelect("Print to File", ui::VAL_EXISTING_FILE_SELECTED, path);
        os::clearWriteFailureCause();
        std::string written;
        EXPECT_EQ(print(form, written), ui::UIE_FAILED);
        EXPECT_EQ(written, path);
        EXPECT_EQ(os::lastWriteFailureCause(), "Not a regular file");
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, path));
        EXPECT_EQ(os::testing::entryNames(folder_.path()), before);
        os::testing::removeWriteTarget(path);
    }
}

// With printers, Qt's print dialog offers them alone, without its own print to a file; its
// "Print to File..." button asks for the file by name. Cancelling the name brings the print
// dialog back; cancelling the print dialog prints nothing.
TEST_F(PrintWithDialog, ThePrintDialogOffersThePrintersAndAPrintToANamedFile) {
    qtui::setPrintersPresentForTesting(true);
    const int form = graphForm();
    std::string written;
    {
        PrintDialogs dialogs({Answer::Cancel});
        EXPECT_EQ(print(form, written), ui::UIE_CANCELLED);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_FALSE(dialogs.shown()[0].printToFileOption);
        EXPECT_FALSE(dialogs.shown()[0].pdfPrinter);
        EXPECT_TRUE(dialogs.shown()[0].toFileButton);
    }
    EXPECT_EQ(written, "");

    const std::string pdf = folder_ / "graph.pdf";
    popups()
        .expectFileSelect("Print to File", ui::VAL_NO_FILE_SELECTED)
        .expectFileSelect("Print to File", ui::VAL_NEW_FILE_SELECTED, pdf);
    {
        PrintDialogs dialogs({Answer::PrintToFile, Answer::PrintToFile});
        ASSERT_EQ(print(form, written), ui::UIE_OK);
        EXPECT_EQ(dialogs.shown().size(), 2u);
    }
    EXPECT_EQ(written, pdf);
    EXPECT_TRUE(wholePdf(pdf));
    EXPECT_EQ(popups().shown().back().defaultFileSpec, "Form.pdf");

    // A FIFO named there is refused as without printers.
    const std::string fifo = folder_ / "pipe.pdf";
    ASSERT_TRUE(os::testing::makeWriteTarget(os::testing::WriteTargetKind::Fifo, fifo));
    popups().expectFileSelect("Print to File", ui::VAL_EXISTING_FILE_SELECTED, fifo);
    {
        PrintDialogs dialogs({Answer::PrintToFile});
        EXPECT_EQ(print(form, written), ui::UIE_FAILED);
    }
    EXPECT_EQ(written, fifo);
    EXPECT_TRUE(os::testing::writeTargetKept(os::testing::WriteTargetKind::Fifo, fifo));
    EXPECT_EQ(os::testing::entryNames(folder_.path()), (std::set<std::string>{"graph.pdf", "pipe.pdf"}));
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
