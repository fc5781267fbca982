#include "platform/qtui/view.h"

#include "platform/os/atomic_file.h"
#include "platform/qtui/graph_painter.h"
#include "platform/qtui/menu_views.h"
#include "platform/qtui/panel_window.h"
#include "platform/qtui/popup_dialogs.h"
#include "platform/qtui/print_dialog.h"
#include "platform/qtui/qt_conversions.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "platform/ui/user_input.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <clocale>

namespace qtui {

namespace {

// The attached view. A view still attached when the process ends by exit() (Qt ends it so
// when the display's connection breaks, from inside its event loop) is left as it is: its
// windows, menus and Qt's own state may be half gone by then, and the system takes the
// memory back. detachView() is the only place a view is destroyed.
struct ViewHolder {
    std::unique_ptr<View> view;
    ~ViewHolder() { abandoned = view.release(); }
    static inline View* abandoned = nullptr; // kept reachable for the leak checker
};

std::unique_ptr<View>& theView() {
    static ViewHolder holder;
    return holder.view;
}

// A PDF file written under a temporary name beside its target (with the target's
// permissions) and renamed over it once the whole document reached the disk. The
// temporary file goes unless committed.
class PdfBeside {
public:
    bool begin(const QString& target) { return writer_.open(target.toStdString()) == 0; }
    bool active() const { return writer_.isOpen(); }
    QString temporaryPath() const { return QString::fromStdString(writer_.temporaryPath()); }

    // The PDF writer reports no failed write: a document is whole when its last bytes hold
    // the end-of-file mark. The commit syncs the file the printer wrote through the same name.
    bool commit() { return os::commitFilledFile(writer_, "%%EOF") == 0; }

private:
    os::AtomicFileWriter writer_;
};

} // namespace

// ---------------------------------------------------------------- attaching

View::View(QApplication& app, const ViewOptions& options) : app_(app), options_(options) {
    thr::markUiThread();
    // Qt takes the user's locale for the C library; the program's files are
    // written and read with the "C" conventions for numbers.
    std::setlocale(LC_NUMERIC, "C");
    app_.setQuitOnLastWindowClosed(false);

    ui::addObserver(this);
    previousLoop_ = ui::setLoopBackend(this);
    previousRender_ = ui::setRenderBackend(this);
    if (options_.dialogs) {
        popups_ = std::make_unique<QtPopups>(*this);
        previousPopups_ = ui::setPopupBackend(popups_.get());
    }

    wakePending_ = std::make_shared<std::atomic<bool>>(false);
    thr::setPostedCallWakeup([pending = wakePending_] {
        if (pending->exchange(true))
            return;
        QCoreApplication* instance = QCoreApplication::instance();
        if (!instance) {
            pending->store(false);
            return;
        }
        QMetaObject::invokeMethod(
            instance,
            [pending] {
                pending->store(false);
                thr::runPostedCalls();
            },
            Qt::QueuedConnection);
    });
    schedulePostedCalls();

    ui::getScreenArea(previousScreen_[0], previousScreen_[1], previousScreen_[2], previousScreen_[3]);
    watchScreen();

    // What is loaded already: menu bars first, so that panels find theirs.
    Syncing guard(*this);
    shownMainPanel_ = ui::getMainPanel();
    for (int bar : ui::menuBarHandles())
        menuBarLoaded(bar);
    for (int panel : ui::panelHandles())
        panelLoaded(panel);
    if (const int active = ui::getActivePanel())
        applyActivePanel(active);
    applyWaitCursor();
}

View::~View() {
    thr::setPostedCallWakeup({});
    screenWatch_.reset();
    ui::setScreenArea(previousScreen_[0], previousScreen_[1], previousScreen_[2], previousScreen_[3]);
    ui::removeObserver(this);
    if (ui::popupBackend() == popups_.get())
        ui::setPopupBackend(previousPopups_);
    ui::setLoopBackend(previousLoop_);
    ui::setRenderBackend(previousRender_);
    if (waitCursorShown_)
        QApplication::restoreOverrideCursor();
    // Menu bars let go of the windows' bars before the windows go.
    for (auto& [handle, mv] : menuBars_)
        mv->detach();
    menuBars_.clear();
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
        if (it->second.owned)
            it->second.owned->hide();
    panels_.clear();
    // Discarded windows not yet deleted would otherwise hear of the activation changes the
    // hiding above causes, after the view they report to is gone.
    for (const QPointer<QWidget>& w : discarded_)
        delete w.data();
    discarded_.clear();
}

void View::takeScreenArea() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        ui::setScreenArea(area.top(), area.left(), area.height(), area.width());
    }
}

