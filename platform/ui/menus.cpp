/*
 * Loads, edits, runs and discards the menu bars held in the shared model state. Loading copies a
 * resource's prototype bar, binds its callback names to functions and stores the copy under a
 * fresh handle; later calls find the bar by that handle and a node by its id. Structural edits
 * keep two records in step, the node table keyed by id and the child lists and submenu links that
 * refer to those ids, and then notify the observers. Menu commands, popup choices included, run
 * through callMenuCallback.
 */
#include "platform/ui/menus.h"

#include "platform/ui/model_state.h"
#include "platform/ui/popups.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/status_codes.h"

#include <algorithm>

namespace ui {

using detail::notify;
using detail::state;

namespace {

// Shared front of the item getters and setters: f runs just when both bar and node exist, and its
// int becomes the result. On a failed lookup f is skipped, so a getter leaves its output argument
// untouched and a setter sends no notice.
template <class F> int withNode(int menuBar, int item, F&& f) {
    int status = UIE_OK;
    MenuNode* node = detail::menuNode(menuBar, item, &status);
    if (!node)
        return status;
    return f(*node);
}

// Removes a node and everything below it from the bar's node table.
void eraseSubtree(MenuBar& bar, int id) {
    // Recurses by id through both the children and the submenu link, and stops quietly at an id
    // that is not in the table. It leaves the lists and links of the node above alone, so the
    // caller has to unlink the top node itself.
    auto it = bar.nodes.find(id);
    if (it == bar.nodes.end())
        return;
    const std::vector<int> children = it->second.children;
    const int submenu = it->second.submenu;
    for (int child : children)
        eraseSubtree(bar, child);
    if (submenu)
        eraseSubtree(bar, submenu);
    bar.nodes.erase(id);
}

// Inserts a new node into a menu's children before beforeItem (-1: at the end).
int insertNode(int menuBar, int menu, int beforeItem, MenuNode node) {
    int status = UIE_OK;
    MenuBar* bar = detail::menuBar(menuBar, &status);
    if (!bar)
        return status;
    auto mit = bar->nodes.find(menu);
    if (mit == bar->nodes.end() || mit->second.kind != MenuNodeKind::Menu)
        return UIE_BAD_MENU_ITEM;
    auto& children = mit->second.children;
    auto pos = children.end();
    // The search covers the direct children of this menu, so an id from another menu or a submenu
    // is refused. With children 10, 11, 12 and beforeItem 11 the order becomes 10, new, 11, 12.
    if (beforeItem != -1) {
        pos = std::find(children.begin(), children.end(), beforeItem);
        if (pos == children.end())
            return UIE_BAD_MENU_ITEM;
    }
    // The id is drawn after every check has passed, so a refused insertion uses up no id and
    // leaves the bar unchanged.
    node.id = bar->nextInsertedId++;
    node.parent = menu;
    const int id = node.id;
    children.insert(pos, id);
    bar->nodes.emplace(id, std::move(node));
    notify(Change::MenuStructure, menuBar, menu);
    return id;
}

} // namespace

int loadMenuBar(int panel, std::string_view resource, int menuBarId) {
    int status = UIE_OK;
    if (panel != 0 && !detail::panel(panel, &status))
        return status;
    const ResourceDef* res = findResource(resource, &status);
    if (!res)
        return status;
    const MenuBarDef* def = res->menuBar(menuBarId);
    if (!def) {
        reportError("user interface: \"" + res->name + "\" has no menu bar " + std::to_string(menuBarId));
        return UIE_NOT_IN_RESOURCE;
    }
    // The loop goes through all nodes before giving up, so one failed load reports every
    // unregistered callback. Nothing has been stored or replaced by then, and the panel keeps its
    // current bar.
    bool missing = false;
    for (const auto& [id, node] : def->proto.nodes) {
        if (!node.callbackName.empty() && !findMenuCallback(node.callbackName)) {
            reportError("user interface: " + res->name + ", menu item " + node.constant + ": callback \"" +
                        node.callbackName + "\" is not registered");
            missing = true;
        }
    }
    if (missing)
        return UIE_UNKNOWN_CALLBACK;

    auto& s = state();
    // Works on a copy, so edits to a loaded bar do not reach the resource's prototype, and loading
    // the same bar twice gives two independent bars.
    MenuBar bar = def->proto;
    bar.handle = s.nextMenuBar++;
    bar.panel = panel;
    for (auto& [id, node] : bar.nodes)
        node.callback = node.callbackName.empty() ? nullptr : findMenuCallback(node.callbackName);
    const int handle = bar.handle;
    s.menuBars.emplace(handle, std::move(bar));
    notify(Change::MenuBarLoaded, handle);
    if (panel != 0) {
        Panel* p = detail::panel(panel);
        const int old = p->menuBar;
        // The new handle goes in before the old bar is discarded. discardMenuBar clears each panel
        // that still names the bar: if bar 3 is replaced by 4, it finds the panel already at 4 and
        // leaves it alone. In the reverse order the panel would pass through 0, with an extra
        // notice.
        p->menuBar = handle;
        if (old > 0)
            discardMenuBar(old);
        notify(Change::PanelAttribute, panel);
    }
    return handle;
}

int discardMenuBar(int menuBar) {
    auto& s = state();
    int status = UIE_OK;
    MenuBar* bar = detail::menuBar(menuBar, &status);
    if (!bar)
        return status;
    // Panels let go of the bar before it is erased, so no panel is left holding the handle of a
    // bar that is gone.
    for (auto& [h, p] : s.panels) {
        if (p.menuBar == menuBar) {
            p.menuBar = 0;
            notify(Change::PanelAttribute, h);
        }
    }
    s.menuBars.erase(menuBar);
    notify(Change::MenuBarDiscarded, menuBar);
    return UIE_OK;
}

int getPanelMenuBar(int panel, int& menuBar) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    menuBar = p->menuBar;
    return UIE_OK;
}

