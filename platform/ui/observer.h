// Change notifications for a view of the model.
//
// Every call that changes the model tells the observers what changed, coarsely:
// the kind of change, the panel or menu-bar handle and the control or menu-node
// id (0 when the change concerns the whole panel or menu bar). The observer
// reads the new state from the model (model.h). Notices arrive on the
// user-interface thread, right after the change, also while callbacks run.
#pragma once

namespace ui {

enum class Change {
    PanelLoaded,    // handle: the new panel (tab pages too)
    PanelDiscarded, // handle: the panel, no longer readable
    PanelDisplayed,
    PanelHidden,
    PanelAttribute,   // title, geometry, colours, modal flag, ...
    ActivePanel,      // handle: the panel that became active (0: none)
    ControlValue,     // handle, id: the control whose value changed
    ControlAttribute, // label, visibility, dimming, geometry, colours, range, ...
    ListItems,        // items of a ring or list box inserted, deleted, replaced, checked
    TableCells,       // rows, columns, cells or the active cell of a table
    TabPages,         // the active page or a page attribute of a tab control
    GraphPlots,       // plots added, deleted or restyled
    GraphAttribute,   // axes, grid, colours, plot area, zoom and pan
    GraphCursor,      // a cursor moved or changed
    MenuBarLoaded,    // handle: the menu bar
    MenuBarDiscarded,
    MenuStructure,     // items inserted or discarded; id: the menu changed
    MenuItemAttribute, // text, check mark, dimming of item id
    WaitCursor,        // the wait cursor went on or off (handle 0)
    Busy,              // the program became busy (handle 1) or idle (handle 0)
};

struct ChangeNotice {
    Change what;
    int handle = 0;
    int id = 0;
};

class ModelObserver {
public:
    virtual ~ModelObserver() = default;
    virtual void modelChanged(const ChangeNotice& notice) = 0;
};

// Observers are not owned; remove one before it goes away.
void addObserver(ModelObserver* observer);
void removeObserver(ModelObserver* observer);

} // namespace ui
