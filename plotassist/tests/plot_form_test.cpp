#include "plotassist/plot_form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include "metafile_records.h"
#include "platform/dde/server.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"
#include "plotassist/chart_editor.h"
#include "plotassist/chart_preview_dialog.h"
#include "test_support.h"

#include <stdlib.h>

namespace {

using namespace plotassist;
using Points = std::vector<std::pair<double, double>>;

// Quorvane's service as the tests need it: canned replies per item of
// "Screen_View", served over the real socket by a thread that plays the
// server's user-interface thread.
class TestService {
public:
    explicit TestService(std::string folder) : folder_(std::move(folder)) {}
    ~TestService() { stop(); }

    // The reply to item: the text (its NUL is added), or no reply.
    void setReply(const std::string& item, std::optional<std::string> text) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[item] = std::move(text);
    }

    std::vector<std::string> requested() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requested_;
    }

    int start() {
        std::promise<int> registered;
        std::future<int> status = registered.get_future();
        thread_ = std::thread([this, &registered] {
            thr::markUiThread();
            const int s = dde::registerServer("VURO Analysis", callback, this, folder_);
            registered.set_value(s);
            if (s != dde::DDE_NO_ERROR)
                return;
            while (!stop_) {
                thr::waitForPostedCalls(0.02);
                thr::runPostedCalls();
            }
            dde::unregisterServer("VURO Analysis");
            while (thr::runPostedCalls() > 0) {
            }
        });
        return status.get();
    }

    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    static int callback(unsigned int handle, const char* topic, const char* item, int xType, int, int, void*,
                        void* data) {
        auto* self = static_cast<TestService*>(data);
        if (xType != dde::DDE_REQUESTDATA || std::strcmp(topic, "Screen_View") != 0)
            return 1;
        std::optional<std::string> text;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->requested_.push_back(item);
            const auto it = self->replies_.find(item);
            if (it != self->replies_.end())
                text = it->second;
        }
        if (text)
            dde::ServerDDEWrite(handle, item, dde::CF_TEXT, text->c_str(), static_cast<int>(text->size() + 1),
                                0);
        return 1;
    }

    std::string folder_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, std::optional<std::string>> replies_;
    std::vector<std::string> requested_;
};

// A PDF's text with the moment of its making blanked (the digits of its creation date), the
// one part in which two prints of the same page differ.
std::string pdfWithoutDate(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    const std::string key = "/CreationDate (";
    const std::size_t at = text.find(key);
    for (std::size_t i = at == std::string::npos ? text.size() : at + key.size();
         i < text.size() && text[i] != ')'; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            text[i] = '0';
    }
    return text;
}

class PlotFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtime_.path().empty());
        // The form finds the service in the user's runtime folder.
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        test::ensureQtApp();
    }

    void TearDown() override {
        service_.stop();
        thr::markUiThread();
    }

    void serve(const std::string& count, const std::string& x, const std::string& y) {
        service_.setReply("Count", count);
        service_.setReply("X Data", x);
        service_.setReply("Y Data", y);
    }

    // Scripted popups: messages are recorded, the save dialog answers with
    // saveAnswer_ (nullopt: Cancel).
    void script(TPlotForm& form) {
        form.popups.message = [this](QWidget*, const QString& text) { messages_.push_back(text); };
        form.popups.saveDialog = [this](QWidget*, QString& fileName) {
            ++saveDialogs_;
            if (!saveAnswer_)
                return false;
            fileName = *saveAnswer_;
            return true;
        };
        // The print dialog answers with printerAnswer_ (nullopt: Cancel): the printer is left a
        // PDF printer into that file, none when it is empty (no usable printer).
        form.popups.printDialog = [this](QWidget*, QPrinter& printer) {
            ++printDialogs_;
            if (!printerAnswer_)
                return false;
            printer.setOutputFileName(*printerAnswer_);
            printer.setOutputFormat(QPrinter::PdfFormat);
            return true;
        };
        // The print file dialog records the name it starts with and answers with
        // printFileAnswer_ (nullopt: Cancel).
        form.popups.printFileDialog = [this](QWidget*, QString& fileName) {
            printFileDialogStarts_.push_back(fileName);
            if (!printFileAnswer_)
                return false;
            fileName = *printFileAnswer_;
            return true;
        };
    }

    // Opens File > Print Preview... and runs act on the preview once it shows; a preview that
    // act leaves open is closed with its Close button. False when no preview showed.
    static bool inPreview(TPlotForm& form, const std::function<void(ChartPreviewDialog&)>& act) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* preview = dynamic_cast<ChartPreviewDialog*>(modal);
            if (!preview) {
                if (modal)
                    modal->close();
                return;
            }
            shown = true;
            act(*preview);
            if (preview->isVisible())
                preview->closeButton()->click();
        });
        form.action("Print Preview...")->trigger();
        return shown;
    }

    static Points points(const TPlotForm& form) {
        Points p;
        for (const SeriesPoint& s : form.LineSeries1->points())
            p.emplace_back(s.x, s.y);
        return p;
    }

    test::TempFolder runtime_;
    test::TempFolder files_;
    TestService service_{runtime_.path()};
    std::vector<QString> messages_;
    std::optional<QString> saveAnswer_;
    int saveDialogs_ = 0;
    std::optional<QString> printerAnswer_;
    int printDialogs_ = 0;
    std::optional<QString> printFileAnswer_;
    std::vector<QString> printFileDialogStarts_;
};

TEST_F(PlotFormTest, WindowMenuAndChartSettings) {
    TPlotForm form;
    EXPECT_EQ(form.windowTitle(), "ORVEX Plot Assistant");
    EXPECT_EQ(form.size(), QSize(758, 476));
    EXPECT_EQ(form.pos(), QPoint(218, 122));
    EXPECT_EQ(form.Chart1->printResolution(), -75);
    EXPECT_EQ(form.StatusBar1->height(), 25);

    std::vector<std::vector<QString>> menus;
    for (QAction* menu : form.MainMenu1->actions()) {
        std::vector<QString> items{menu->text()};
        for (QAction* item : menu->menu()->actions())
            items.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
        menus.push_back(items);
    }
    const std::vector<std::vector<QString>> want{
        {"File", "Save &As...", "-", "&Print...", "Print Preview...", "-", "E&xit"},
        {"Edit", "Chart", "Copy", "Paste"},
    };
    EXPECT_EQ(menus, want);

    const ChartSettings& s = form.Chart1->settings();
    EXPECT_EQ(s.bottomTitle, "m/z");
    EXPECT_EQ(s.leftTitle, "Abundance");
    EXPECT_EQ(s.axisLineWidth, 3);
    EXPECT_EQ(s.tickWidth, 2);
    EXPECT_EQ(s.margins.top, 18);
    EXPECT_EQ(s.labelFont.family, "Arial");
    EXPECT_EQ(s.labelFont.height, 17);
    EXPECT_EQ(s.titleFont.height, 20);
    EXPECT_TRUE(s.labelFont.bold && s.titleFont.bold);
    EXPECT_EQ(form.LineSeries1->color(), QColor(Qt::black));
}

TEST_F(PlotFormTest, PasteFetchesTheTraceAndPlotsItSortedByX) {
    // As Quorvane sends it: largest x first, minimum and maximum of a column
    // sharing their x.
    serve("6 ", "13.000000 12.000000 12.000000 11.000000 10.000000 10.000000 ",
          "1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 ");
    ASSERT_EQ(service_.start(), dde::DDE_NO_ERROR);
    TPlotForm form;
    script(form);
    form.Paste1Click();

    EXPECT_EQ(service_.requested(), (std::vector<std::string>{"Count", "X Data", "Y Data", "X Name"}));
    EXPECT_EQ(points(form), (Points{{10, 5}, {10, 6}, {11, 4}, {12, 2}, {12, 3}, {13, 1}}));
    EXPECT_EQ(form.StatusBar1->currentMessage(), "");
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(messages_.empty());

    // Each paste replaces every point; a Count of 0 empties the chart.
    serve("0 ", "", "");
    form.Paste1Click();
    EXPECT_TRUE(points(form).empty());
}