int setPanelMenuBar(int panel, int menuBar) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // The new bar is looked up before anything is changed, so a bad handle leaves the panel with
    // the bar it had.
    if (menuBar != 0) {
        MenuBar* bar = detail::menuBar(menuBar, &status);
        if (!bar)
            return status;
        bar->panel = panel;
    }
    // The former bar stays loaded and merely loses its panel. Setting the same bar again has to
    // skip this step, or it would clear the owner assigned just above.
    if (p->menuBar > 0 && p->menuBar != menuBar)
        if (MenuBar* old = detail::menuBar(p->menuBar))
            old->panel = 0;
    p->menuBar = menuBar;
    notify(Change::PanelAttribute, panel);
    return UIE_OK;
}

int discardMenuItem(int menuBar, int item) {
    int status = UIE_OK;
    MenuBar* bar = detail::menuBar(menuBar, &status);
    if (!bar)
        return status;
    auto it = bar->nodes.find(item);
    if (it == bar->nodes.end())
        return UIE_BAD_MENU_ITEM; // already gone: nothing changes
    const MenuNode& node = it->second;
    // Id reported to observers as the place of the change; 0 stands for the bar itself. It is set
    // before eraseSubtree, because node refers to storage that call frees.
    int changed = 0;
    // For a submenu, parent is the item that opens it, not a menu. Say menu 5 holds item 7, which
    // opens submenu 8: discarding 8 clears the link in 7 and reports 7, while discarding 7 takes
    // it out of 5's children, erases 7 and 8, and reports 5.
    if (node.kind == MenuNodeKind::Menu && node.parent != 0) {
        // A submenu: its item no longer opens it.
        if (auto owner = bar->nodes.find(node.parent); owner != bar->nodes.end())
            owner->second.submenu = 0;
        changed = node.parent;
    } else if (node.parent == 0) {
        bar->menus.erase(std::remove(bar->menus.begin(), bar->menus.end(), item), bar->menus.end());
    } else if (auto owner = bar->nodes.find(node.parent); owner != bar->nodes.end()) {
        auto& children = owner->second.children;
        children.erase(std::remove(children.begin(), children.end(), item), children.end());
        changed = node.parent;
    }
    eraseSubtree(*bar, item);
    notify(Change::MenuStructure, menuBar, changed);
    return UIE_OK;
}

int insertMenuItem(int menuBar, int menu, int beforeItem, std::string_view text, MenuCallbackFn fn,
                   void* callbackData, std::string_view shortcut) {
    MenuNode node;
    node.kind = MenuNodeKind::Item;
    node.text = std::string(text);
    node.shortcut = std::string(shortcut);
    node.callback = fn;
    node.callbackData = callbackData;
    return insertNode(menuBar, menu, beforeItem, std::move(node));
}

