// Panel resources: the JSON text of a resource file, read into definitions.
//
// A resource ("roroziri.uir") holds panels and menu bars. Its JSON text:
//
//   { "panels": [ { "constant": "MANUALZOOM", "id": 2, "title": "Zoom Range",
//                   "callback": "", "menuBar": "", "top": 100, "left": 100,
//                   "width": 300, "height": 150,
//                   "controls": [ { "constant": "LEFT_CURSOR", "id": 2, "kind": "numeric",
//                                   "label": "Left Cursor", "dataType": "double",
//                                   "value": 1234.0, "callback": "" }, ... ] } ],
//     "menuBars": [ { "constant": "FLOAT", "id": 1,
//                     "menus": [ { "constant": "MENU", "id": 2, "text": "MENU", "callback": "...",
//                                  "items": [ { "constant": "IN", "id": 3, "text": "Zoom In",
//                                               "shortcut": "Ctrl+I", "checked": false,
//                                               "dimmed": false, "callback": "..." },
//                                             { "constant": "SEPARATOR", "separator": true },
//                                             { "constant": "FULL", "text": "Zoom Full",
//                                               "submenu": { "id": 9, "items": [ ... ] } } ] } ] } ] }
//
// Numbering, the same for every resource:
// - panels: the "id" given; a panel without one takes its place in the
//   alphabetical order of the panel constants, from 1. Ids must be unique and
//   must rise with the alphabetical order of the constants;
// - controls: from 2 in the order of the file, on every panel and tab page;
// - menu bars: as panels;
// - menu nodes: in pre-order from 2 (the bar is 1): each menu, item,
//   separator and submenu takes the next number; an item that opens a submenu
//   takes N and its submenu N + 1.
// An "id" written on a control or menu node is a check: a file whose
// numbering does not produce it is refused.
//
// Constants: panel "P"; control "P_C"; tab-page control "PAGE_C" (the page's
// own constant is not a panel id and is not emitted); menu bar "B"; menu
// node: the constants of the bar, the menus and the items on its path joined
// with "_" ("PARENTMENU_FILE_OPEN_ORVEX_DAT"); a submenu: its item's constant
// followed by "_SUBMENU".
//
// A panel or control without geometry is placed deterministically: controls
// in one column from the top left, the panel sized to hold them.
//
// Control keys by kind (all optional but "constant" and "kind"):
//   common:   label, labelLeft (the label beside the control instead of above it),
//             callback, top, left, width, height, visible, dimmed,
//             indicator, textColor, backColor, look
//   kind:     numeric | colorNumeric | string | textBox | textMessage | command |
//             pictureButton | toggle | checkBox | radio | binarySwitch | led |
//             ring | listBox | table | tab | graph | decoration | picture
//   numeric:  dataType ("int" | "double"), value, min, max, precision,
//             format ("decimal" | "scientific" | "engineering" | "hex")
//   string, textBox, textMessage: value, maxLength
//   toggles:  value (0 | 1), onText, offText
//   ring, listBox: dataType ("int" | "double" | "string"),
//             items [ { label, value } ], index, checkMode (list box)
//   table:    rows, columns [ { label, type ("numeric" | "string"),
//             dataType, width, precision } ]
//   tab:      pages [ panel definitions: constant, title, controls ]
//   graph:    xName, yName, xMin, xMax, yMin, yMax, xScaling / yScaling
//             ("auto" | "manual"), xGrid, yGrid, plotAreaColor, zoomAndPan,
//             cursors [ { color, mode ("free" | "snap"), enabled } ]
#pragma once

#include "platform/ui/model.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

struct PanelDef;

struct ControlDef {
    Control proto;               // the control as loaded, callback not yet bound
    std::vector<PanelDef> pages; // tab controls: one panel per page
};

struct PanelDef {
    Panel proto;         // the panel as loaded, without controls
    std::string menuBar; // constant of the menu bar loaded with it, empty for none
    std::vector<ControlDef> controls;
};

struct MenuBarDef {
    MenuBar proto; // the nodes as loaded, callbacks not yet bound
};

struct ResourceDef {
    std::string name;             // "plotting.uir"
    std::vector<PanelDef> panels; // in the order of the file
    std::vector<MenuBarDef> menuBars;
    // Every constant with its value, in the order the header lists them.
    std::vector<std::pair<std::string, int>> constants;
    // Every callback name the resource uses, by kind, without repeats.
    std::vector<std::string> controlCallbacks;
    std::vector<std::string> panelCallbacks;
    std::vector<std::string> menuCallbacks;

    const PanelDef* panel(int id) const;
    const MenuBarDef* menuBar(int id) const;
    const MenuBarDef* menuBar(std::string_view constant) const;
};

// The deepest nesting of JSON values a resource may have (panels in tab pages, submenus).
inline constexpr int kMaxResourceNesting = 64;

// Reads a resource's JSON text. On failure returns false and describes the
// fault in error (with the resource name and the panel, control or menu node).
bool parseResource(std::string_view name, std::string_view json, ResourceDef& out, std::string& error);

} // namespace ui
