// The Qt Widgets view of the user-interface model.
//
// main() creates its QApplication and attaches the view before it loads the
// first panel:
//
//     QApplication app(argc, argv);
//     qtui::attachView(app);
//     ... load panels, ui::runUserInterface() ...
//     qtui::detachView();
//
// From then on every panel of the model is a real window: a top-level panel
// is a window of its own (a modal dialog while it is installed as a popup), a
// child panel is a sub-window of its parent's multi-document area, a tab page
// is a page of its tab control. Every control has its widget, every menu bar
// its menus with one action per item. The view mirrors every change of the
// model (observer.h) and turns the user's input into the model's user entry
// points (user_input.h), which raise the events; values set from code raise
// none. The model's event loop runs on Qt's, posted calls run on the
// user-interface thread from it, popups are Qt dialogs, panel pictures are
// widget grabs saved as BMP, and printing goes through Qt Print Support.
//
// All calls: user-interface thread only.
#pragma once

#include "platform/ui/backends.h"
#include "platform/ui/observer.h"
#include "platform/ui/popups.h"

#include <QPointer>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QApplication;
class QEventLoop;
class QMenuBar;
class QWidget;

namespace qtui {

class MenuBarView;
class PanelWindow;

struct ViewOptions {
    // Install the Qt dialogs as the model's popup backend. Tests leave it off
    // and keep answering popups with their scripted responder.
    bool dialogs = true;
};

class View final : public ui::ModelObserver, public ui::LoopBackend, public ui::RenderBackend {
public:
    View(QApplication& app, const ViewOptions& options);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ------------------------------------------------------------ widgets
    // The window showing a panel: its client area, menu bar included (the
    // coordinates of its controls are this widget's). nullptr when not loaded.
    PanelWindow* panelWindow(int panel) const;
    // The outermost widget of a panel: its top-level window, its sub-window
    // or its tab page.
    QWidget* panelFrame(int panel) const;
    // The widget of a control (for a graph, the graph itself).
    QWidget* controlWidget(int panel, int control) const;
    // The action of a menu node on the menu bar shown for it.
    QAction* menuAction(int menuBar, int item) const;
    MenuBarView* menuBarView(int menuBar) const;

    // ------------------------------------------------------------ input
    // True while the view is mirroring the model: signals that widgets raise
    // then are the view's own doing, not the user's.
    bool syncing() const { return syncDepth_ > 0; }
    // Marks the view as mirroring the model for its lifetime.
    class Syncing {
    public:
        explicit Syncing(View& view) : view_(view) { ++view_.syncDepth_; }
        ~Syncing() { --view_.syncDepth_; }
        Syncing(const Syncing&) = delete;
        Syncing& operator=(const Syncing&) = delete;

    private:
        View& view_;
    };
    // True while the program is busy and the panel is not one the user may
    // act on meanwhile (see acceptsInput).
    bool blocked(int panel) const;
    // Whether the user may act on a control of the panel now: not while the
    // view mirrors the model, and while the program is busy only on the panel
    // that was active when it became busy and on panels shown since.
    bool acceptsInput(int panel) const;
    // Shows the model's state of a control again (after input the model
    // refused or changed).
    void resyncControl(int panel, int control);
    // The panel's window was activated by the window system.
    void windowActivated(int panel);
    // A mouse button was pressed on the panel (or on a tab page of it): the panel becomes the
    // model's active panel, and its window the active one, before the press is raised, as the
    // window system will make it.
    // The window system's own activation may arrive only after the button is released, and
    // events that depend on the focus (a graph's extended mouse events) would be lost.
    void pressedIn(int panel);

    // ------------------------------------------------------------ observer
    void modelChanged(const ui::ChangeNotice& notice) override;

    // ------------------------------------------------------------ loop
    int runLoop() override;
    void quitLoop(int code) override;
    void processEvents() override;
    void processDrawEvents() override;

    // ------------------------------------------------------------ pictures and printing
    int savePanelDisplayToFile(int panel, const std::string& path) override;
    int savePanelDisplayToJpegFile(int panel, const std::string& path, int quality) override;
    int printCtrl(int panel, int control, const std::string& printFile, bool showDialog,
                  std::string& outputFile) override;
    int printTextFile(const std::string& path, std::string& outputFile) override;
    int getPrintScaling(double& horizontal, double& vertical) override;
    int fontPixelHeight(const ui::Font& font, int& pixels) override;

    // Creates the window of a panel that is not shown yet (tab pages are made
    // by their tab control, the others as they are loaded).
    PanelWindow* ensurePanelWindow(int panel, QWidget* tabPageParent = nullptr);

private:
    struct PanelRecord {
        QPointer<PanelWindow> window;
        // A top-level window belongs to the view; the others to their parents' widgets.
        std::unique_ptr<PanelWindow> owned;
    };

    void panelLoaded(int panel);
    void panelDiscarded(int panel);
    void menuBarLoaded(int menuBar);
    void menuBarDiscarded(int menuBar);
    void applyActivePanel(int panel);
    void applyWaitCursor();
    void applyBusy(bool busy);
    void schedulePostedCalls();
    // Gives the model the primary screen's available area, and follows its changes.
    void takeScreenArea();
    void watchScreen();

    QApplication& app_;
    ViewOptions options_;
    std::unique_ptr<ui::PopupBackend> popups_;
    ui::PopupBackend* previousPopups_ = nullptr;
    ui::LoopBackend* previousLoop_ = nullptr;
    ui::RenderBackend* previousRender_ = nullptr;
    int previousScreen_[4] = {}; // the model's screen area before the view: top, left, height, width
    std::unique_ptr<QObject> screenWatch_; // context of the connections to the screen's signals

    std::map<int, PanelRecord> panels_;
    // Windows of discarded panels waiting for their deferred deletion: the view deletes the
    // ones still there when it goes, so that none of them hears of an event after it.
    std::vector<QPointer<QWidget>> discarded_;
    std::map<int, std::unique_ptr<MenuBarView>> menuBars_;
    std::vector<QEventLoop*> loops_;
    int syncDepth_ = 0;
    int activatedByWindow_ = 0; // the panel whose window the window system just activated
    int shownMainPanel_ = 0;    // the main window the tool windows are owned by
    bool waitCursorShown_ = false;
    std::set<int> blockedWhileBusy_;
    std::shared_ptr<std::atomic<bool>> wakePending_;
};

// Attaches the view to the model: installs it as observer, loop, picture and
// print backend (and, with options.dialogs, as popup backend), shows every
// panel already loaded, and runs posted calls from Qt's loop. Returns the view.
View& attachView(QApplication& app, const ViewOptions& options = {});
// Detaches and destroys the view; the model stays as it is, headless.
void detachView();
// The attached view, or nullptr.
View* attachedView();

} // namespace qtui
