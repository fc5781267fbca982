// The widget of a graph control: paints the graph of the model and turns the
// mouse into the graph's events.
//
// Mouse, in the panel's pixel coordinates (event data 1 is y, event data 2 is x):
// - left button: a left click event, then the nearest cursor that the user may
//   move jumps to the pointer and follows it (value changed while dragging,
//   commit on release); with the Ctrl key on a graph with zoom and pan, a drag
//   zooms to the rectangle drawn and Ctrl+Shift pans instead;
// - right button: a right click event on the press; the release is the right
//   button release event of the extended mouse events; while the button is held
//   and dragged 20 pixels or more across (the drag that zooms; a shorter one opens
//   the right-click menu), a translucent band over the plot area's height marks the
//   x range between the press and the pointer (the range the zoom selects), and
//   the release removes it;
// - double clicks: the double-click events;
// - with extended mouse events enabled: left and right button releases and
//   mouse moves (at most one per the control's interval).
// The global mouse state (ui::setGlobalMouseState) is set before each event.
//
// After every layout the plot area is reported to the model, so that the
// model's plot area is the one painted.
#pragma once

#include "platform/qtui/graph_painter.h"

#include <QWidget>

namespace qtui {

class View;

class GraphWidget : public QWidget {
public:
    GraphWidget(View& view, int panel, int control, QWidget* parent);

    // The model changed: lay out again and repaint.
    void refresh();
    const GraphLayout& layout() const { return layout_; }
    // The band of a right-button drag in progress, in widget pixels: from the press x
    // to the pointer's x, both kept inside the plot area, over the plot area's height.
    // Empty when no right drag is in progress or the pointer is less than 20 pixels across
    // from the press (a drag that opens the right-click menu rather than zooming).
    QRect rightDragBand() const;
    // Lays out for the present size and tells the model the plot area.
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Cursor, Zoom, Pan, Right };

    const ui::Control* model() const;
    QPoint panelPoint(const QPoint& local) const;
    void setMouseState(const QMouseEvent* event) const;
    int nearestCursor(const QPoint& local) const;
    void moveCursorTo(const QPoint& local, bool released);
    // Raises a control event with the panel position; false when the graph is gone.
    bool raise(int event, const QPoint& local);

    View& view_;
    const int panel_;
    const int control_;
    GraphLayout layout_;
    PaintBuffers buffers_;
    Drag drag_ = Drag::None;
    int dragCursor_ = 0;
    QPoint pressPoint_;
    QPoint lastPoint_;
    double lastMoveEvent_ = -1.0;
};

} // namespace qtui