TEST_F(PlotFormTest, TheWindowsAxisNameTitlesTheBottomAxisWhereTheServerGivesIt) {
    serve("2 ", "2 1 ", "20 10 ");
    ASSERT_EQ(service_.start(), dde::DDE_NO_ERROR);
    TPlotForm form;
    script(form);
    // A server without the item leaves the title.
    form.Paste1Click();
    EXPECT_EQ(form.Chart1->settings().bottomTitle, QStringLiteral("m/z"));
    service_.setReply("X Name", std::string("Time (s)"));
    form.Paste1Click();
    EXPECT_EQ(form.Chart1->settings().bottomTitle, QStringLiteral("Time (s)"));
    // An empty name leaves the last one.
    service_.setReply("X Name", std::string());
    form.Paste1Click();
    EXPECT_EQ(form.Chart1->settings().bottomTitle, QStringLiteral("Time (s)"));
}

TEST_F(PlotFormTest, PastedCountsAndOddPositions) {
    struct Case {
        const char* name;
        std::string count, x, y;
        Points plotted;
    };
    const Case cases[] = {
        {"all five points",
         "5 ",
         "5 4 3 2 1 ",
         "50 40 30 20 10 ",
         {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}},
        {"rising start shifts odd positions",
         "4 ",
         "10 11 12 13 ",
         "1 2 3 4 ",
         {{10, 1}, {12, 2}, {12, 3}, {14, 4}}},
        {"two rising points stay", "2 ", "10 11 ", "1 2 ", {{10, 1}, {11, 2}}},
        {"count beyond the values", "5 ", "5 4 3 2 1 ", "50 40 30 ", {{3, 30}, {4, 40}, {5, 50}}},
        {"huge count", "2147483647 ", "2 1 ", "20 10 ", {{1, 10}, {2, 20}}},
        {"count below the values", "2 ", "5 4 3 ", "50 40 30 ", {{4, 40}, {5, 50}}},
        {"negative count", "-3 ", "5 4 3 ", "50 40 30 ", {}},
        {"count without digits", "abc ", "5 4 3 ", "50 40 30 ", {}},
    };
    ASSERT_EQ(service_.start(), dde::DDE_NO_ERROR);
    TPlotForm form;
    script(form);
    for (const Case& c : cases) {
        form.LineSeries1->clear();
        form.LineSeries1->addXY(99, 99);
        serve(c.count, c.x, c.y);
        form.Paste1Click();
        EXPECT_EQ(points(form), c.plotted) << c.name;
    }
}

