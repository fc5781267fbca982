/*
 * Shows one graph control of the model and turns the mouse into control events, cursor moves and
 * axis zooms. The control is looked up by its panel and control ids instead of being held, because
 * events raised here can remove it. relayout() fills layout_, which painting draws from and the
 * mouse handlers use to turn pixels into axis values. A press records its point and picks the kind
 * of drag, moves act on that kind, and the release ends it. A new range or cursor position goes to
 * the model, not into layout_ directly.
 */
#include "platform/qtui/graph_widget.h"

#include "platform/qtui/panel_window.h"
#include "platform/qtui/qt_conversions.h"
#include "platform/qtui/view.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/user_input.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qtui {

namespace {

// A drag shorter than this (in pixels) is a click.
constexpr int kDragThreshold = 3;

// A right-button drag zooms from this many pixels across on (a shorter one opens the
// right-click menu), so the band shows from there on.
constexpr int kRightDragZoomPixels = 20;

// The band of a right-button drag: a translucent fill between two edge lines.
constexpr QRgb kBandFill = qRgba(0, 120, 215, 60);
constexpr QRgb kBandEdge = qRgb(0, 90, 180);

bool sameArea(const ui::PlotArea& a, const QRect& r) {
    return a.top == r.top() && a.left == r.left() && a.width == r.width() && a.height == r.height();
}

} // namespace

// The closing refresh() gives the model a plot area as soon as the widget exists, before anything
// is painted.
GraphWidget::GraphWidget(View& view, int panel, int control, QWidget* parent)
    : QWidget(parent), view_(view), panel_(panel), control_(control) {
    // Without tracking, Qt sends move events only while a button is held, and a graph with
    // extended mouse events would get none while the pointer merely hovers.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::ClickFocus);
    refresh();
}

// Null once the control is gone. The pointer should not be kept across a call that can run event
// handlers; callers here fetch it again.
const ui::Control* GraphWidget::model() const {
    return ui::findControl(panel_, control_);
}

// The layout is redone at once, while update() only schedules the paint, so several refreshes in a
// row can end in a single repaint.
void GraphWidget::refresh() {
    relayout();
    update();
}

// When the control is missing or is not a graph, layout_ keeps its former content. Sizes below 1
// are raised to 1.
void GraphWidget::relayout() {
    const ui::Control* c = model();
    if (!c || c->kind != ui::ControlKind::Graph)
        return;
    // The model's size, not the widget's: a hidden panel has its layout too.
    layout_ = layoutGraph(c->graph, QSize(std::max(1, c->width), std::max(1, c->height)), graphLabelFont());
    // The model is written only when the area really changed, so laying out again with the same
    // result causes no model update.
    if (!sameArea(c->graph.plotArea, layout_.plotArea)) {
        ui::PlotArea area;
        area.top = layout_.plotArea.top();
        area.left = layout_.plotArea.left();
        area.width = layout_.plotArea.width();
        area.height = layout_.plotArea.height();
        ui::setGraphPlotArea(panel_, control_, area);
    }
}