int insertSeparator(int menuBar, int menu, int beforeItem) {
    MenuNode node;
    node.kind = MenuNodeKind::Separator;
    return insertNode(menuBar, menu, beforeItem, std::move(node));
}

int getMenuItemText(int menuBar, int item, std::string& text) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        text = n.text;
        return UIE_OK;
    });
}

int setMenuItemText(int menuBar, int item, std::string_view text) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        // Unlike the checked and dimmed setters, this one notifies even when the new text equals
        // the old.
        n.text = std::string(text);
        notify(Change::MenuItemAttribute, menuBar, item);
        return UIE_OK;
    });
}

int getMenuItemChecked(int menuBar, int item, bool& checked) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        checked = n.checked;
        return UIE_OK;
    });
}

int setMenuItemChecked(int menuBar, int item, bool checked) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        // Setting the state it already has sends no notice, so callers may repeat the call freely
        // without making observers redraw.
        if (n.checked != checked) {
            n.checked = checked;
            notify(Change::MenuItemAttribute, menuBar, item);
        }
        return UIE_OK;
    });
}

int getMenuItemDimmed(int menuBar, int item, bool& dimmed) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        dimmed = n.dimmed;
        return UIE_OK;
    });
}

int setMenuItemDimmed(int menuBar, int item, bool dimmed) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        if (n.dimmed != dimmed) {
            n.dimmed = dimmed;
            notify(Change::MenuItemAttribute, menuBar, item);
        }
        return UIE_OK;
    });
}

int getMenuItemShortcut(int menuBar, int item, std::string& shortcut) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        shortcut = n.shortcut;
        return UIE_OK;
    });
}

int getMenuItemCallbackData(int menuBar, int item, void*& callbackData) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        callbackData = n.callbackData;
        return UIE_OK;
    });
}

int setMenuItemCallbackData(int menuBar, int item, void* callbackData) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        // Callback data is not announced to observers; the new pointer takes effect at the next
        // callMenuCallback.
        n.callbackData = callbackData;
        return UIE_OK;
    });
}

int installMenuCallback(int menuBar, int item, MenuCallbackFn fn, void* callbackData) {
    return withNode(menuBar, item, [&](MenuNode& n) {
        n.callback = fn;
        n.callbackData = callbackData;
        // The name is dropped so that the node does not go on naming a resource callback it no
        // longer runs.
        n.callbackName.clear();
        return UIE_OK;
    });
}

int callMenuCallback(int menuBar, int item, int panel) {
    int status = UIE_OK;
    const MenuNode* node = detail::menuNode(menuBar, item, &status);
    if (!node)
        return status;
    // Function and data are copied out first, because the callback may discard this item or its
    // whole bar, after which node would dangle.
    const MenuCallbackFn fn = node->callback;
    void* const data = node->callbackData;
    if (panel == 0)
        panel = detail::menuBar(menuBar)->panel;
    // Marks the panel as running a command until the callback returns; inside another command the
    // outer panel stays recorded.
    const detail::CommandScope command(panel);
    if (fn)
        fn(menuBar, item, data, panel);
    return UIE_OK;
}

int runPopupMenu(int menuBar, int menu, int panel, int top, int left) {
    int status = UIE_OK;
    const MenuNode* node = detail::menuNode(menuBar, menu, &status);
    if (!node)
        return status;
    if (node->kind != MenuNodeKind::Menu)
        return UIE_BAD_MENU_ITEM;
    PopupRequest request;
    request.kind = PopupKind::Menu;
    request.title = node->text;
    request.menuBar = menuBar;
    request.menu = menu;
    request.panel = panel;
    request.top = top;
    request.left = left;
    // A positive answer is the id of the chosen item. The node pointer from above must not be used
    // after this call, so the choice is looked up afresh by handle and id.
    const int chosen = detail::askPopup(request).status;
    // Only an enabled item of this bar counts; the bar may have changed meanwhile.
    const MenuNode* item = chosen > 0 ? detail::menuNode(menuBar, chosen) : nullptr;
    if (!item || item->kind != MenuNodeKind::Item || item->dimmed)
        return 0;
    // The status is ignored: the caller gets the chosen id even when the item has no callback.
    callMenuCallback(menuBar, chosen, panel);
    return chosen;
}

} // namespace ui
