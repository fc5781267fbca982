#include "platform/qtui/panel_window.h"

#include "platform/qtui/control_views.h"
#include "platform/qtui/menu_views.h"
#include "platform/qtui/qt_conversions.h"
#include "platform/qtui/view.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/user_input.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

namespace qtui {

QRect drawnFrame(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return frame.contains(inner) ? frame : inner;
}

namespace {

// The frame moved into the area along each axis on which it fits, else to the area's start.
QRect keptInside(QRect frame, const QRect& area) {
    const auto kept = [](int start, int length, int areaStart, int areaLength) {
        if (length >= areaLength)
            return areaStart;
        return std::clamp(start, areaStart, areaStart + areaLength - length);
    };
    frame.moveTo(kept(frame.x(), frame.width(), area.x(), area.width()),
                 kept(frame.y(), frame.height(), area.y(), area.height()));
    return frame;
}

} // namespace

PanelWindow::PanelWindow(View& view, int panel, Host host, QWidget* parent)
    : QMainWindow(parent, host == Host::TopLevel ? Qt::Window : Qt::Widget), view_(view), panel_(panel),
      host_(host) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    menuBar()->setNativeMenuBar(false);
    menuBar()->hide();
    if (const ui::Panel* p = ui::findPanel(panel)) {
        buildControls(*p);
        syncPanel(*p);
    }
}

// The menu bar, its menus and shortcuts are this window's children and go
// with it; the view may be gone already when a discarded window is deleted.
PanelWindow::~PanelWindow() = default;

void PanelWindow::setSubWindow(QMdiSubWindow* sub) {
    sub_ = sub;
    if (sub) {
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->installEventFilter(this);
        watchedSub_ = sub;
    }
}

QMdiArea* PanelWindow::mdiArea() {
    if (!mdi_) {
        auto* mdi = new QMdiArea(this);
        mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        mdi->setBackground(palette().window());
        setCentralWidget(mdi);
        mdi->installEventFilter(this);
        watchedMdi_ = mdi;
        mdi->lower(); // the panel's own controls stay above its child panels' area
        View* v = &view_;
        connect(mdi, &QMdiArea::subWindowActivated, this, [v](QMdiSubWindow* sub) {
            if (!sub || v->syncing())
                return;
            if (auto* w = dynamic_cast<PanelWindow*>(sub->widget()))
                v->windowActivated(w->panel());
        });
        mdi_ = mdi;
    }
    return mdi_;
}

QWidget* PanelWindow::frameWidget() {
    if (host_ == Host::SubWindow && sub_)
        return sub_;
    return this;
}

void PanelWindow::buildControls(const ui::Panel& p) {
    for (const auto& [id, c] : p.controls)
        if (auto v = ControlView::create(view_, *this, c))
            controls_[id] = std::move(v);
}

ControlView* PanelWindow::controlView(int control) const {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second.get();
}

QWidget* PanelWindow::controlWidget(int control) const {
    ControlView* v = controlView(control);
    return v ? v->widget() : nullptr;
}

void PanelWindow::syncControl(int control, ui::Change what) {
    const ui::Control* c = ui::findControl(panel_, control);
    if (!c)
        return;
    auto it = controls_.find(control);
    if (it == controls_.end()) {
        if (auto v = ControlView::create(view_, *this, *c))
            controls_[control] = std::move(v);
        return;
    }
    it->second->sync(*c, what);
}

void PanelWindow::syncPanel(const ui::Panel& p) {
    const QString title = toQString(p.title);
    if (frameWidget()->windowTitle() != title)
        frameWidget()->setWindowTitle(title);
    setWindowTitle(title);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(isTransparent(p.backColor) ? ui::VAL_PANEL_GRAY : p.backColor));
    setPalette(pal);
    if (mdi_)
        mdi_->setBackground(pal.window());

    setAcceptDrops(p.acceptsDroppedFiles);
    syncMenuBar(p);

    if (host_ == Host::TopLevel && p.modal != modalShown_) {
        // Modality can change only while the window is hidden.
        hide();
        setWindowModality(p.modal ? Qt::ApplicationModal : Qt::NonModal);
        modalShown_ = p.modal; // applyOwner makes it a dialog
        applyOwner();
        setVisible(p.visible);
    }
    if (host_ == Host::SubWindow && sub_ && p.closeBoxVisible != closeBoxShown_)
        syncCloseBox(p.closeBoxVisible);
    applyOwner();
    applyGeometry(p);
}

