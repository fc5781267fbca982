// The user-interface model: every loaded panel, control, menu bar and graph.
//
// The model is plain data owned by the run-time. System code changes it only
// through the calls of panels.h, controls.h, menus.h and graph.h, which keep it
// consistent and tell the observers (observer.h). A view reads it through the
// const lookups at the end of this header to mirror it as real windows.
//
// Threads: the model belongs to the user-interface thread. Every call of the
// run-time, reads included, must be made there; worker threads post their
// user-interface work with thr::postToUiThread. Popups are the one exception:
// they may be asked for from any thread and are then run on the user-interface
// thread while the asking thread waits (popups.h).
#pragma once

#include "platform/signal/array.h"
#include "platform/ui/callbacks.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ui {

// ---------------------------------------------------------------- values

// The value of a control, list item or table cell.
using Value = std::variant<int, double, std::string>;

enum class DataType { Int, Double, String };

// Colours are 0xRRGGBB; VAL_TRANSPARENT draws nothing.
inline constexpr int VAL_BLACK = 0x000000;
inline constexpr int VAL_WHITE = 0xFFFFFF;
inline constexpr int VAL_RED = 0xFF0000;
inline constexpr int VAL_GREEN = 0x00FF00;
inline constexpr int VAL_BLUE = 0x0000FF;
inline constexpr int VAL_YELLOW = 0xFFFF00;
inline constexpr int VAL_LT_GRAY = 0xCCCCCC;
inline constexpr int VAL_DK_GRAY = 0x808080;
inline constexpr int VAL_PANEL_GRAY = 0xD4D0C8;
inline constexpr int VAL_TRANSPARENT = 0x1000000;

// ---------------------------------------------------------------- controls

enum class ControlKind {
    Numeric,       // int or double, with range, precision and format
    ColorNumeric,  // an int colour value (0xRRGGBB)
    String,        // one line of text
    TextBox,       // several lines of text
    TextMessage,   // a static or indicator text; its value is the text shown
    CommandButton, // raises commit when pressed; no value
    PictureButton, // a command button showing a picture
    ToggleButton,  // int value 0 or 1
    CheckBox,      // int value 0 or 1
    RadioButton,   // int value 0 or 1
    BinarySwitch,  // int value 0 or 1 with a text for each state
    Led,           // int value 0 or 1, an indicator
    Ring,          // one of a list of items (labels and values)
    ListBox,       // a list of items with an optional check mark each
    Table,         // rows and columns of cells, counted from 1
    Tab,           // a tab control whose pages are panels
    Graph,         // plots, axes and four cursors
    Decoration,    // a frame; no value
    Picture,       // a static picture; no value
};

// How a numeric value is shown.
enum class NumericFormat { Decimal, Scientific, Engineering, Hex };

// One entry of a ring or list box.
struct ListItem {
    std::string label; // may hold column codes (controls.h: listColumnCode)
    Value value;
    bool checked = false;
};

// ---------------------------------------------------------------- tables

enum class CellType { Numeric, String };

struct TableCell {
    Value value = 0.0;
    CellType type = CellType::Numeric;
    int precision = 2;
    int backColor = VAL_WHITE;
    int textColor = VAL_BLACK;
    bool dimmed = false;
    bool bold = false;
};

struct TableColumn {
    std::string label;
    CellType type = CellType::Numeric;
    DataType dataType = DataType::Double; // of numeric cells
    int width = 80;
    int precision = 2;
};

struct TableData {
    std::vector<TableColumn> columns;
    // The cells column by column, cells[column - 1][row - 1]: each column is one block of
    // rowCount cells, so that inserting many rows grows each column once and a column is
    // written down in one pass over neighbouring cells.
    std::vector<std::vector<TableCell>> cells;
    std::size_t rowCount = 0;
    // Explicit row heights in pixels, rowHeights[row - 1]; 0 or a missing
    // entry (the vector may be shorter than rows) means the default height.
    std::vector<int> rowHeights;
    int activeRow = 1;
    int activeColumn = 1;

    int rowHeight(std::size_t index) const { return index < rowHeights.size() ? rowHeights[index] : 0; }
    // The cell of row index and column index, both counted from 0.
    TableCell& cell(std::size_t row, std::size_t column) { return cells[column][row]; }
    const TableCell& cell(std::size_t row, std::size_t column) const { return cells[column][row]; }
};

// ---------------------------------------------------------------- tabs

struct TabPage {
    int panel = 0;     // handle of the page's panel (a child of the tab's panel)
    std::string title; // the tab's label
    bool visible = true;
    bool dimmed = false;
};

// ---------------------------------------------------------------- graphs