TEST_F(PlotFormTest, MissingReplyKeepsThePreviousPoints) {
    serve("3 ", "3 2 1 ", "30 20 10 ");
    service_.setReply("Y Data", std::nullopt); // the server refuses the item
    ASSERT_EQ(service_.start(), dde::DDE_NO_ERROR);
    TPlotForm form;
    script(form);
    form.LineSeries1->addXY(7, 70);
    form.Paste1Click();
    EXPECT_EQ(points(form), (Points{{7, 70}}));
    EXPECT_EQ(form.StatusBar1->currentMessage(), "");
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(PlotFormTest, WithoutTheServiceAtStartEveryPasteOfTheRunFindsNothing) {
    TPlotForm form; // nobody serves yet: the conversation stays closed
    script(form);
    EXPECT_FALSE(form.DdeClientConv1.isConnected());
    form.LineSeries1->addXY(7, 70);
    form.Paste1Click();
    EXPECT_EQ(points(form), (Points{{7, 70}}));

    // Starting the service afterwards does not help this run.
    serve("3 ", "3 2 1 ", "30 20 10 ");
    ASSERT_EQ(service_.start(), dde::DDE_NO_ERROR);
    form.Paste1Click();
    EXPECT_EQ(points(form), (Points{{7, 70}}));
    EXPECT_TRUE(service_.requested().empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(PlotFormTest, CopyPutsTheMetafileAndAnImageOnTheClipboard) {
    TPlotForm form;
    script(form);
    form.resize(700, 450);
    for (int i = 0; i < 50; ++i)
        form.LineSeries1->addXY(i, i * i);
    form.Copy1Click();

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray emf = mime->data("image/emf");
    const test::EmfFile f = test::readEmf(std::vector<std::uint8_t>(emf.begin(), emf.end()));
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(mime->data("image/x-emf"), emf);
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(image.size(), form.Chart1->size());

    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Chart is now at Windows Clipboard in WMF Metafile format.\rand will now be pasted HERE !");
}

TEST_F(PlotFormTest, SaveAsWritesThePlaceableMetafileReplacingAnyFile) {
    TPlotForm form;
    script(form);
    form.LineSeries1->addXY(1, 2);
    form.LineSeries1->addXY(2, 3);
    const std::string path = files_.file("chart.wmf");
    {
        std::ofstream old(path);
        old << "an older file";
    }
    saveAnswer_ = QString::fromStdString(path);
    form.SaveAs1Click();
    EXPECT_EQ(saveDialogs_, 1);
    EXPECT_TRUE(messages_.empty()); // replaced without a question
    const test::WmfFile f = test::readWmf(test::readBytes(path));
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(f.key, 0x9AC6CDD7u);
    EXPECT_EQ(f.right, form.Chart1->width() * 10);

    // Cancel writes nothing.
    saveAnswer_.reset();
    const std::string other = files_.file("other.wmf");
    form.SaveAs1Click();
    EXPECT_FALSE(std::ifstream(other).good());

    // A file that cannot be created is reported with its name.
    const QString bad = QString::fromStdString(files_.file("no such folder/chart.wmf"));
    saveAnswer_ = bad;
    form.SaveAs1Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Cannot create file " + bad + ": No such file or directory");
}

// On a disk that is full or read-only Save As names the file and the cause, the old file
// stays byte for byte, and no temporary is left beside it.
TEST_F(PlotFormTest, SaveAsOnABrokenDiskKeepsTheOldFile) {
    TPlotForm form;
    script(form);
    form.LineSeries1->addXY(1, 2);
    form.LineSeries1->addXY(2, 3);
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        SCOPED_TRACE(broken.name);
        os::testing::SmallDisk disk;
        if (!disk.mounted())
            GTEST_SKIP() << "a small disk needs the superuser and mount";
        const std::string path = disk / "chart.wmf";
        std::ofstream(path, std::ios::binary) << "an older file";
        ASSERT_TRUE(disk.breakAs(broken));
        const std::set<std::string> before = os::testing::entryNames(disk.path());
        messages_.clear();
        saveAnswer_ = QString::fromStdString(path);
        form.SaveAs1Click();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], QString::fromStdString("Cannot create file " + path + ": " + broken.cause));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older file");
        EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
    }
}

TEST_F(PlotFormTest, PrintWritesOnePage) {
    TPlotForm form;
    script(form);
    for (int i = 0; i < 20; ++i)
        form.LineSeries1->addXY(i, i % 5);
    const std::string pdf = files_.file("chart.pdf");
    form.printer().setOutputFormat(QPrinter::PdfFormat);
    form.printer().setOutputFileName(QString::fromStdString(pdf));
    form.Print1Click();
    const std::vector<std::uint8_t> bytes = test::readBytes(pdf);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
    EXPECT_TRUE(messages_.empty());
}