void View::watchScreen() {
    // The connections of the screen before go with their context.
    screenWatch_ = std::make_unique<QObject>();
    QObject::connect(&app_, &QGuiApplication::primaryScreenChanged, screenWatch_.get(),
                     [this](QScreen*) { watchScreen(); });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        QObject::connect(screen, &QScreen::availableGeometryChanged, screenWatch_.get(),
                         [this](const QRect&) { takeScreenArea(); });
    takeScreenArea();
}

View& attachView(QApplication& app, const ViewOptions& options) {
    auto& view = theView();
    if (!view)
        view = std::make_unique<View>(app, options);
    return *view;
}

void detachView() {
    theView().reset();
}

View* attachedView() {
    return theView().get();
}

// ---------------------------------------------------------------- lookups

PanelWindow* View::panelWindow(int panel) const {
    auto it = panels_.find(panel);
    return it == panels_.end() ? nullptr : it->second.window.data();
}

QWidget* View::panelFrame(int panel) const {
    PanelWindow* w = panelWindow(panel);
    return w ? w->frameWidget() : nullptr;
}

QWidget* View::controlWidget(int panel, int control) const {
    PanelWindow* w = panelWindow(panel);
    return w ? w->controlWidget(control) : nullptr;
}

MenuBarView* View::menuBarView(int menuBar) const {
    auto it = menuBars_.find(menuBar);
    return it == menuBars_.end() ? nullptr : it->second.get();
}

QAction* View::menuAction(int menuBar, int item) const {
    MenuBarView* mv = menuBarView(menuBar);
    return mv ? mv->action(item) : nullptr;
}

// ---------------------------------------------------------------- input

bool View::blocked(int panel) const {
    if (!ui::isBusy() || blockedWhileBusy_.empty())
        return false;
    // A tab page belongs to the panel that holds its tab control.
    int root = panel;
    for (const ui::Panel* p = ui::findPanel(root); p && p->tabOwner != 0; p = ui::findPanel(root))
        root = p->tabOwner;
    return blockedWhileBusy_.count(root) != 0;
}

bool View::acceptsInput(int panel) const {
    return !syncing() && !blocked(panel);
}

void View::resyncControl(int panel, int control) {
    if (PanelWindow* w = panelWindow(panel)) {
        Syncing guard(*this);
        w->syncControl(control, ui::Change::ControlValue);
    }
}

void View::windowActivated(int panel) {
    if (syncing())
        return;
    int target = panel;
    // A window that holds child panels passes the focus on to its active child.
    if (PanelWindow* w = panelWindow(panel); w && w->centralWidget())
        if (auto* mdi = dynamic_cast<QMdiArea*>(w->centralWidget()))
            if (QMdiSubWindow* sub = mdi->activeSubWindow(); sub && sub->isVisible())
                if (auto* child = dynamic_cast<PanelWindow*>(sub->widget()))
                    target = child->panel();
    // The model follows the window system; its notice is not sent back to it.
    const int previous = activatedByWindow_;
    activatedByWindow_ = target;
    ui::userActivatePanel(target);
    activatedByWindow_ = previous;
}

void View::pressedIn(int panel) {
    if (syncing())
        return;
    int root = panel;
    for (const ui::Panel* p = ui::findPanel(root); p && p->tabOwner != 0; p = ui::findPanel(root))
        root = p->tabOwner;
    if (root <= 0 || ui::getActivePanel() == root)
        return;
    // The model's notice comes back to the view, which activates the window (a sub-window's
    // frame is highlighted at once, as after a left click).
    ui::userActivatePanel(root);
}

// ---------------------------------------------------------------- observer

