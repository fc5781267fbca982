#include "platform/qtui/print_dialog.h"

#include "platform/os/regular_file.h"
#include "platform/qtui/qt_conversions.h"
#include "platform/ui/popups.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace qtui {

namespace {

const char* const kPrintToFileTitle = "Print to File";

// The print dialog's result when its "Print to File..." button was pressed.
constexpr int kPrintToFileResult = 2;

std::optional<bool>& printersForTesting() {
    static std::optional<bool> present;
    return present;
}

// A file name made from a title, safe in any folder. A title that is a file's path (a spectrum
// window's) gives that file's name without its extension, as the print of that file is named.
QString fileNameFrom(const std::string& title) {
    QString name = toQString(title).trimmed();
    const qsizetype separator =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (separator >= 0) {
        name = name.mid(separator + 1);
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
            name.truncate(dot);
    }
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("Graph") : name;
}

// Asks for the name of the PDF file, starting from start. An existing regular file (or a link
// to one) is taken only when the user says it is replaced; otherwise the name is asked for
// again. What is no regular file is left to the writer, which refuses it and says why. False
// when the user cancelled.
bool askPdfFile(const QString& start, QString& file) {
    ui::FileSelectOptions options;
    options.title = kPrintToFileTitle;
    options.fileTypeList = "*.pdf";
    options.buttonLabel = ui::VAL_SAVE_BUTTON;
    QFileInfo at(start);
    for (;;) {
        options.defaultDirectory = toStdString(QDir::toNativeSeparators(at.path()));
        options.defaultFileSpec = toStdString(at.fileName());
        std::string path;
        const int status = ui::fileSelectPopup(options, path);
        if ((status != ui::VAL_EXISTING_FILE_SELECTED && status != ui::VAL_NEW_FILE_SELECTED) || path.empty())
            return false;
        if (os::isRegularFile(path) &&
            ui::confirmPopup(kPrintToFileTitle, path + " already exists.\nDo you want to replace it?") != 1) {
            at = QFileInfo(toQString(path));
            continue;
        }
        file = toQString(path);
        return true;
    }
}

// Qt's print dialog with the system's printers only, and a "Print to File..." button in place
// of its own print to a file. Returns QDialog::Accepted, QDialog::Rejected or
// kPrintToFileResult.
int execPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        QPushButton* toFile =
            buttons->addButton(QStringLiteral("Print to &File..."), QDialogButtonBox::ActionRole);
        QObject::connect(toFile, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.done(kPrintToFileResult); });
    }
    return dialog.exec();
}

} // namespace

bool printersPresent() {
    if (const std::optional<bool>& present = printersForTesting())
        return *present;
    return !QPrinterInfo::availablePrinters().isEmpty();
}

void setPrintersPresentForTesting(std::optional<bool> present) {
    printersForTesting() = present;
}

QString pdfPathFor(const std::string& title) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString base = fileNameFrom(title);
    QString path = QDir(folder).filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(base + QStringLiteral(" (%1).pdf").arg(n));
    return path;
}

PrintTarget askPrintTarget(QPrinter& printer, const std::string& title, QWidget* parent, QString& pdfFile) {
    if (!printersPresent())
        return askPdfFile(pdfPathFor(title), pdfFile) ? PrintTarget::PdfFile : PrintTarget::Cancelled;
    for (;;) {
        const int result = execPrintDialog(printer, parent);
        if (result == QDialog::Accepted)
            return PrintTarget::Printer;
        if (result != kPrintToFileResult)
            return PrintTarget::Cancelled;
        if (askPdfFile(pdfPathFor(title), pdfFile))
            return PrintTarget::PdfFile;
    }
}

} // namespace qtui