// A print to a file, by File > Print or by the preview's Print to File, goes through the atomic
// writer: what is no regular file at the file's name (a FIFO standing for a device) is refused
// with the cause and stays, and the preview stays open to choose again; through a link to a
// file the file is replaced, the link and its permissions kept. The preview draws its page
// while the printer's file is such a name, and opens nothing there.
TEST_F(PlotFormTest, PrintsToAFileOnlyIntoARegularFile) {
    const std::string pdf = files_.file("chart.pdf");
    printFileAnswer_ = QString::fromStdString(pdf);
    // The preview road leaves whether the preview stayed open after the print.
    std::optional<bool> previewStayed;
    const struct {
        const char* name;
        std::function<void(TPlotForm&)> print;
    } roads[] = {
        {"File > Print", [](TPlotForm& form) { form.Print1Click(); }},
        {"the preview's Print to File",
         [&](TPlotForm& form) {
             ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
                 EXPECT_EQ(preview.preview()->pageCount(), 1);
                 preview.printToFileButton()->click();
                 previewStayed = preview.isVisible();
             }));
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        TPlotForm form;
        script(form);
        form.LineSeries1->addXY(1, 1);
        form.printer().setOutputFormat(QPrinter::PdfFormat);
        form.printer().setOutputFileName(QString::fromStdString(pdf));
        for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
            SCOPED_TRACE(target.name);
            ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, pdf));
            const std::set<std::string> before = os::testing::entryNames(files_.path());
            messages_.clear();
            road.print(form);
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0],
                      QString::fromStdString("Cannot create file " + pdf + ": Not a regular file"));
            EXPECT_TRUE(os::testing::writeTargetKept(target.kind, pdf));
            EXPECT_EQ(os::testing::entryNames(files_.path()), before);
            EXPECT_NE(previewStayed, std::optional<bool>(false));
            os::testing::removeWriteTarget(pdf);
        }
        ASSERT_TRUE(os::testing::makeLinkToRegularFile(pdf, "old"));
        messages_.clear();
        road.print(form);
        EXPECT_TRUE(messages_.empty());
        EXPECT_NE(previewStayed, std::optional<bool>(true));
        EXPECT_TRUE(os::testing::linkAndModeKept(pdf));
        const std::vector<std::uint8_t> bytes = test::readBytes(os::testing::besideTarget(pdf));
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
        EXPECT_EQ(form.printer().outputFileName(), QString::fromStdString(pdf));
        os::testing::removeWriteTarget(pdf);
    }
}

// A print that cannot start (no printer to draw on, or a print file that cannot be made)
// says so in a message box.
TEST_F(PlotFormTest, APrintThatCannotStartSaysSo) {
    const QString bad = QString::fromStdString(files_.file("no such folder/chart.pdf"));
    const struct {
        QString outputFile;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("No usable printer: the chart was not printed.")},
        {bad, "Cannot create file " + bad + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        TPlotForm form;
        script(form);
        form.LineSeries1->addXY(1, 1);
        messages_.clear();
        form.printer().setOutputFormat(QPrinter::PdfFormat);
        form.printer().setOutputFileName(c.outputFile);
        form.Print1Click();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], c.message);
    }
}