void View::modelChanged(const ui::ChangeNotice& n) {
    Syncing guard(*this);
    switch (n.what) {
    case ui::Change::PanelLoaded:
        panelLoaded(n.handle);
        break;
    case ui::Change::PanelDiscarded:
        panelDiscarded(n.handle);
        break;
    case ui::Change::PanelDisplayed:
    case ui::Change::PanelHidden:
        if (PanelWindow* w = panelWindow(n.handle))
            if (const ui::Panel* p = ui::findPanel(n.handle))
                w->syncVisible(*p);
        break;
    case ui::Change::PanelAttribute:
        if (PanelWindow* w = panelWindow(n.handle))
            if (const ui::Panel* p = ui::findPanel(n.handle))
                w->syncPanel(*p);
        if (ui::getMainPanel() != shownMainPanel_) {
            shownMainPanel_ = ui::getMainPanel();
            for (auto& [handle, record] : panels_)
                if (record.window)
                    record.window->applyOwner();
        }
        break;
    case ui::Change::ActivePanel:
        applyActivePanel(n.handle);
        break;
    case ui::Change::ControlValue:
    case ui::Change::ControlAttribute:
    case ui::Change::ListItems:
    case ui::Change::TableCells:
    case ui::Change::TabPages:
    case ui::Change::GraphPlots:
    case ui::Change::GraphAttribute:
    case ui::Change::GraphCursor:
        if (PanelWindow* w = panelWindow(n.handle))
            w->syncControl(n.id, n.what);
        break;
    case ui::Change::MenuBarLoaded:
        menuBarLoaded(n.handle);
        break;
    case ui::Change::MenuBarDiscarded:
        menuBarDiscarded(n.handle);
        break;
    case ui::Change::MenuStructure:
        if (MenuBarView* mv = menuBarView(n.handle))
            mv->rebuild();
        break;
    case ui::Change::MenuItemAttribute:
        if (MenuBarView* mv = menuBarView(n.handle))
            mv->syncItem(n.id);
        break;
    case ui::Change::WaitCursor:
        applyWaitCursor();
        break;
    case ui::Change::Busy:
        applyBusy(n.handle != 0);
        break;
    }
}

PanelWindow* View::ensurePanelWindow(int panel, QWidget* tabPageParent) {
    if (PanelWindow* w = panelWindow(panel))
        return w;
    const ui::Panel* p = ui::findPanel(panel);
    if (!p)
        return nullptr;
    Syncing guard(*this);
    PanelRecord record;
    if (p->tabOwner != 0) {
        if (!tabPageParent)
            return nullptr; // made by its tab control
        record.window = new PanelWindow(*this, panel, PanelWindow::Host::TabPage, tabPageParent);
    } else if (p->parent != 0) {
        PanelWindow* parentWindow = ensurePanelWindow(p->parent);
        if (!parentWindow)
            return nullptr;
        QMdiArea* mdi = parentWindow->mdiArea();
        auto* window = new PanelWindow(*this, panel, PanelWindow::Host::SubWindow, mdi);
        QMdiSubWindow* sub = mdi->addSubWindow(window);
        // The frame's own menu would claim the program's keys (its Close answers Ctrl+W,
        // which then reaches neither); the program's menus serve every key.
        if (QMenu* frameMenu = sub->systemMenu())
            for (QAction* action : frameMenu->actions())
                action->setShortcuts({});
        sub->hide();
        window->setSubWindow(sub);
        record.window = window;
    } else {
        record.owned = std::make_unique<PanelWindow>(*this, panel, PanelWindow::Host::TopLevel, nullptr);
        record.window = record.owned.get();
    }
    PanelWindow* window = record.window;
    panels_[panel] = std::move(record);
    p = ui::findPanel(panel);
    if (p) {
        window->syncPanel(*p);
        window->syncVisible(*p);
    }
    return window;
}

void View::panelLoaded(int panel) {
    ensurePanelWindow(panel);
}

