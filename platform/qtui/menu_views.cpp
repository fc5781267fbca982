/*
 * Shows the model's menu bars in a QMenuBar and runs its popup menus. A MenuBarView keeps its
 * actions and menus by node id, so that rebuild() can refill the bar with the same objects after
 * dropping those whose nodes are gone. attach() must supply the target bar before anything is
 * built, and detach() takes the menus and shortcuts away again. A choice made by action or
 * shortcut goes through selectItem(), which tells the model first and then brings the item back in
 * line with it. Popups share none of this: they are built for one use and return the chosen id.
 */
#include "platform/qtui/menu_views.h"

#include "platform/qtui/qt_conversions.h"
#include "platform/qtui/view.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/user_input.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <memory>
#include <set>

namespace qtui {

namespace {

// The text of an item with its shortcut, which the menu shows in its own
// column. The key itself is served by the panel window's shortcuts, so that
// the menus of several windows never compete for it.
QString itemText(const ui::MenuNode& node) {
    QString text = accessKeyText(node.text);
    const QKeySequence key = toShortcut(node.shortcut);
    if (!key.isEmpty())
        text += QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
    return text;
}

// An item is checkable only while it is checked, so clicking an unchecked one toggles nothing in
// Qt. setCheckable() comes first because Qt ignores setChecked() on an action that is not
// checkable.
void applyNode(QAction* a, const ui::MenuNode& node) {
    a->setText(itemText(node));
    a->setCheckable(node.checked);
    a->setChecked(node.checked);
    a->setEnabled(!node.dimmed);
}

// A menu on the bar whose node has a callback calls it when it opens.
void callOnOpen(int bar, int id) {
    // Looked up at the moment of opening, so a node removed since the menu was built is simply
    // skipped.
    const ui::MenuNode* node = ui::findMenuNode(bar, id);
    if (node && node->callback)
        ui::userSelectMenuItem(bar, id);
}

// Takes ids instead of the MenuBarView, since the callback may change or remove the menu bar. The
// view is asked for it only after the call.
void selectItem(View* view, int bar, int id) {
    ui::userSelectMenuItem(bar, id);
    // The callback sets the check mark it wants; Qt's own toggle is undone.
    if (MenuBarView* mv = view->menuBarView(bar))
        mv->syncItem(id);
}

// Calls itself for submenus, which belong to the menu they are added to and go with it. An unknown
// menu id leaves the menu empty, and children without a node are skipped.
void fillPopup(QMenu& menu, const ui::MenuBar& bar, int menuId) {
    auto it = bar.nodes.find(menuId);
    if (it == bar.nodes.end())
        return;
    for (int child : it->second.children) {
        auto c = bar.nodes.find(child);
        if (c == bar.nodes.end())
            continue;
        const ui::MenuNode& node = c->second;
        if (node.kind == ui::MenuNodeKind::Separator) {
            menu.addSeparator();
        } else if (node.submenu != 0) {
            QMenu* sub = menu.addMenu(accessKeyText(node.text));
            sub->menuAction()->setEnabled(!node.dimmed);
            fillPopup(*sub, bar, node.submenu);
        } else {
            QAction* a = menu.addAction(QString());
            applyNode(a, node);
            // execPopupMenu() reads the chosen node's id back from this data.
            a->setData(node.id);
        }
    }
}

} // namespace

MenuBarView::MenuBarView(View& view, int menuBar) : view_(view), bar_(menuBar) {}

// The menus and shortcuts are children of the bar and its window, not of this object, so they
// would outlive it without this call.
MenuBarView::~MenuBarView() {
    detach();
}

// Moving to another bar clears the old one first, because the menus were created as its children.
// Attaching the same bar again only rebuilds.
void MenuBarView::attach(QMenuBar* bar) {
    if (target_ && target_ != bar)
        detach();
    target_ = bar;
    rebuild();
}

// Actions stay in actions_: they belong to this object and are used again by a later attach().
void MenuBarView::detach() {
    if (target_) {
        target_->clear();
        if (QWidget* window = target_->parentWidget())
            for (QShortcut* s : window->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
                if (s->property("qtuiMenuBar").toInt() == bar_) {
                    // deleteLater() acts only when control returns to the event loop. Disabling
                    // the shortcut makes it stop answering its key at once.
                    s->setEnabled(false);
                    s->deleteLater();
                }
    }
    // The menus belong to the bar they were shown in.
    for (auto& [id, menu] : menus_)
        if (menu)
            menu->deleteLater();
    menus_.clear();
    target_ = nullptr;
}

// One action per node id, created on first need and connected only then, so reuse never adds a
// second connection. The connection carries plain ids and the view, which selectItem() needs.
QAction* MenuBarView::actionFor(int id) {
    auto it = actions_.find(id);
    if (it != actions_.end() && it->second)
        return it->second;
    auto* a = new QAction(this);
    View* v = &view_;
    const int bar = bar_;
    connect(a, &QAction::triggered, this, [v, bar, id] { selectItem(v, bar, id); });
    actions_[id] = a;
    return a;
}

// The key is the menu's own id; for an item that opens a submenu this is node.submenu, not the
// item's id. The menu becomes a child of target_, so a target has to be set.
QMenu* MenuBarView::menuFor(int id) {
    auto it = menus_.find(id);
    if (it != menus_.end() && it->second)
        return it->second;
    auto* m = new QMenu(target_);
    menus_[id] = m;
    return m;
}

// Only looks up and creates nothing, so the result is null for a node that has not been built yet.
QAction* MenuBarView::action(int id) const {
    const ui::MenuNode* node = ui::findMenuNode(bar_, id);
    if (!node)
        return nullptr;
    auto menuAction = [this](int menuId) -> QAction* {
        auto it = menus_.find(menuId);
        return it != menus_.end() && it->second ? it->second->menuAction() : nullptr;
    };
    // An item with a submenu is shown by that submenu's own action, stored under the submenu's id.
    if (node->kind == ui::MenuNodeKind::Item && node->submenu != 0)
        return menuAction(node->submenu);
    // A menu for which no QMenu was made, such as a command of the bar, falls through to actions_.
    if (node->kind == ui::MenuNodeKind::Menu && menus_.count(id))
        return menuAction(id);
    auto it = actions_.find(id);
    return it != actions_.end() ? it->second.data() : nullptr;
}

// Drops entries whose object is gone or whose id the model no longer has; when the whole menu bar
// is gone, that is every entry. deleteLater() keeps an action alive while its own signal is still
// being delivered, as when a callback changes the menus.
void MenuBarView::dropStale() {
    const ui::MenuBar* mb = ui::findMenuBar(bar_);
    for (auto it = actions_.begin(); it != actions_.end();) {
        if (!it->second || !mb || !mb->nodes.count(it->first)) {
            if (it->second)
                it->second->deleteLater();
            it = actions_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = menus_.begin(); it != menus_.end();) {
        if (!it->second || !mb || !mb->nodes.count(it->first)) {
            if (it->second)
                it->second->deleteLater();
            it = menus_.erase(it);
        } else {
            ++it;
        }
    }
}

void MenuBarView::fillMenu(QMenu* menu, int menuId) {
    const ui::MenuBar* mb = ui::findMenuBar(bar_);
    if (!mb)
        return;
    auto it = mb->nodes.find(menuId);
    if (it == mb->nodes.end())
        return;
    // QMenu::clear() deletes only actions the menu owns. These belong to the MenuBarView, so they
    // survive and are added again below.
    menu->clear();
    for (int child : it->second.children) {
        auto c = mb->nodes.find(child);
        if (c == mb->nodes.end())
            continue;
        const ui::MenuNode& node = c->second;
        if (node.kind == ui::MenuNodeKind::Separator) {
            QAction* a = actionFor(node.id);
            a->setSeparator(true);
            menu->addAction(a);
        } else if (node.submenu != 0) {
            QMenu* sub = menuFor(node.submenu);
            sub->setTitle(accessKeyText(node.text));
            sub->menuAction()->setEnabled(!node.dimmed);
            // Opening a submenu runs no command: its item's callback would fire on a mere hover
            // and close the menus before one of the submenu's items could be chosen.
            sub->disconnect(this);
            // The submenu's items hang on the node with the submenu's id, so the recursion
            // continues from there and not from this item.
            fillMenu(sub, node.submenu);
            menu->addMenu(sub);
        } else {
            QAction* a = actionFor(node.id);
            applyNode(a, node);
            menu->addAction(a);
        }
    }
}

// Can be called at any time: stale entries go even without a target, and the rest is built only
// with both a model bar and a target whose parent can hold the shortcuts.
void MenuBarView::rebuild() {
    dropStale();
    const ui::MenuBar* mb = ui::findMenuBar(bar_);
    if (!mb || !target_)
        return;
    target_->clear();
    QWidget* window = target_->parentWidget();
    if (!window)
        return;
    for (QShortcut* s : window->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
        if (s->property("qtuiMenuBar").toInt() == bar_) {
            // Old shortcuts must be off before new ones are made. With two enabled shortcuts on
            // one key, Qt reports an ambiguous activation instead of activated(), and the command
            // would not run.
            s->setEnabled(false);
            s->deleteLater();
        }

    for (int menuId : mb->menus) {
        auto it = mb->nodes.find(menuId);
        if (it == mb->nodes.end())
            continue;
        const ui::MenuNode& node = it->second;
        if (node.children.empty() && node.callback) {
            // A menu without items that has a callback is a command of the bar.
            QAction* a = actionFor(menuId);
            applyNode(a, node);
            target_->addAction(a);
            continue;
        }
        QMenu* m = menuFor(menuId);
        m->setTitle(accessKeyText(node.text));
        m->menuAction()->setEnabled(!node.dimmed);
        // The QMenu is reused between rebuilds. Without this, each rebuild would add one more
        // connection and the callback would run several times per opening.
        m->disconnect(this);
        const int bar = bar_;
        connect(m, &QMenu::aboutToShow, this, [bar, menuId] { callOnOpen(bar, menuId); });
        fillMenu(m, menuId);
        target_->addMenu(m);
    }

    // Shortcuts: each key once, the first item in menu order taking it.
    const bool inWindow = window && !window->isWindow();
    std::set<QKeySequence> taken;
    View* v = &view_;
    const int bar = bar_;
    std::vector<int> order;
    // Menus and children are pushed in reverse so that they are popped in menu order. With menus 1
    // and 2, and items 10 and 11 in menu 1, the order becomes 1, 10, 11, 2.
    std::vector<int> stack(mb->menus.rbegin(), mb->menus.rend());
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        auto it = mb->nodes.find(id);
        if (it == mb->nodes.end())
            continue;
        order.push_back(id);
        const ui::MenuNode& node = it->second;
        if (node.submenu)
            stack.push_back(node.submenu);
        for (auto c = node.children.rbegin(); c != node.children.rend(); ++c)
            stack.push_back(*c);
    }
    for (int id : order) {
        const ui::MenuNode& node = mb->nodes.at(id);
        const QKeySequence key = toShortcut(node.shortcut);
        // When two items carry the same key, only the first in this order gets a shortcut; the
        // later one still shows the key in its text.
        if (key.isEmpty() || node.kind != ui::MenuNodeKind::Item || taken.count(key))
            continue;
        taken.insert(key);
        auto* s = new QShortcut(key, window);
        // This mark is how detach() and the next rebuild() tell this bar's shortcuts from others
        // in the same window.
        s->setProperty("qtuiMenuBar", bar_);
        // A panel embedded as a child widget answers its keys only while the focus is in it or its
        // children; a top-level window answers whenever it is active.
        s->setContext(inWindow ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [v, bar, id] { selectItem(v, bar, id); });
    }
}

// Updates the existing objects in place, without a rebuild. A node that has not been built is left
// alone, and the branches look for the object where rebuild() and fillMenu() stored it.
void MenuBarView::syncItem(int id) {
    const ui::MenuNode* node = ui::findMenuNode(bar_, id);
    if (!node)
        return;
    if (node->kind == ui::MenuNodeKind::Menu) {
        if (auto it = menus_.find(id); it != menus_.end() && it->second) {
            it->second->setTitle(accessKeyText(node->text));
            it->second->menuAction()->setEnabled(!node->dimmed);
        } else if (auto a = actions_.find(id); a != actions_.end() && a->second) {
            applyNode(a->second, *node);
        }
        return;
    }
    if (node->kind == ui::MenuNodeKind::Item && node->submenu != 0) {
        // The title and the dimming come from the item, but the QMenu is found under the submenu's
        // id.
        if (auto it = menus_.find(node->submenu); it != menus_.end() && it->second) {
            it->second->setTitle(accessKeyText(node->text));
            it->second->menuAction()->setEnabled(!node->dimmed);
        }
        return;
    }
    if (auto a = actions_.find(id); a != actions_.end() && a->second)
        applyNode(a->second, *node);
}

// Returns the chosen node's id, or 0 when the menu is unknown or closed without a choice. The
// model is not told of the choice here; that is left to the caller.
int execPopupMenu(int menuBar, int menu, const QPoint& globalPos) {
    const ui::MenuBar* bar = ui::findMenuBar(menuBar);
    if (!bar || !bar->nodes.count(menu))
        return 0;
    auto popup = std::make_unique<QMenu>();
    // The model's bar is read only here, before exec() starts its own event loop, during which the
    // menus could change.
    fillPopup(*popup, *bar, menu);
    // An item chosen by other means than a click (accessibility) counts too.
    int picked = 0;
    QObject::connect(popup.get(), &QMenu::triggered, popup.get(),
                     [&picked](QAction* a) { picked = a->data().toInt(); });
    QAction* chosen = popup->exec(globalPos);
    // The action returned by exec() comes first; picked counts only when exec() returns none, and
    // it is still 0 if nothing was triggered.
    return chosen ? chosen->data().toInt() : picked;
}

} // namespace qtui