// The preview's Print to File asks for the file by name and prints as File > Print does: the
// page as the preview shows it, written whole through the files' writer; the preview closes.
TEST_F(PlotFormTest, PreviewPrintsToAFileThroughTheFilesWriter) {
    TPlotForm form;
    script(form);
    for (int i = 0; i < 20; ++i)
        form.LineSeries1->addXY(i, i % 5);
    const std::string pdf = files_.file("chart.pdf");
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
        EXPECT_TRUE(preview.isModal());
        preview.action("Landscape")->trigger();
        preview.printToFileButton()->click();
        EXPECT_TRUE(preview.isVisible()) << "a cancelled file dialog leaves the preview";
        printFileAnswer_ = QString::fromStdString(pdf);
        preview.printToFileButton()->click();
        EXPECT_FALSE(preview.isVisible()) << "a printed chart closes the preview";
    }));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(printDialogs_, 0);
    ASSERT_EQ(printFileDialogStarts_.size(), 2u);
    EXPECT_EQ(printFileDialogStarts_[1], QString()) << "no file was chosen before";
    EXPECT_EQ(os::testing::entryNames(files_.path()), std::set<std::string>{"chart.pdf"});
    const std::vector<std::uint8_t> bytes = test::readBytes(pdf);
    ASSERT_GT(bytes.size(), 8u);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.compare(0, 4, "%PDF"), 0);
    EXPECT_NE(text.find("%%EOF", text.size() - 8), std::string::npos) << "whole";
    double box[4] = {0, 0, 0, 0};
    const std::size_t at = text.find("/MediaBox [");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(
        std::sscanf(text.c_str() + at, "/MediaBox [%lf %lf %lf %lf]", &box[0], &box[1], &box[2], &box[3]), 4);
    EXPECT_GT(box[2], box[3]) << "the landscape page of the preview";
    EXPECT_EQ(form.printer().outputFileName(), QString::fromStdString(pdf));

    // The next print to a file starts from that file's name.
    printFileAnswer_.reset();
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) { preview.printToFileButton()->click(); }));
    EXPECT_EQ(printFileDialogStarts_.back(), QString::fromStdString(pdf));
}

// The preview's Print asks for a printer in the print dialog and then prints as File > Print
// does: a print that cannot start says so and leaves the preview open; Cancel prints nothing.
TEST_F(PlotFormTest, PreviewPrintAsksForAPrinterAndSaysWhenItCannotPrint) {
    TPlotForm form;
    script(form);
    form.LineSeries1->addXY(1, 1);
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
        preview.printButton()->click();
        EXPECT_EQ(printDialogs_, 1);
        EXPECT_TRUE(messages_.empty());
        printerAnswer_ = QString();
        preview.printButton()->click();
        EXPECT_EQ(printDialogs_, 2);
        EXPECT_TRUE(preview.isVisible());
    }));
    EXPECT_EQ(messages_,
              std::vector<QString>{QStringLiteral("No usable printer: the chart was not printed.")});
    EXPECT_TRUE(printFileDialogStarts_.empty());
    EXPECT_EQ(os::testing::entryNames(files_.path()), std::set<std::string>{});
}

// The print dialog that the preview shows offers the system's printers only: a file is named in
// the program's own file dialog, never tried by the print dialog itself.
TEST_F(PlotFormTest, ThePreviewsPrintDialogOffersNoFile) {
    TPlotForm form;
    form.popups.message = [this](QWidget*, const QString& text) { messages_.push_back(text); };
    form.LineSeries1->addXY(1, 1);
    std::optional<bool> printToFile;
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
        QTimer::singleShot(0, [&] {
            if (auto* dialog = dynamic_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                printToFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
                dialog->reject();
            }
        });
        preview.printButton()->click();
    }));
    ASSERT_TRUE(printToFile.has_value()) << "the print dialog showed";
    EXPECT_FALSE(*printToFile);
    EXPECT_TRUE(messages_.empty());
}

// A print that found no usable printer leaves the printer as it was: a file chosen after it
// (by the preview's Print to File, or given to File > Print) is printed.
TEST_F(PlotFormTest, APrintWithoutAPrinterLeavesThePrinterUsable) {
    TPlotForm form;
    script(form);
    form.LineSeries1->addXY(1, 1);
    form.printer().setOutputFileName(QString());
    form.printer().setOutputFormat(QPrinter::PdfFormat);
    form.Print1Click();
    ASSERT_EQ(messages_,
              std::vector<QString>{QStringLiteral("No usable printer: the chart was not printed.")});
    const std::string pdf = files_.file("chart.pdf");
    printFileAnswer_ = QString::fromStdString(pdf);
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
        preview.printToFileButton()->click();
        EXPECT_FALSE(preview.isVisible());
    }));
    EXPECT_EQ(messages_.size(), 1u);
    const std::vector<std::uint8_t> bytes = test::readBytes(pdf);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
}