void View::panelDiscarded(int panel) {
    auto it = panels_.find(panel);
    if (it == panels_.end())
        return;
    PanelRecord record = std::move(it->second);
    panels_.erase(it);
    blockedWhileBusy_.erase(panel);
    // Deleted once the event being handled is over: a callback of one of its
    // widgets may be the one discarding the panel.
    QWidget* gone = nullptr;
    if (record.owned) {
        gone = record.owned.release();
    } else if (record.window) {
        QMdiSubWindow* sub = record.window->subWindow();
        gone = sub ? static_cast<QWidget*>(sub) : record.window;
    }
    if (!gone)
        return;
    gone->hide();
    gone->deleteLater();
    std::erase_if(discarded_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    discarded_.emplace_back(gone);
}

void View::menuBarLoaded(int menuBar) {
    if (!menuBars_.count(menuBar))
        menuBars_[menuBar] = std::make_unique<MenuBarView>(*this, menuBar);
    const ui::MenuBar* bar = ui::findMenuBar(menuBar);
    if (bar && bar->panel)
        if (PanelWindow* w = panelWindow(bar->panel))
            if (const ui::Panel* p = ui::findPanel(bar->panel))
                w->syncPanel(*p);
}

void View::menuBarDiscarded(int menuBar) {
    auto it = menuBars_.find(menuBar);
    if (it == menuBars_.end())
        return;
    std::unique_ptr<MenuBarView> mv = std::move(it->second);
    menuBars_.erase(it);
    mv->detach();
    // A menu item's callback may be discarding the bar that raised it.
    mv.release()->deleteLater();
}

void View::applyActivePanel(int panel) {
    if (panel == activatedByWindow_)
        return;
    if (PanelWindow* w = panelWindow(panel))
        w->activate();
}

void View::applyWaitCursor() {
    const bool on = ui::getWaitCursor();
    if (on && !waitCursorShown_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!on && waitCursorShown_)
        QApplication::restoreOverrideCursor();
    waitCursorShown_ = on;
}

void View::applyBusy(bool busy) {
    blockedWhileBusy_.clear();
    if (!busy)
        return;
    // While a command runs, the panels then on screen take no input, but the
    // panel the command came from (its Stop button) and panels shown later do.
    const int active = ui::getActivePanel();
    for (int h : ui::panelHandles()) {
        const ui::Panel* p = ui::findPanel(h);
        if (p && p->visible && p->tabOwner == 0 && h != active)
            blockedWhileBusy_.insert(h);
    }
}

// ---------------------------------------------------------------- loop

void View::schedulePostedCalls() {
    if (wakePending_->exchange(true))
        return;
    auto pending = wakePending_;
    QMetaObject::invokeMethod(
        &app_,
        [pending] {
            pending->store(false);
            thr::runPostedCalls();
        },
        Qt::QueuedConnection);
}

int View::runLoop() {
    QEventLoop loop;
    loops_.push_back(&loop);
    schedulePostedCalls();
    const int code = loop.exec();
    loops_.pop_back();
    return code;
}

void View::quitLoop(int code) {
    if (!loops_.empty())
        loops_.back()->exit(code);
}

void View::processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void View::processDrawEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

// ---------------------------------------------------------------- pictures and printing

namespace {

// The panel window's picture, encoded whole in format, then written beside the target and
// renamed into place: a failed write leaves the old file as it was and says why
// (os::lastWriteFailureCause()).
int savePanelPicture(PanelWindow* w, const std::string& path, const char* format, int quality) {
    if (!w)
        return ui::UIE_BAD_PANEL;
    if (path.empty())
        return ui::UIE_FAILED;
    w->ensurePolished();
    if (QLayout* l = w->layout())
        l->activate();
    const QImage image = w->grab().toImage();
    if (image.isNull())
        return ui::UIE_FAILED;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format, quality))
        return ui::UIE_FAILED;
    return os::writeFileAtomically(
               path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) == 0
               ? ui::UIE_OK
               : ui::UIE_FAILED;
}

} // namespace

int View::savePanelDisplayToFile(int panel, const std::string& path) {
    return savePanelPicture(panelWindow(panel), path, "BMP", -1);
}

int View::savePanelDisplayToJpegFile(int panel, const std::string& path, int quality) {
    return savePanelPicture(panelWindow(panel), path, "JPG", quality);
}

