#include "plotassist/plot_form.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>

#include "platform/os/atomic_file.h"
#include "plotassist/chart_editor.h"
#include "plotassist/chart_preview_dialog.h"
#include "plotassist/chart_print.h"
#include "plotassist/dde_reply_parser.h"
#include "plotassist/emf_writer.h"
#include "plotassist/qt_make.h"
#include "plotassist/scene_painter.h"
#include "plotassist/wmf_writer.h"

namespace {

using plotassist::make;

const char* const kService = "VURO Analysis";
const char* const kTopic = "Screen_View";

void showPlainMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace

TPlotForm::TPlotForm() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(QStringLiteral("ORVEX Plot Assistant"));
    move(218, 122);
    resize(758, 476);
    QFont formFont(QStringLiteral("System"));
    formFont.setPixelSize(17);
    setFont(formFont);

    Chart1 = make<plotassist::PlotChart>(this);
    setCentralWidget(Chart1);
    LineSeries1 = &Chart1->series();
    LineSeries1->setColor(Qt::black);

    StatusBar1 = make<QStatusBar>(this);
    StatusBar1->setFixedHeight(25);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);

    SaveDialog1 = make<QFileDialog>(this);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setDefaultSuffix(QStringLiteral("wmf"));
    SaveDialog1->setNameFilter(QStringLiteral("metafile (*.wmf)"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);

    buildMenu();

    popups.message = showPlainMessage;
    popups.saveDialog = [this](QWidget*, QString& fileName) {
        if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
            return false;
        fileName = SaveDialog1->selectedFiles().front();
        return true;
    };
    popups.printDialog = [](QWidget* parent, QPrinter& printer) {
        // Qt's own print to a file is left out of its dialog: that dialog tries the file it is
        // given by opening it for appending (and makes and removes one of a new name), which
        // opens and waits on a FIFO or a device at the name. The file of a print to a file is
        // named in the print file dialog and written by the files' writer alone.
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        return dialog.exec() == QDialog::Accepted;
    };
    popups.printFileDialog = [](QWidget* parent, QString& fileName) {
        QFileDialog dialog(parent, QStringLiteral("Print to File"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("PDF file (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        if (!fileName.isEmpty())
            dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        fileName = dialog.selectedFiles().front();
        return true;
    };

    FormCreate();
}

TPlotForm::~TPlotForm() = default;

void TPlotForm::buildMenu() {
    MainMenu1 = make<QMenuBar>(this);
    setMenuBar(MainMenu1);
    QMenu* file = MainMenu1->addMenu(QStringLiteral("File"));
    connect(file->addAction(QStringLiteral("Save &As...")), &QAction::triggered, this,
            [this] { SaveAs1Click(); });
    file->addSeparator();
    connect(file->addAction(QStringLiteral("&Print...")), &QAction::triggered, this,
            [this] { Print1Click(); });
    connect(file->addAction(QStringLiteral("Print Preview...")), &QAction::triggered, this,
            [this] { PrintPreview1Click(); });
    file->addSeparator();
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, [this] { Exit1Click(); });
    QMenu* edit = MainMenu1->addMenu(QStringLiteral("Edit"));
    connect(edit->addAction(QStringLiteral("Chart")), &QAction::triggered, this, [this] { Chart2Click(); });
    connect(edit->addAction(QStringLiteral("Copy")), &QAction::triggered, this, [this] { Copy1Click(); });
    connect(edit->addAction(QStringLiteral("Paste")), &QAction::triggered, this, [this] { Paste1Click(); });
}

QAction* TPlotForm::action(const QString& caption) const {
    for (QAction* menu : MainMenu1->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text() == caption)
                return item;
        }
    }
    return nullptr;
}

QString TPlotForm::copyMessage() {
    return QStringLiteral("Chart is now at Windows Clipboard in WMF Metafile format.") + QLatin1Char('\r') +
           QStringLiteral("and will now be pasted HERE !");
}

void TPlotForm::FormCreate() {
    // The conversation opens once, now; when nobody serves it, it stays
    // closed and every paste of this run finds no reply.
    DdeClientConv1.connect(kService, kTopic, kDdeRequestTimeoutMs);
    Chart1->setPrintResolution(-75);
}

