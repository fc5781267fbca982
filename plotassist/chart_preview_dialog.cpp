/*
 * Builds a modal window with a tool bar, a page view and a button row, wired together in the
 * constructor. At each paint request printChart draws the chart on the printer object the dialog
 * was given, so the preview follows that printer's page settings. Fitting and zooming change only
 * the view, while the orientation tools go through the view to the printer. After the printer has
 * been altered elsewhere, updatePreview redraws the page and brings the orientation marks back in
 * step.
 */
#include "plotassist/chart_preview_dialog.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "plotassist/chart_print.h"
#include "plotassist/qt_make.h"

namespace plotassist {

namespace {

// A tool of the bar, with the desktop theme's icon of that name where there is one.
QAction* addTool(QToolBar* bar, const char* icon, const QString& text) {
    // A null icon gives an action with text only, as the two orientation tools have.
    QAction* action =
        icon ? bar->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), text) : bar->addAction(text);
    action->setToolTip(text);
    return action;
}

} // namespace

ChartPreviewDialog::ChartPreviewDialog(QPrinter& printer, const PlotChart& chart, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Print Preview"));
    setModal(true);

    QVBoxLayout* layout = make<QVBoxLayout>(this);
    QToolBar* bar = make<QToolBar>();
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    // The page is drawn by the same code that prints it.
    preview_ = make<QPrintPreviewWidget>(&printer);
    // chart is captured by reference and read at each request, so a changed chart shows at the
    // next repaint.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [&chart](QPrinter* page) { printChart(*page, chart); });
    layout->addWidget(preview_, 1);

    // Fitting the page to the view's width or into the view; zooming leaves either.
    fit_ = make<QActionGroup>(this);
    // ExclusiveOptional allows neither fitting to be checked, which is the state zoom() leaves.
    fit_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QAction* fitWidth = addTool(bar, "zoom-fit-width", QStringLiteral("Fit width"));
    QAction* fitPage = addTool(bar, "zoom-fit-best", QStringLiteral("Fit page"));
    for (QAction* fit : {fitWidth, fitPage}) {
        fit->setCheckable(true);
        fit_->addAction(fit);
    }
    // A fitting chosen again stays chosen (the group would take it back).
    connect(fitWidth, &QAction::triggered, this, [this, fitWidth] {
        // A second click has already unchecked the action when triggered arrives. setChecked emits
        // toggled, not triggered, so this handler does not call itself.
        fitWidth->setChecked(true);
        preview_->fitToWidth();
    });
    connect(fitPage, &QAction::triggered, this, [this, fitPage] {
        fitPage->setChecked(true);
        preview_->fitInView();
    });
    // Checking from code does not emit triggered, so the view has to be fitted by its own call.
    fitPage->setChecked(true);
    preview_->fitInView();
    bar->addSeparator();
    connect(addTool(bar, "zoom-in", QStringLiteral("Zoom in")), &QAction::triggered, this,
            [this] { zoom(true); });
    connect(addTool(bar, "zoom-out", QStringLiteral("Zoom out")), &QAction::triggered, this,
            [this] { zoom(false); });
    bar->addSeparator();

    // The printer's page orientation.
    QActionGroup* orientation = make<QActionGroup>(this);
    portrait_ = addTool(bar, nullptr, QStringLiteral("Portrait"));
    landscape_ = addTool(bar, nullptr, QStringLiteral("Landscape"));
    for (QAction* o : {portrait_, landscape_}) {
        o->setCheckable(true);
        // This group keeps the default exclusive policy: clicking the checked orientation leaves
        // it checked.
        orientation->addAction(o);
    }
    connect(portrait_, &QAction::triggered, preview_, &QPrintPreviewWidget::setPortraitOrientation);
    connect(landscape_, &QAction::triggered, preview_, &QPrintPreviewWidget::setLandscapeOrientation);
    showOrientation();

    QDialogButtonBox* buttons = make<QDialogButtonBox>();
    // Buttons of ActionRole neither accept nor reject, so the dialog stays open when they are
    // clicked.
    print_ = buttons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
    printToFile_ = buttons->addButton(QStringLiteral("Print to &File..."), QDialogButtonBox::ActionRole);
    close_ = buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A page of a usual paper size, whole, on the screen the dialog opens on.
    const QRect screenArea = screen()->availableGeometry();
    // On an 800 by 600 area this gives 720 by 540; larger screens stop at 820 by 720.
    resize(std::min(820, screenArea.width() * 9 / 10), std::min(720, screenArea.height() * 9 / 10));
}

void ChartPreviewDialog::updatePreview() {
    preview_->updatePreview();
    showOrientation();
}

// Compares the whole text, case included, and returns the first match, or nullptr when there is
// none.
QAction* ChartPreviewDialog::action(const QString& text) const {
    for (QAction* a : findChildren<QAction*>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void ChartPreviewDialog::zoom(bool in) {
    if (QAction* fitting = fit_->checkedAction())
        fitting->setChecked(false);
    if (in)
        preview_->zoomIn();
    else
        preview_->zoomOut();
}

// Reads the orientation back from the view. setChecked does not emit triggered, so marking the
// tools does not set the orientation again.
void ChartPreviewDialog::showOrientation() {
    const bool landscape = preview_->orientation() == QPageLayout::Landscape;
    landscape_->setChecked(landscape);
    portrait_->setChecked(!landscape);
}

} // namespace plotassist
