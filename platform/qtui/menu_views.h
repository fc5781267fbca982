// Menu bars of the model as Qt menus: one QAction per item id.
//
// Texts show "__" as the access key, items carry their shortcuts, check marks
// and dimming, and items inserted or discarded at run time appear and go at
// once. Choosing an item hands it to the model (ui::userSelectMenuItem),
// which calls its callback with the bar's panel. A menu on the bar whose node
// has a callback calls it as it opens; a menu on the bar without items is a
// command of the bar itself. Opening the submenu of an item runs no callback:
// Qt offers no way to choose such an item, and a hover must not run a command.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <map>

namespace qtui {

class View;

class MenuBarView : public QObject {
public:
    MenuBarView(View& view, int menuBar);
    ~MenuBarView() override;

    int handle() const { return bar_; }
    // Shows the menus in bar (one panel window's menu bar), replacing what it held.
    void attach(QMenuBar* bar);
    // Takes the menus out of the bar it was attached to.
    void detach();
    QMenuBar* attachedBar() const { return target_; }

    // The menus or items of the model changed.
    void rebuild();
    void syncItem(int id);
    QAction* action(int id) const;

private:
    QAction* actionFor(int id);
    QMenu* menuFor(int id);
    void fillMenu(QMenu* menu, int menuId);
    void dropStale();

    View& view_;
    const int bar_;
    QPointer<QMenuBar> target_;
    std::map<int, QPointer<QAction>> actions_;
    std::map<int, QPointer<QMenu>> menus_;
};

// Shows a menu of a menu bar as a popup menu at a screen position and returns
// the id of the item the user chose, 0 for none. Runs no callback.
int execPopupMenu(int menuBar, int menu, const QPoint& globalPos);

} // namespace qtui