// Plot styles; the numbers are those of the trace-style setting.
inline constexpr int VAL_THIN_LINE = 0;
inline constexpr int VAL_CONNECTED_POINTS = 1;
inline constexpr int VAL_SCATTER = 2;
inline constexpr int VAL_VERTICAL_BAR = 3;
inline constexpr int VAL_HORIZONTAL_BAR = 4;
inline constexpr int VAL_FAT_LINE = 5;
inline constexpr int VAL_THIN_STEP = 6;
inline constexpr int VAL_FAT_STEP = 7;

// Point styles of plots.
inline constexpr int VAL_NO_POINT = 0;
inline constexpr int VAL_SOLID_SQUARE = 1;
inline constexpr int VAL_SIMPLE_DOT = 2;
inline constexpr int VAL_EMPTY_CIRCLE = 3;
inline constexpr int VAL_SOLID_CIRCLE = 4;

// Line styles of plots.
inline constexpr int VAL_SOLID = 0;
inline constexpr int VAL_DASH = 1;
inline constexpr int VAL_DOT = 2;

// A text font: a face name (the view maps names it does not know to its
// default face), a size in points and the four attributes.
struct Font {
    std::string face = "NIAppMetaFont";
    int size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const Font&) const = default;
};

// The font a graph draws its label, axis names or tick labels in when none is set: size 0
// stands for the view's own label font (its face is then not used).
inline Font viewGraphFont() {
    Font f;
    f.size = 0;
    return f;
}

enum class PlotKind { Xy, Text };

struct Plot {
    int handle = 0;
    PlotKind kind = PlotKind::Xy;
    // Xy plots: count points of x against y. The arrays are shared, not
    // copied: the caller may keep and reuse them, but must not change their
    // elements while the plot shows them. Exactly one of yFloat and yDouble
    // holds the y values.
    sig::DoubleArray x;
    sig::FloatArray yFloat;
    sig::DoubleArray yDouble;
    std::size_t count = 0;
    int color = VAL_RED;
    int style = VAL_THIN_LINE;
    int pointStyle = VAL_NO_POINT;
    int lineStyle = VAL_SOLID;
    int thickness = 1;
    bool visible = true;
    // Text plots: text at (textX, textY) in axis units.
    std::string text;
    Font font;
    double textX = 0.0;
    double textY = 0.0;
    int textColor = VAL_BLACK;
    int backColor = VAL_TRANSPARENT;

    double xAt(std::size_t i) const { return x[i]; }
    double yAt(std::size_t i) const { return yFloat ? static_cast<double>(yFloat[i]) : yDouble[i]; }
};

// A caption tied to a point of the graph (graph.h: annotations).
struct GraphAnnotation {
    double x = 0.0; // the point, in axis units
    double y = 0.0;
    std::string caption;
    int color = VAL_BLACK;
    int offsetX = 0; // pixels to the right of the point
    int offsetY = 0; // pixels up from the point
};

enum class AxisId { X, Y };
enum class ScaleMode { Manual, Auto };
enum class AxisFormat { Automatic, Decimal, Scientific, Engineering };

struct Axis {
    std::string name;
    ScaleMode mode = ScaleMode::Auto;
    double min = 0.0; // the manual range, and the last range reported by the view
    double max = 10.0;
    bool grid = false;
    AxisFormat format = AxisFormat::Automatic;
    int precision = 2;
};

enum class CursorMode { Free, SnapToPoint };

struct GraphCursor {
    double x = 0.0;
    double y = 0.0;
    bool enabled = true;
    int color = VAL_YELLOW;
    CursorMode mode = CursorMode::Free;
};

// The plot area inside the graph control, in pixels from the control's top left.
struct PlotArea {
    int top = 10;
    int left = 50;
    int width = 0;
    int height = 0;
};

// Margins of the plot area as fractions of the control's width (left, right) and height
// (top, bottom). Unset, the view derives them from the fonts of the axes.
struct PlotMargins {
    bool set = false;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    bool operator==(const PlotMargins&) const = default;
};

enum class GraphFont { Label, AxisName, AxisLabel };

struct GraphData {
    Axis xAxis;
    Axis yAxis;
    std::vector<Plot> plots;                  // in drawing order
    std::vector<GraphCursor> cursors;         // cursor n is cursors[n - 1]
    std::vector<GraphAnnotation> annotations; // annotation n is annotations[n - 1]
    int plotAreaColor = VAL_BLACK;
    int gridColor = VAL_DK_GRAY;
    bool zoomAndPan = false;
    PlotArea plotArea;
    PlotMargins margins;
    Font labelFont = viewGraphFont();     // the control's label
    Font axisNameFont = viewGraphFont();  // the names of both axes
    Font axisLabelFont = viewGraphFont(); // the tick labels of both axes
};

// ---------------------------------------------------------------- controls