void PanelWindow::applyOwner() {
    if (host_ != Host::TopLevel)
        return;
    QWindow* owner = nullptr;
    const int main = ui::getMainPanel();
    if (main != 0 && main != panel_)
        if (PanelWindow* mainWindow = view_.panelWindow(main); mainWindow && mainWindow->isWindow()) {
            mainWindow->winId();
            owner = mainWindow->windowHandle();
        }
    // A window system keeps a window in front of its owner only for the kinds of window that
    // have one: a dialog while modal, a tool window otherwise.
    const Qt::WindowType type = modalShown_ ? Qt::Dialog : owner ? Qt::Tool : Qt::Window;
    if (windowType() != type) {
        const bool shown = isVisible();
        // Changing the kind makes the native window again, hidden.
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | type);
        winId();
        windowHandle()->setTransientParent(owner);
        if (shown)
            show();
        return;
    }
    if (!owner && !windowHandle())
        return;
    // The native window is made now so that it carries its owner from its first showing on.
    winId();
    if (QWindow* own = windowHandle(); own && own->transientParent() != owner)
        own->setTransientParent(owner);
}

void PanelWindow::syncCloseBox(bool visible) {
    closeBoxShown_ = visible;
    // Changing the flags of a child widget hides it: its visibility is restored.
    const bool shown = sub_->isVisible();
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;
    if (visible)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    sub_->setWindowFlags(flags);
    // The frame's menu would still offer Close.
    if (QMenu* frameMenu = sub_->systemMenu())
        for (QAction* action : frameMenu->actions())
            if (QString(action->text()).remove(QLatin1Char('&')) == QStringLiteral("Close"))
                action->setVisible(visible);
    if (shown)
        sub_->show();
}

void PanelWindow::syncMenuBar(const ui::Panel& p) {
    QMenuBar* bar = menuBar();
    bar->setFixedHeight(std::max(1, p.menuBarHeight));
    if (p.menuBar == shownMenuBar_ &&
        (p.menuBar == 0 ||
         (view_.menuBarView(p.menuBar) && view_.menuBarView(p.menuBar)->attachedBar() == bar)))
        return;
    if (shownMenuBar_ > 0)
        if (MenuBarView* old = view_.menuBarView(shownMenuBar_); old && old->attachedBar() == bar)
            old->detach();
    shownMenuBar_ = p.menuBar;
    MenuBarView* mv = p.menuBar > 0 ? view_.menuBarView(p.menuBar) : nullptr;
    if (mv) {
        mv->attach(bar);
        bar->show();
    } else {
        bar->clear();
        bar->hide();
    }
    // The area of the child panels moved with the bar: they keep their places.
    if (mdi_) {
        if (QLayout* l = layout())
            l->activate();
        placeChildren();
    }
}

void PanelWindow::placeChildren() {
    if (!mdi_)
        return;
    View::Syncing guard(view_);
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* child = dynamic_cast<PanelWindow*>(sub->widget()))
            if (const ui::Panel* cp = ui::findPanel(child->panel()))
                child->applyGeometry(*cp);
}

void PanelWindow::applyGeometry(const ui::Panel& p) {
    const int w = std::max(1, p.width);
    const int h = std::max(1, p.height);
    switch (host_) {
    case Host::TopLevel:
        if (geometry() != QRect(p.left, p.top, w, h))
            setGeometry(p.left, p.top, w, h);
        break;
    case Host::SubWindow: {
        if (!sub_)
            break;
        PanelWindow* parentWindow = view_.panelWindow(p.parent);
        QMdiArea* mdi = parentWindow ? parentWindow->mdiArea() : nullptr;
        if (!mdi)
            break;
        // The parent's bar and area must be in place before positions are mapped.
        if (QLayout* l = parentWindow->layout())
            l->activate();
        const QMargins m = sub_->contentsMargins();
        const QPoint inViewport = mdi->viewport()->mapFrom(parentWindow, QPoint(p.left, p.top));
        QRect frame(inViewport.x() - m.left(), inViewport.y() - m.top(), w + m.left() + m.right(),
                    h + m.top() + m.bottom());
        if (sub_->geometry() != frame) {
            // Where the program places the window, its frame stays inside the part of the
            // area that shows: tiled windows whose frames overlap by a frame's width would
            // reach past the area's edges by part of a frame, and the area would scroll. The
            // window keeps its size; one larger than the area keeps its top left corner in it.
            // A place the window already has (one the user dragged it to) is kept as it is.
            if (parentWindow->isVisible())
                frame = keptInside(frame, QRect(QPoint(0, 0), mdi->maximumViewportSize()));
            if (sub_->geometry() != frame)
                sub_->setGeometry(frame);
        }
        if (size() != QSize(w, h))
            resize(w, h);
        break;
    }
    case Host::TabPage:
        break;
    }
}

