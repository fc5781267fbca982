// The plot assistant's window: a chart of the trace that Quorvane's current
// spectrum window draws, fetched over the "VURO Analysis" conversation
// service, which can be copied, saved as a metafile and printed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QString>

#include "platform/dde/client.h"
#include "plotassist/line_series.h"
#include "plotassist/plot_chart.h"

class QAction;
class QFileDialog;
class QMenuBar;
class QPrinter;
class QStatusBar;

// How long one request of the conversation waits for its reply.
inline constexpr int kDdeRequestTimeoutMs = 10000;

// The popups of the window. The defaults show Qt dialogs; tests put scripted
// answers in their place.
struct PlotFormPopups {
    // A plain message with an OK button.
    std::function<void(QWidget* parent, const QString& text)> message;
    // The save dialog: true with fileName set on OK, false on Cancel.
    std::function<bool(QWidget* parent, QString& fileName)> saveDialog;
    // The print dialog, choosing one of the system's printers and its options: true on Print
    // with printer set up as chosen, false on Cancel. It names no file.
    std::function<bool(QWidget* parent, QPrinter& printer)> printDialog;
    // The dialog choosing the PDF file of a print to a file: true with fileName set on OK (it
    // starts with the name given), false on Cancel.
    std::function<bool(QWidget* parent, QString& fileName)> printFileDialog;
};

class TPlotForm : public QMainWindow {
public:
    TPlotForm();
    ~TPlotForm() override;

    // Menu handlers.
    void SaveAs1Click();
    void Print1Click();
    void PrintPreview1Click();
    void Exit1Click();
    void Chart2Click();
    void Copy1Click();
    void Paste1Click();

    // Components.
    plotassist::PlotChart* Chart1 = nullptr;
    plotassist::LineSeries* LineSeries1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    dde::ClientConversation DdeClientConv1;
    QMenuBar* MainMenu1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    // The popups the handlers show.
    PlotFormPopups popups;
    // The printer that Print and Print Preview use.
    QPrinter& printer() { return *printer_; }
    // The menu's actions, by caption.
    QAction* action(const QString& caption) const;

    // The text the Copy command shows.
    static QString copyMessage();

private:
    void FormCreate();
    void buildMenu();
    // Prints the chart on the printer as it is set up, a print to a file through the files'
    // writer; a print that fails says so in a message over parent. True when printed.
    bool printChartOnPrinter(QWidget* parent);

    std::unique_ptr<QPrinter> printer_;
};