struct Control {
    int id = 0;
    ControlKind kind = ControlKind::Numeric;
    std::string constant; // the control's constant without the panel prefix
    std::string label;
    bool labelLeft = false; // the label stands left of the control instead of above it
    std::string look;       // a visual variant for the view ("slide", "knob", ...)
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool dimmed = false;
    bool indicator = false; // shows a value the user cannot change
    int textColor = VAL_BLACK;
    int backColor = VAL_WHITE;

    std::string callbackName;
    CtrlCallbackFn callback = nullptr;
    void* callbackData = nullptr;

    // Numeric, colour, string, text box, text message, toggles, rings.
    DataType dataType = DataType::Double;
    Value value = 0.0;
    double minValue = 0.0; // numeric range; no range when minValue >= maxValue
    double maxValue = 0.0;
    int precision = 2;
    NumericFormat format = NumericFormat::Decimal;
    int maxEntryLength = 0; // string and text box; 0 means no limit
    std::string onText;     // binary switch and toggle texts
    std::string offText;

    // Rings and list boxes.
    std::vector<ListItem> items;
    int index = -1;         // the current item, -1 when there is none
    bool checkMode = false; // list box rows carry check marks

    TableData table;

    std::vector<TabPage> pages;
    int activePage = 0;

    GraphData graph;
    bool extendedMouseEvents = false;
    double mouseEventInterval = 0.0;
};

// ---------------------------------------------------------------- panels

struct Panel {
    int handle = 0;
    int parent = 0;       // 0 for a top-level panel
    int tabOwner = 0;     // panel handle of the tab control holding this page, 0 otherwise
    std::string resource; // "plotting.uir"
    int resourceId = 0;   // the panel's id in its resource
    std::string constant; // "PLOTPANEL"
    std::string title;
    int top = 0; // in pixels, relative to the parent's client area (the screen for top-level panels)
    int left = 0;
    int width = 0; // client area, menu bar included
    int height = 0;
    bool visible = false;
    bool modal = false; // shown as a modal popup
    bool acceptsDroppedFiles = false;
    int closeControl = 0; // a control that stands for the close box (its callback gets a commit), 0 none
    bool closableWhileBusy = false; // its close box works while the program is busy
    bool closeBoxVisible = true;    // its frame shows a close box (minimise and maximise stay)
    int activeControl = 0;
    int backColor = VAL_PANEL_GRAY;
    int titleBarThickness = 24; // measures of the drawn window; the view keeps them current
    int frameThickness = 4;
    int menuBarHeight = 21; // height of its menu bar when it has one
    int menuBar = 0;        // handle of the panel's menu bar, 0 none

    std::string callbackName;
    PanelCallbackFn callback = nullptr;
    void* callbackData = nullptr;

    std::map<int, Control> controls; // by id, in id order
};

// ---------------------------------------------------------------- menus

enum class MenuNodeKind { Menu, Item, Separator };

// One node of a menu bar: a menu (on the bar or a submenu), an item or a separator.
struct MenuNode {
    int id = 0;
    MenuNodeKind kind = MenuNodeKind::Item;
    std::string constant; // full constant name ("PARENTMENU_FILE_CLOSE"), empty for inserted items
    std::string text;     // "__" before a character marks the access key
    std::string shortcut; // "Ctrl+W", "Ctrl+Shift+F", "F1"; empty for none
    bool checked = false;
    bool dimmed = false;
    int parent = 0;            // id of the menu holding the node; 0 for menus on the bar
    int submenu = 0;           // for an item: id of the submenu it opens, 0 none
    std::vector<int> children; // for a menu: its nodes in order
    std::string callbackName;
    MenuCallbackFn callback = nullptr;
    void* callbackData = nullptr;
};

struct MenuBar {
    int handle = 0;
    int panel = 0; // the panel it belongs to, 0 for a menu bar loaded without a panel
    std::string resource;
    int resourceId = 0;
    std::string constant;
    std::vector<int> menus;        // the menus on the bar, in order
    std::map<int, MenuNode> nodes; // every node by id
    int nextInsertedId = 0;        // ids of inserted items start above every resource id
};

// ---------------------------------------------------------------- the mouse

// The mouse as the view last saw it: position in pixels relative to panel,
// the buttons and the modifier keys (set and read through user_input.h).
struct MouseState {
    int panel = 0;
    int x = 0;
    int y = 0;
    bool leftButton = false;
    bool rightButton = false;
    bool ctrlKey = false;
    bool shiftKey = false;
};

// ---------------------------------------------------------------- read access

// The loaded panel or menu bar, or nullptr. The pointers stay valid until the
// panel or menu bar is discarded; do not keep them across calls that may
// discard (callbacks, event processing).
const Panel* findPanel(int panel);
const Control* findControl(int panel, int control);
const MenuBar* findMenuBar(int menuBar);
const MenuNode* findMenuNode(int menuBar, int id);

// Handles of every loaded panel / menu bar, in loading order.
std::vector<int> panelHandles();
std::vector<int> menuBarHandles();

} // namespace ui