int View::getPrintScaling(double& horizontal, double& vertical) {
    // The print job prints at the printer's own resolution; the screen draws at its logical one.
    QPrinter printer(QPrinter::HighResolution);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const double screenY = screen ? screen->logicalDotsPerInchY() : 96.0;
    if (!(screenX > 0.0) || !(screenY > 0.0) || printer.logicalDpiX() <= 0 || printer.logicalDpiY() <= 0)
        return ui::UIE_FAILED;
    horizontal = printer.logicalDpiX() / screenX;
    vertical = printer.logicalDpiY() / screenY;
    return ui::UIE_OK;
}

int View::fontPixelHeight(const ui::Font& font, int& pixels) {
    pixels = QFontMetrics(graphFontOr(font, graphLabelFont())).height();
    return ui::UIE_OK;
}

int View::printTextFile(const std::string& path, std::string& outputFile) {
    outputFile.clear();
    QFile file(toQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return ui::UIE_FAILED;
    QTextDocument document;
    document.setPlainText(QString::fromUtf8(file.readAll()));
    const QString title = QFileInfo(file).fileName();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    PdfBeside pdf;
    if (!printersPresent()) {
        const QString target = pdfPathFor(title.toStdString());
        outputFile = target.toStdString();
        if (!pdf.begin(target))
            return ui::UIE_FAILED;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf.temporaryPath());
    }
    document.print(&printer);
    if (pdf.active())
        return pdf.commit() ? ui::UIE_OK : ui::UIE_FAILED;
    return printer.printerState() == QPrinter::Error ? ui::UIE_FAILED : ui::UIE_OK;
}

int View::printCtrl(int panel, int control, const std::string& printFile, bool showDialog,
                    std::string& outputFile) {
    outputFile.clear();
    const ui::Control* c = ui::findControl(panel, control);
    const ui::Panel* p = ui::findPanel(panel);
    if (!c || !p)
        return ui::UIE_BAD_CONTROL;
    const std::string title = p->title;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(c->width > c->height ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(toQString(title));
    // The PDF file the print goes to; none for a printer.
    QString pdfFile;
    if (!printFile.empty()) {
        pdfFile = toQString(printFile);
    } else if (showDialog) {
        if (askPrintTarget(printer, title, QApplication::activeWindow(), pdfFile) == PrintTarget::Cancelled)
            return ui::UIE_CANCELLED;
    } else if (!printersPresent()) {
        pdfFile = pdfPathFor(title);
    }
    // The dialog ran events: the control may be gone.
    c = ui::findControl(panel, control);
    if (!c)
        return ui::UIE_BAD_CONTROL;

    // A PDF file is written beside the chosen one under a temporary name and renamed over
    // it only when complete, so a failed print (a full disk) leaves the old file as it was;
    // what is no regular file there is refused and never written. Qt's printer writes only
    // that temporary file: a PDF printer left without one (a printer that went while the
    // dialog was open) prints nothing.
    PdfBeside pdf;
    if (!pdfFile.isEmpty()) {
        outputFile = pdfFile.toStdString();
        if (!pdf.begin(pdfFile))
            return ui::UIE_FAILED;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf.temporaryPath());
    } else if (printer.outputFormat() == QPrinter::PdfFormat) {
        return ui::UIE_FAILED;
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return ui::UIE_FAILED;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSize size(std::max(1, c->width), std::max(1, c->height));
    const double scale = std::min(page.width() / size.width(), page.height() / size.height());
    painter.scale(scale, scale);
    if (c->kind == ui::ControlKind::Graph) {
        const GraphLayout layout = layoutGraph(c->graph, size, graphLabelFont());
        GraphStyle style;
        style.backColor = c->backColor;
        style.textColor = c->textColor;
        style.labelFont = graphLabelFont();
        PaintBuffers buffers;
        paintGraph(painter, c->graph, layout, style, buffers);
    } else if (QWidget* w = controlWidget(panel, control)) {
        w->render(&painter);
    }
    const bool painted = painter.end();
    if (pdf.active())
        return painted && pdf.commit() ? ui::UIE_OK : ui::UIE_FAILED;
    return painted ? ui::UIE_OK : ui::UIE_FAILED;
}

} // namespace qtui