// The preview shows the page that a print makes: one page, drawn by the print's own code.
TEST_F(PlotFormTest, PreviewDrawsThePageThatThePrintMakes) {
    TPlotForm form;
    script(form);
    for (int i = 0; i < 20; ++i)
        form.LineSeries1->addXY(i, (i * 7) % 11);
    const std::string shown = files_.file("shown.pdf");
    const std::string printed = files_.file("printed.pdf");
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
        EXPECT_EQ(preview.preview()->pageCount(), 1);
        // The preview's page request, answered on a printer to a file with the form's page.
        QPrinter page(QPrinter::HighResolution);
        page.setOutputFormat(QPrinter::PdfFormat);
        page.setOutputFileName(QString::fromStdString(shown));
        page.setPageLayout(form.printer().pageLayout());
        emit preview.preview()->paintRequested(&page);
    }));
    form.printer().setOutputFormat(QPrinter::PdfFormat);
    form.printer().setOutputFileName(QString::fromStdString(printed));
    form.Print1Click();
    const std::string page = pdfWithoutDate(test::readBytes(shown));
    ASSERT_EQ(page.compare(0, 4, "%PDF"), 0);
    EXPECT_TRUE(page == pdfWithoutDate(test::readBytes(printed))) << "the preview's page is the print's";
}

// The preview's tools: fitting, zooming and the printer's page orientation.
TEST_F(PlotFormTest, PreviewZoomsAndTurnsThePage) {
    TPlotForm form;
    script(form);
    form.LineSeries1->addXY(1, 1);
    form.printer().setPageOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(inPreview(form, [&](ChartPreviewDialog& preview) {
        QPrintPreviewWidget* view = preview.preview();
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView);
        EXPECT_TRUE(preview.action("Fit page")->isChecked());
        EXPECT_TRUE(preview.action("Portrait")->isChecked());
        preview.action("Fit width")->trigger();
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
        const double fitted = view->zoomFactor();
        preview.action("Zoom in")->trigger();
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::CustomZoom);
        EXPECT_GT(view->zoomFactor(), fitted);
        EXPECT_FALSE(preview.action("Fit width")->isChecked());
        preview.action("Zoom out")->trigger();
        preview.action("Zoom out")->trigger();
        EXPECT_LT(view->zoomFactor(), fitted);
        preview.action("Fit page")->trigger();
        preview.action("Fit page")->trigger();
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView);
        EXPECT_TRUE(preview.action("Fit page")->isChecked()) << "chosen again, it stays chosen";
        preview.action("Landscape")->trigger();
        EXPECT_EQ(form.printer().pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(view->pageCount(), 1);
        EXPECT_FALSE(preview.action("Portrait")->isChecked());
        preview.action("Portrait")->trigger();
        EXPECT_EQ(form.printer().pageLayout().orientation(), QPageLayout::Portrait);
    }));
    EXPECT_EQ(printDialogs_, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(PlotFormTest, ChartEditorActsOnTheLiveChart) {
    TPlotForm form;
    script(form);
    // The menu opens the editor modally; close it as soon as it shows.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* editor = dynamic_cast<ChartEditorDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            editor->lineWidthBox()->setValue(3);
            editor->bottomTitleEdit()->setText("Mass");
            editor->marginBox(1)->setValue(40);
            editor->labelHeightBox()->setValue(12);
            editor->setLineColor(Qt::red);
            editor->accept();
        }
    });
    form.action("Chart")->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(form.LineSeries1->lineWidth(), 3);
    EXPECT_EQ(form.LineSeries1->color(), QColor(Qt::red));
    EXPECT_EQ(form.Chart1->settings().bottomTitle, "Mass");
    EXPECT_EQ(form.Chart1->settings().margins.top, 40);
    EXPECT_EQ(form.Chart1->settings().labelFont.height, 12);
}

} // namespace
