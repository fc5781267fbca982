// The print preview of a chart: a modal dialog that shows the page that a
// print of the chart makes on a printer, with the printer's page orientation
// and the view's zoom to choose. It prints nothing itself: its Print and Print
// to File buttons are for its owner to connect to the program's print.
#pragma once

#include <QDialog>
#include <QString>

#include "plotassist/plot_chart.h"

class QAction;
class QActionGroup;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;

namespace plotassist {

class ChartPreviewDialog : public QDialog {
public:
    // Shows chart as printChart draws it on printer. The dialog changes the
    // printer's page orientation; the printer and the chart outlive it.
    ChartPreviewDialog(QPrinter& printer, const PlotChart& chart, QWidget* parent);

    // Draws the page again from the chart and the printer's present settings,
    // after something else (a print dialog) may have changed them.
    void updatePreview();

    // The dialog's parts, for its owner and for driving it without a person.
    QPrintPreviewWidget* preview() const { return preview_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* printToFileButton() const { return printToFile_; }
    QPushButton* closeButton() const { return close_; }
    // The tool bar's action of that text ("Fit width", "Zoom in", "Landscape", ...).
    QAction* action(const QString& text) const;

private:
    void zoom(bool in);
    void showOrientation();

    QPrintPreviewWidget* preview_ = nullptr;
    QActionGroup* fit_ = nullptr;
    QAction* portrait_ = nullptr;
    QAction* landscape_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* printToFile_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace plotassist
