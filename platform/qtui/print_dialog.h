// Where a print goes: one of the system's printers, chosen in Qt's print dialog, or a PDF
// file, named in the program's file popup.
//
// Nothing here opens a file. Qt's print dialog offers no print to a file of its own: it tries
// the file it is given by opening it for appending (and makes and removes one of a new name),
// which waits on a FIFO and opens a device at that name. A PDF file is only named here; the
// print into it is written by the files' writer, which writes only regular files.
//
// All calls: user-interface thread only.
#pragma once

#include <QString>

#include <optional>
#include <string>

class QPrinter;
class QWidget;

namespace qtui {

// True when the system has a printer (or a test says so: setPrintersPresentForTesting).
bool printersPresent();

// Tests: whether printersPresent() says the system has printers (true shows the print dialog
// also where there is none); nullopt asks the system again.
void setPrintersPresentForTesting(std::optional<bool> present);

// A new PDF file for a print of the document titled title: in the user's documents folder
// (the home folder without one), named after the title (a title that is a file's path: after
// that file's name without its extension), numbered after the name when a file of that name
// is there. Where a print without a dialog goes when the system has no printer,
// and the name the print to a file starts from.
QString pdfPathFor(const std::string& title);

// Where the user sends a print.
enum class PrintTarget { Printer, PdfFile, Cancelled };

// Asks where the print of the document titled title goes. With printers, Qt's print dialog
// (owned by parent) offers the system's printers, and Printer is returned with printer set up
// for the one chosen; its "Print to File..." button asks for a PDF file by name instead, and
// cancelling that name brings the print dialog back. Without printers the PDF file is asked
// for at once. The name starts from pdfPathFor(title); a name that is an existing regular
// file is taken only when the user confirms that it is replaced. PdfFile is returned with the
// chosen path in pdfFile; Cancelled when the user cancelled.
PrintTarget askPrintTarget(QPrinter& printer, const std::string& title, QWidget* parent, QString& pdfFile);

} // namespace qtui
