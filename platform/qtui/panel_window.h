// The window of one panel: its client area with the panel's menu bar on top,
// its controls at the model's pixel positions and, for a panel that holds
// child panels, a multi-document area in which they are sub-windows.
//
// Coordinates: the panel's pixel coordinates are this widget's. A control at
// top 23 sits 23 pixels below the top of the client area, under a menu bar of
// the model's height; a child panel at (top, left) has its client area there.
#pragma once

#include "platform/ui/model.h"
#include "platform/ui/observer.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <map>
#include <memory>

namespace qtui {

class ControlView;
class View;

// A top-level window's frame as the window manager drew it. A frame that does not hold its
// window is no frame: the margins were measured while the window manager was still putting
// its frame together (a frame window of 1x1 not yet sized), and they stay so until the window
// is framed again; such a window, like one without a frame, gives its own rectangle.
QRect drawnFrame(const QWidget& window);

class PanelWindow : public QMainWindow {
public:
    enum class Host { TopLevel, SubWindow, TabPage };

    PanelWindow(View& view, int panel, Host host, QWidget* parent);
    ~PanelWindow() override;

    int panel() const { return panel_; }
    Host host() const { return host_; }
    // The sub-window holding a child panel, nullptr otherwise.
    QMdiSubWindow* subWindow() const { return sub_; }
    void setSubWindow(QMdiSubWindow* sub);
    // The area holding the child panels, made on first use.
    QMdiArea* mdiArea();
    // The outermost widget: the window, the sub-window or the tab page.
    QWidget* frameWidget();

    // Mirrors the panel's attributes: title, geometry, colours, modality,
    // drop acceptance, menu bar.
    void syncPanel(const ui::Panel& p);
    void syncVisible(const ui::Panel& p);
    // Mirrors a change of one control (made on first sight).
    void syncControl(int control, ui::Change what);
    ControlView* controlView(int control) const;
    QWidget* controlWidget(int control) const;
    // A top-level panel other than the model's main window is a tool window of the main
    // window: owned by it (its transient parent), so that the window system keeps it in front.
    void applyOwner();
    // Moves the window to the front and gives it the focus.
    void activate();

    // Measures of the drawn window as the model keeps them.
    void reportFrameMeasures();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Clicks on the panel's surface (or on a control that takes no clicks, such as a text
    // message or a decoration) and Escape where no control took it: the panel's events.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(const ui::Panel& p);
    void syncMenuBar(const ui::Panel& p);
    // Shows or removes the close box of a sub-window's frame (and Close of its frame menu).
    void syncCloseBox(bool visible);
    void applyGeometry(const ui::Panel& p);
    void placeChildren();
    void reportGeometry();
    // Position of the client area in the parent panel's coordinates.
    QPoint clientPosInParent() const;
    bool dropAllowed() const;
    // Raises the click of a mouse press or double click on the panel itself.
    void raiseClick(QMouseEvent* event, bool doubleClick);
    // Whether a point of the window is on this panel: not on a child panel's window, not
    // on the menu bar.
    bool ownsPoint(const QPoint& pos) const;

    View& view_;
    int panel_;
    Host host_;
    QPointer<QMdiSubWindow> sub_;
    QPointer<QMdiArea> mdi_;
    const QObject* watchedSub_ = nullptr;
    const QObject* watchedMdi_ = nullptr;
    std::map<int, std::unique_ptr<ControlView>> controls_;
    int shownMenuBar_ = 0;
    bool modalShown_ = false;
    bool closeBoxShown_ = true;
};

} // namespace qtui