void PanelWindow::syncVisible(const ui::Panel& p) {
    switch (host_) {
    case Host::TopLevel:
        if (p.visible && !isVisible()) {
            applyOwner();
            show();
            raise();
            // A window manager frames the window before it shows it: its measures are taken
            // again when the window is exposed.
            if (QWindow* native = windowHandle())
                native->installEventFilter(this);
            reportFrameMeasures();
        } else if (!p.visible && isVisible()) {
            hide();
        }
        break;
    case Host::SubWindow:
        if (sub_) {
            if (p.visible) {
                QMainWindow::show();
                sub_->show();
                sub_->raise();
                reportFrameMeasures();
            } else {
                sub_->hide();
            }
        }
        break;
    case Host::TabPage:
        QMainWindow::show();
        break;
    }
}

void PanelWindow::activate() {
    switch (host_) {
    case Host::TopLevel:
        if (isVisible()) {
            raise();
            activateWindow();
        }
        break;
    case Host::SubWindow:
        if (sub_ && sub_->isVisible())
            if (QMdiArea* mdi = sub_->mdiArea())
                mdi->setActiveSubWindow(sub_);
        break;
    case Host::TabPage:
        break;
    }
}

QPoint PanelWindow::clientPosInParent() const {
    if (host_ == Host::SubWindow)
        if (const ui::Panel* p = ui::findPanel(panel_))
            if (PanelWindow* parentWindow = view_.panelWindow(p->parent);
                parentWindow && parentWindow->isAncestorOf(this))
                return mapTo(parentWindow, QPoint(0, 0));
    return geometry().topLeft();
}

void PanelWindow::reportGeometry() {
    if (host_ == Host::TabPage || view_.syncing())
        return;
    const ui::Panel* p = ui::findPanel(panel_);
    if (!p || !p->visible || !frameWidget()->isVisible())
        return;
    // Both taken before the model hears of either: applying the first change
    // mirrors the model's other, older value into the window for a moment.
    QPoint pos = clientPosInParent();
    QSize size = this->size();
    if (host_ == Host::SubWindow && sub_) {
        // From the sub-window's frame: the client inside follows it only later.
        const QMargins m = sub_->contentsMargins();
        size = sub_->size().shrunkBy(m);
        if (PanelWindow* parentWindow = view_.panelWindow(p->parent); parentWindow && sub_->parentWidget())
            pos = sub_->parentWidget()->mapTo(parentWindow, sub_->pos() + QPoint(m.left(), m.top()));
    }
    const bool moved = pos.y() != p->top || pos.x() != p->left;
    const bool resized = (size.width() != p->width || size.height() != p->height) && !size.isEmpty();
    if (moved)
        ui::userMovePanel(panel_, pos.y(), pos.x());
    if (resized && ui::findPanel(panel_))
        ui::userResizePanel(panel_, size.height(), size.width());
}