void GraphWidget::paintEvent(QPaintEvent*) {
    const ui::Control* c = model();
    if (!c || c->kind != ui::ControlKind::Graph)
        return;
    // Catches a model size that changed without a refresh(). The limit of 1 has to match the one
    // in relayout(): with the raw size, a control of width 0 would differ from its layout at every
    // paint.
    if (layout_.size != QSize(std::max(1, c->width), std::max(1, c->height)))
        relayout();
    // relayout() may have reported a plot area to the model, so the pointer is fetched again
    // before use.
    c = model();
    if (!c)
        return;
    QPainter painter(this);
    GraphStyle style;
    style.backColor = c->backColor;
    style.textColor = c->textColor;
    style.labelFont = graphLabelFont();
    paintGraph(painter, c->graph, layout_, style, buffers_);
    if (const QRect band = rightDragBand(); !band.isEmpty()) {
        painter.fillRect(band, QColor::fromRgba(kBandFill));
        QPen edge(QColor::fromRgb(kBandEdge), 1);
        // A cosmetic pen stays one pixel wide whatever the painter's scaling.
        edge.setCosmetic(true);
        painter.setPen(edge);
        painter.drawLine(band.topLeft(), band.bottomLeft());
        painter.drawLine(band.topRight(), band.bottomRight());
    }
    if (drag_ == Drag::Zoom) {
        QPen pen(Qt::gray, 1, Qt::DashLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The drag may run up or to the left, so the corners are put in order before drawing.
        painter.drawRect(QRect(pressPoint_, lastPoint_).normalized());
    }
}

// The 20 pixels are measured on the raw points, before clamping. With a plot area from x 40 to
// 239, a press at 100 and the pointer at 300 give a band from 100 to 239.
QRect GraphWidget::rightDragBand() const {
    if (drag_ != Drag::Right || std::abs(lastPoint_.x() - pressPoint_.x()) < kRightDragZoomPixels)
        return {};
    const QRect area = layout_.plotArea;
    const int from = std::clamp(pressPoint_.x(), area.left(), area.right());
    const int to = std::clamp(lastPoint_.x(), area.left(), area.right());
    // Both ends can clamp to the same edge, as for a drag from 10 to 35 left of an area starting
    // at 40. A QRect with equal corners is still one pixel wide, so isEmpty() would not catch
    // this.
    if (from == to)
        return {};
    return QRect(QPoint(std::min(from, to), area.top()), QPoint(std::max(from, to), area.bottom()));
}

// No relayout here: the layout follows the model's size, not the widget's.
void GraphWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

// mapTo() needs an ancestor of this widget, hence the check. Otherwise the widget's offset in its
// direct parent is added.
QPoint GraphWidget::panelPoint(const QPoint& local) const {
    if (PanelWindow* w = view_.panelWindow(panel_); w && w->isAncestorOf(this))
        return mapTo(w, local);
    return local + pos();
}

// buttons() is the state after the event, so on a release the button just let go is already
// reported as up.
void GraphWidget::setMouseState(const QMouseEvent* event) const {
    ui::MouseState m;
    m.panel = panel_;
    const QPoint p = panelPoint(event->position().toPoint());
    m.x = p.x();
    m.y = p.y();
    m.leftButton = event->buttons().testFlag(Qt::LeftButton);
    m.rightButton = event->buttons().testFlag(Qt::RightButton);
    m.ctrlKey = event->modifiers().testFlag(Qt::ControlModifier);
    m.shiftKey = event->modifiers().testFlag(Qt::ShiftModifier);
    ui::setGlobalMouseState(m);
}

// The position goes out as y, then x. The handler may delete this widget, so self is tested first;
// model() is reached only while the object still exists.
bool GraphWidget::raise(int event, const QPoint& local) {
    const QPoint p = panelPoint(local);
    QPointer<GraphWidget> self(this);
    ui::userControlEvent(panel_, control_, event, p.y(), p.x());
    return self && model() != nullptr;
}

// Returns the cursor's number counted from 1, or 0 when none can be grabbed. Horizontal distance
// decides and vertical distance only breaks ties: for a pointer at (100, 50), a cursor at (101,
// 200) wins over one at (103, 50).
int GraphWidget::nearestCursor(const QPoint& local) const {
    const ui::Control* c = model();
    if (!c)
        return 0;
    int best = 0;
    double bestDx = std::numeric_limits<double>::infinity();
    double bestDy = bestDx;
    for (std::size_t i = 0; i < c->graph.cursors.size(); ++i) {
        const ui::GraphCursor& cur = c->graph.cursors[i];
        if (!cur.enabled || isTransparent(cur.color))
            continue;
        double dx = std::fabs(layout_.xToPixel(cur.x) - local.x());
        double dy = std::fabs(layout_.yToPixel(cur.y) - local.y());
        // A position that does not map to a finite pixel gets the largest finite distance. That is
        // still below the infinite start value, so such a cursor can be picked when no other is
        // nearer; a NaN would fail every comparison.
        if (!std::isfinite(dx))
            dx = std::numeric_limits<double>::max();
        if (!std::isfinite(dy))
            dy = std::numeric_limits<double>::max();
        if (dx < bestDx || (dx == bestDx && dy < bestDy)) {
            best = static_cast<int>(i) + 1;
            bestDx = dx;
            bestDy = dy;
        }
    }
    return best;
}

// Needs dragCursor_ set to a cursor number. The pointer is held to the plot area, so dragging
// outside leaves the cursor at the edge. The upper limits are left + width and top + height, one
// pixel beyond QRect's right() and bottom().
void GraphWidget::moveCursorTo(const QPoint& local, bool released) {
    const QRect area = layout_.plotArea;
    const double px = std::clamp<double>(local.x(), area.left(), area.left() + area.width());
    const double py = std::clamp<double>(local.y(), area.top(), area.top() + area.height());
    ui::userMoveGraphCursor(panel_, control_, dragCursor_, layout_.pixelToX(px), layout_.pixelToY(py),
                            released);
}

void GraphWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!view_.acceptsInput(panel_))
        return;
    const ui::Control* c = model();
    if (!c)
        return;
    const QPoint local = event->position().toPoint();
    pressPoint_ = lastPoint_ = local;
    setMouseState(event);
    // pressedIn() may lead to this widget's deletion, so both the widget and the control are
    // checked before going on.
    QPointer<GraphWidget> self(this);
    view_.pressedIn(panel_);
    c = self ? model() : nullptr;
    if (!c)
        return;
    // Copied now because c may no longer be valid after the click event below.
    const bool zoomAndPan = c->graph.zoomAndPan;
    if (event->button() == Qt::LeftButton) {
        if (!raise(ui::EVENT_LEFT_CLICK, local))
            return;
        if (event->modifiers().testFlag(Qt::ControlModifier) && zoomAndPan) {
            drag_ = event->modifiers().testFlag(Qt::ShiftModifier) ? Drag::Pan : Drag::Zoom;
            return;
        }
        // The area is widened by 3 pixels on each side so that a cursor standing on the edge is
        // easy to grab; moveCursorTo() clamps the position back.
        const QRect grab =
            layout_.plotArea.adjusted(-kDragThreshold, -kDragThreshold, kDragThreshold, kDragThreshold);
        dragCursor_ = grab.contains(local) ? nearestCursor(local) : 0;
        if (dragCursor_ > 0) {
            drag_ = Drag::Cursor;
            moveCursorTo(local, false);
        }
    } else if (event->button() == Qt::RightButton) {
        // Set before the event, since the widget may not exist afterwards.
        drag_ = Drag::Right;
        raise(ui::EVENT_RIGHT_CLICK, local);
    }
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const ui::Control* c = model();
    if (!c || !view_.acceptsInput(panel_))
        return;
    const QPoint local = event->position().toPoint();
    setMouseState(event);
    switch (drag_) {
    case Drag::Cursor:
        if (local != lastPoint_)
            moveCursorTo(local, false);
        break;
    case Drag::Zoom:
    case Drag::Right:
        update();
        break;
    case Drag::Pan: {
        // The range moves against the pointer so that the plot follows it. On a linear axis
        // showing 0 to 10 over 200 pixels, a move of 20 pixels to the right gives dx = 1 and the
        // range -1 to 9.
        const double dx = layout_.pixelToX(local.x()) - layout_.pixelToX(lastPoint_.x());
        const double dy = layout_.pixelToY(local.y()) - layout_.pixelToY(lastPoint_.y());
        // Both axes are computed from this copy, so a new layout caused by the first call cannot
        // affect the second.
        const GraphLayout before = layout_;
        ui::userZoomGraph(panel_, control_, ui::AxisId::X, before.x.min - dx, before.x.max - dx);
        ui::userZoomGraph(panel_, control_, ui::AxisId::Y, before.y.min - dy, before.y.max - dy);
        break;
    }
    default:
        break;
    }
    // Updated only after the switch, whose cases compare with the previous position.
    lastPoint_ = local;
    c = model();
    if (c && c->extendedMouseEvents) {
        const double now = ui::timer();
        // The first move passes because lastMoveEvent_ starts negative. With an interval of 0.05
        // and an event at 2.00, a move at 2.03 is dropped, not delayed, and one at 2.06 is raised.
        if (lastMoveEvent_ < 0.0 || now - lastMoveEvent_ >= c->mouseEventInterval) {
            lastMoveEvent_ = now;
            raise(ui::EVENT_MOUSE_MOVE, local);
        }
    }
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The drag ends before anything else, even when the view refuses input, and handlers run from
    // here already see no drag.
    const Drag drag = drag_;
    drag_ = Drag::None;
    if (!view_.acceptsInput(panel_)) {
        update();
        return;
    }
    const QPoint local = event->position().toPoint();
    setMouseState(event);
    if (event->button() == Qt::LeftButton) {
        if (drag == Drag::Cursor) {
            moveCursorTo(local, true);
        } else if (drag == Drag::Zoom) {
            const QRect r = QRect(pressPoint_, local).normalized();
            const GraphLayout before = layout_;
            // Each axis is judged alone. A drag from (100, 60) to (180, 60) is 81 pixels wide and
            // 1 high, so x zooms and y keeps its range.
            if (r.width() >= kDragThreshold)
                ui::userZoomGraph(panel_, control_, ui::AxisId::X, before.pixelToX(r.left()),
                                  before.pixelToX(r.right()));
            // Pixel rows count downwards, so the bottom edge is passed first as the lower end of
            // the range.
            if (r.height() >= kDragThreshold)
                ui::userZoomGraph(panel_, control_, ui::AxisId::Y, before.pixelToY(r.bottom()),
                                  before.pixelToY(r.top()));
            update();
        }
        if (model())
            raise(ui::EVENT_LEFT_MOUSE_UP, local);
    } else if (event->button() == Qt::RightButton) {
        if (drag == Drag::Right)
            update(); // the band goes
        raise(ui::EVENT_RIGHT_MOUSE_UP, local);
    }
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so that
// press starts no drag and raises no click event.
void GraphWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (!view_.acceptsInput(panel_))
        return;
    setMouseState(event);
    const QPoint local = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        raise(ui::EVENT_LEFT_DOUBLE_CLICK, local);
    else if (event->button() == Qt::RightButton)
        raise(ui::EVENT_RIGHT_DOUBLE_CLICK, local);
}

} // namespace qtui