void TPlotForm::Paste1Click() {
    setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    auto finish = [this] {
        StatusBar1->clearMessage();
        unsetCursor();
    };

    // Each reply is parsed and dropped before the next request.
    dde::ClientReply reply;
    if (DdeClientConv1.request("Count", dde::CF_TEXT, kDdeRequestTimeoutMs, reply) != dde::DDE_NO_ERROR) {
        finish();
        return;
    }
    const int n = plotassist::parseCountReply(std::string_view(reply.data.data(), reply.data.size()));
    reply = {};

    StatusBar1->showMessage(QStringLiteral("Retrieving X Data"));
    QCoreApplication::processEvents();
    if (DdeClientConv1.request("X Data", dde::CF_TEXT, kDdeRequestTimeoutMs, reply) != dde::DDE_NO_ERROR) {
        finish();
        return;
    }
    std::vector<float> x =
        plotassist::parseValueReply(std::string_view(reply.data.data(), reply.data.size()), n);
    reply = {};

    StatusBar1->showMessage(QStringLiteral("Retrieving Y Data"));
    QCoreApplication::processEvents();
    if (DdeClientConv1.request("Y Data", dde::CF_TEXT, kDdeRequestTimeoutMs, reply) != dde::DDE_NO_ERROR) {
        finish();
        return;
    }
    std::vector<float> y =
        plotassist::parseValueReply(std::string_view(reply.data.data(), reply.data.size()), n);
    reply = {};

    // The name of the window's x axis titles the bottom axis; a server that does not know
    // the item leaves the title as it is.
    if (DdeClientConv1.request("X Name", dde::CF_TEXT, kDdeRequestTimeoutMs, reply) == dde::DDE_NO_ERROR) {
        const std::string_view text(reply.data.data(), reply.data.size());
        const std::string_view name = text.substr(0, std::min(text.find('\0'), text.size()));
        if (!name.empty())
            Chart1->settings().bottomTitle =
                QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    reply = {};

    // Only the values that both replies supplied are plotted.
    const std::size_t count = std::min(x.size(), y.size());
    x.resize(count);
    y.resize(count);
    plotassist::adjustOddPositions(x);

    StatusBar1->showMessage(QStringLiteral("Plotting Data"));
    QCoreApplication::processEvents();

    std::vector<plotassist::SeriesPoint> points(count);
    for (std::size_t i = 0; i < count; ++i)
        points[i] = {static_cast<double>(x[i]), static_cast<double>(y[i])};
    LineSeries1->clear();
    LineSeries1->addXYs(points);
    Chart1->restoreAutomaticAxes();
    Chart1->refresh();

    finish();
}

void TPlotForm::Copy1Click() {
    const plotassist::ChartScene scene = Chart1->scene();
    const std::vector<std::uint8_t> emf = plotassist::writeEnhancedMetafile(scene);
    auto mime = std::make_unique<QMimeData>();
    if (!emf.empty()) {
        const QByteArray bytes(reinterpret_cast<const char*>(emf.data()), static_cast<qsizetype>(emf.size()));
        mime->setData(QStringLiteral("image/emf"), bytes);
        mime->setData(QStringLiteral("image/x-emf"), bytes);
    }
    // A bitmap of the same picture, for programs that take no metafiles.
    mime->setImageData(plotassist::renderSceneImage(scene));
    QGuiApplication::clipboard()->setMimeData(mime.release());
    popups.message(this, copyMessage());
}

void TPlotForm::SaveAs1Click() {
    QString fileName;
    if (!popups.saveDialog(this, fileName))
        return;
    const std::vector<std::uint8_t> wmf = plotassist::writePlaceableWmf(Chart1->scene());
    const std::string bytes(wmf.begin(), wmf.end());
    if (os::writeFileAtomically(fileName.toStdString(), bytes) != 0) {
        const std::string cause = os::lastWriteFailureCause();
        popups.message(
            this,
            cause.empty()
                ? QStringLiteral("Cannot create file %1").arg(fileName)
                : QStringLiteral("Cannot create file %1: %2").arg(fileName, QString::fromStdString(cause)));
    }
}

void TPlotForm::Print1Click() {
    printChartOnPrinter(this);
}

bool TPlotForm::printChartOnPrinter(QWidget* parent) {
    // Never silence: a print that could not start says so, naming the file of a print to one.
    const QString file = printer_->outputFileName();
    const QString unusable = QStringLiteral("No usable printer: the chart was not printed.");
    if (printer_->outputFormat() != QPrinter::PdfFormat) {
        if (plotassist::printChart(*printer_, *Chart1))
            return true;
        popups.message(parent, unusable);
        return false;
    }
    // A PDF printer without a file has nothing to print on. It is not begun: begun so, Qt's
    // printer stays active and takes no file, page or printer any more.
    if (file.isEmpty()) {
        popups.message(parent, unusable);
        return false;
    }
    // A print to a file is saved as every file is: written under a temporary name beside it and
    // put in its place when whole; what is no regular file there is never written.
    os::AtomicFileWriter out;
    bool printed = out.open(file.toStdString()) == 0 && !out.temporaryPath().empty();
    if (printed) {
        printer_->setOutputFileName(QString::fromStdString(out.temporaryPath()));
        const bool drawn = plotassist::printChart(*printer_, *Chart1);
        printer_->setOutputFileName(file);
        printed = drawn && os::commitFilledFile(out, "%%EOF") == 0;
    }
    if (printed)
        return true;
    const std::string cause = os::lastWriteFailureCause();
    popups.message(
        parent, cause.empty()
                    ? QStringLiteral("Cannot create file %1").arg(file)
                    : QStringLiteral("Cannot create file %1: %2").arg(file, QString::fromStdString(cause)));
    return false;
}

void TPlotForm::PrintPreview1Click() {
    plotassist::ChartPreviewDialog preview(*printer_, *Chart1, this);
    // The preview prints as the menu's Print does, on a printer chosen in the print dialog or
    // into a PDF file chosen by name. A printed chart closes the preview; otherwise it stays,
    // showing the page as the printer is now set up, to choose again.
    const auto printIf = [this, &preview](bool chosen) {
        if (chosen && printChartOnPrinter(&preview))
            preview.accept();
        else
            preview.updatePreview();
    };
    connect(preview.printButton(), &QPushButton::clicked, &preview,
            [this, &preview, printIf] { printIf(popups.printDialog(&preview, *printer_)); });
    connect(preview.printToFileButton(), &QPushButton::clicked, &preview, [this, &preview, printIf] {
        QString file =
            printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
        const bool chosen = popups.printFileDialog(&preview, file);
        if (chosen) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(file);
        }
        printIf(chosen);
    });
    preview.exec();
}

void TPlotForm::Chart2Click() {
    plotassist::ChartEditorDialog editor(*Chart1, this);
    editor.exec();
}

void TPlotForm::Exit1Click() {
    QCoreApplication::quit();
}