void PanelWindow::reportFrameMeasures() {
    const ui::Panel* p = ui::findPanel(panel_);
    if (!p)
        return;
    int titleBar = p->titleBarThickness;
    int frame = p->frameThickness;
    if (host_ == Host::SubWindow && sub_) {
        const QMargins m = sub_->contentsMargins();
        titleBar = m.top();
        frame = m.left();
    } else if (host_ == Host::TopLevel && isVisible()) {
        const QRect outer = drawnFrame(*this);
        const QRect inner = geometry();
        // Without a window manager's frame the model keeps its measures. The model has one
        // thickness for the sides and the bottom of the frame: the thickest of them (window
        // managers often draw a grip along the bottom), so that a window it keeps inside the
        // screen is inside with all of its frame.
        if (outer != inner) {
            titleBar = inner.top() - outer.top();
            frame = std::max({inner.left() - outer.left(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom()});
        }
    }
    if (titleBar != p->titleBarThickness || frame != p->frameThickness) {
        View::Syncing guard(view_);
        ui::setPanelFrameMeasures(panel_, titleBar, frame, p->menuBarHeight);
        // The window was placed inside the screen with the measures of before; placed again
        // with the window manager's, it stays there (a place inside stays as it is).
        if (host_ == Host::TopLevel)
            if (const ui::Panel* now = ui::findPanel(panel_))
                ui::setPanelPos(panel_, now->top, now->left);
    }
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    // The panel's callback decides: it hides or discards the panel, or not.
    event->ignore();
    // While the program is busy userClosePanel refuses, unless the panel is exempt.
    if (view_.syncing())
        return;
    ui::userClosePanel(panel_);
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (host_ != Host::TabPage)
        reportGeometry();
}

void PanelWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (host_ == Host::TopLevel) {
        // A window manager frames the window some time after it is shown.
        reportFrameMeasures();
        reportGeometry();
    }
}

void PanelWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && host_ == Host::TopLevel && isActiveWindow() &&
        !view_.syncing())
        view_.windowActivated(panel_);
}

bool PanelWindow::dropAllowed() const {
    const ui::Panel* p = ui::findPanel(panel_);
    return p && p->acceptsDroppedFiles && !ui::isBusy();
}

void PanelWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (dropAllowed() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void PanelWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (dropAllowed() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void PanelWindow::dropEvent(QDropEvent* event) {
    if (!dropAllowed() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(toStdString(url.toLocalFile()));
    event->acceptProposedAction();
    if (!paths.empty())
        ui::userDropFiles(panel_, std::move(paths));
}

bool PanelWindow::ownsPoint(const QPoint& pos) const {
    for (const QWidget* w = childAt(pos); w && w != this; w = w->parentWidget())
        if (w == menuWidget() || dynamic_cast<const PanelWindow*>(w))
            return false;
    return true;
}

void PanelWindow::raiseClick(QMouseEvent* event, bool doubleClick) {
    const QPoint pos = event->position().toPoint();
    if (!view_.acceptsInput(panel_) || !ui::findPanel(panel_) || !ownsPoint(pos))
        return;
    int ev = 0;
    if (event->button() == Qt::LeftButton)
        ev = doubleClick ? ui::EVENT_LEFT_DOUBLE_CLICK : ui::EVENT_LEFT_CLICK;
    else if (event->button() == Qt::RightButton)
        ev = doubleClick ? ui::EVENT_RIGHT_DOUBLE_CLICK : ui::EVENT_RIGHT_CLICK;
    if (ev == 0)
        return;
    ui::MouseState m;
    m.panel = panel_;
    m.x = pos.x();
    m.y = pos.y();
    m.leftButton = event->buttons().testFlag(Qt::LeftButton);
    m.rightButton = event->buttons().testFlag(Qt::RightButton);
    m.ctrlKey = event->modifiers().testFlag(Qt::ControlModifier);
    m.shiftKey = event->modifiers().testFlag(Qt::ShiftModifier);
    ui::setGlobalMouseState(m);
    ui::userPanelEvent(panel_, ev, pos.y(), pos.x());
}

void PanelWindow::mousePressEvent(QMouseEvent* event) {
    raiseClick(event, false);
    // Passed on as before: a sub-window's frame still sees the press.
    QMainWindow::mousePressEvent(event);
}

void PanelWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    raiseClick(event, true);
    // Not the base class's, which would take the double click for a second press.
    event->ignore();
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && view_.acceptsInput(panel_) && ui::findPanel(panel_)) {
        event->accept();
        ui::userPanelEvent(panel_, ui::EVENT_KEYPRESS, ui::VAL_ESC_VKEY, 0);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // Compared as plain objects: the watched widgets may be in their destructors.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == watchedSub_)
        reportGeometry();
    // The area of the child panels moves when the menu bar above it comes or
    // goes: the child panels keep their places in the panel's coordinates.
    if (event->type() == QEvent::Move && watched == watchedMdi_)
        placeChildren();
    if (event->type() == QEvent::Expose && host_ == Host::TopLevel && watched == windowHandle())
        reportFrameMeasures();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qtui
