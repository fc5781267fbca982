/*
 * Reads and changes the controls of the panel model: values, attributes, list items, text lines,
 * table cells and tab pages. The public functions look the control up by its handles through
 * withControl or a helper built on it, which also checks the kind and the index, and then run a
 * small lambda on it. Setters check their arguments before they change anything and then call
 * notify, which names the kind of change. Values travel as a Value holding an int, a double or a
 * string, and are converted to what the control or cell holds. Lists and tab pages count from 0,
 * table rows and columns from 1.
 */
#include "platform/ui/controls.h"

#include "platform/os/memory.h"
#include "platform/ui/model_state.h"
#include "platform/ui/status_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace ui {

using detail::notify;

namespace {

// Looks the control up and runs f on it; when there is no such control f is not called and the
// status of the lookup is returned. f gets a reference that is good only during the call, so it
// must not be kept.
template <class F> int withControl(int panel, int control, F&& f) {
    int status = UIE_OK;
    Control* c = detail::control(panel, control, &status);
    if (!c)
        return status;
    return f(*c);
}

bool isNumber(const Value& v) {
    return !std::holds_alternative<std::string>(v);
}

// v must be a number: on text std::get<double> would throw, which is why callers ask isNumber
// first.
double asDouble(const Value& v) {
    return std::holds_alternative<int>(v) ? std::get<int>(v) : std::get<double>(v);
}

// The nearest int; false for values that are not finite.
bool toInt(double d, int& out) {
    if (!std::isfinite(d))
        return false;
    // Finite numbers outside the range of int are held at its ends, so 3e9 gives 2147483647 and is
    // not refused. The clamp has to come before the cast, which is undefined for values an int
    // cannot hold.
    d = std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    out = static_cast<int>(std::llround(d));
    return true;
}

bool isOnOff(ControlKind k) {
    return k == ControlKind::ToggleButton || k == ControlKind::CheckBox || k == ControlKind::RadioButton ||
           k == ControlKind::BinarySwitch || k == ControlKind::Led;
}

bool isList(ControlKind k) {
    return k == ControlKind::Ring || k == ControlKind::ListBox;
}

bool sameValue(const Value& a, const Value& b) {
    // Text never equals a number, but an int and a double compare by amount, so 3 matches 3.0. The
    // double comparison is exact, without a tolerance.
    if (isNumber(a) != isNumber(b))
        return false;
    if (isNumber(a))
        return asDouble(a) == asDouble(b);
    return std::get<std::string>(a) == std::get<std::string>(b);
}

// value converted to type; false when text and numbers are mixed or a number is not finite for an int.
bool convert(const Value& value, DataType type, Value& out) {
    // out is written only on success, so a caller can convert first and change its item
    // afterwards.
    switch (type) {
    case DataType::String:
        if (isNumber(value))
            return false;
        out = value;
        return true;
    case DataType::Int: {
        if (!isNumber(value))
            return false;
        int i = 0;
        if (!toInt(asDouble(value), i))
            return false;
        out = i;
        return true;
    }
    case DataType::Double:
        if (!isNumber(value))
            return false;
        out = asDouble(value);
        return true;
    }
    return false;
}

// Why convert refused: text against numbers, or a number an int cannot hold.
int conversionFault(const Value& value, DataType type) {
    // For a string target and a number both sides are true, a mismatch; for an int target and text
    // both are false, also a mismatch. What is left is a number for a numeric type, which convert
    // refuses only when it is not finite.
    return isNumber(value) == (type == DataType::String) ? UIE_TYPE_MISMATCH : UIE_BAD_VALUE;
}

// Shortens text to maxLength bytes, not characters; a limit of 0 or less means no limit.
std::string cut(std::string_view text, int maxLength) {
    if (maxLength > 0 && text.size() > static_cast<std::size_t>(maxLength))
        text = text.substr(0, static_cast<std::size_t>(maxLength));
    return std::string(text);
}

// The value of a list is that of its current item, and for the other kinds it is c.value. Kinds
// without a value, such as tables and graphs, give UIE_WRONG_KIND.
int readValue(const Control& c, Value& out) {
    if (isList(c.kind)) {
        // An empty list has index -1 and ends here, so reading its value is an error and not a
        // default.
        if (c.index < 0 || c.index >= static_cast<int>(c.items.size()))
            return UIE_BAD_INDEX;
        out = c.items[static_cast<std::size_t>(c.index)].value;
        return UIE_OK;
    }
    switch (c.kind) {
    case ControlKind::Numeric:
    case ControlKind::ColorNumeric:
    case ControlKind::String:
    case ControlKind::TextBox:
    case ControlKind::TextMessage:
        out = c.value;
        return UIE_OK;
    default:
        if (isOnOff(c.kind)) {
            out = c.value;
            return UIE_OK;
        }
        return UIE_WRONG_KIND;
    }
}

int getInt(const Value& v, int& out) {
    if (!isNumber(v))
        return UIE_TYPE_MISMATCH;
    if (std::holds_alternative<int>(v)) {
        out = std::get<int>(v);
        return UIE_OK;
    }
    // A double is rounded to the nearest int, so 2.6 reads as 3; only infinities and not-a-number
    // give UIE_BAD_VALUE.
    return toInt(std::get<double>(v), out) ? UIE_OK : UIE_BAD_VALUE;
}

int getDouble(const Value& v, double& out) {
    if (!isNumber(v))
        return UIE_TYPE_MISMATCH;
    out = asDouble(v);
    return UIE_OK;
}

int getString(const Value& v, std::string& out) {
    if (isNumber(v))
        return UIE_TYPE_MISMATCH;
    out = std::get<std::string>(v);
    return UIE_OK;
}

// Copies one member of the control, chosen by a member pointer, into out. The control's kind is
// not checked, so it answers for a member that its kind does not use.
template <class T> int getAttr(int panel, int control, T Control::*field, T& out) {
    return withControl(panel, control, [&](Control& c) {
        out = c.*field;
        return UIE_OK;
    });
}

// The counterpart of getAttr. T is deduced from both the member and the value, so they must have
// the same type.
template <class T> int setAttr(int panel, int control, T Control::*field, T value) {
    return withControl(panel, control, [&](Control& c) {
        // Setting the value that is already there sends no notification, so callers may repeat a
        // setting without making the view redraw.
        if (!(c.*field == value)) {
            c.*field = std::move(value);
            notify(Change::ControlAttribute, panel, control);
        }
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- lists

template <class F> int withList(int panel, int control, F&& f) {
    // Lets f see only rings and list boxes. f must return int, since both branches of the
    // conditional share one type.
    return withControl(panel, control, [&](Control& c) { return isList(c.kind) ? f(c) : UIE_WRONG_KIND; });
}

bool validIndex(const Control& c, int index) {
    return index >= 0 && index < static_cast<int>(c.items.size());
}

// ---------------------------------------------------------------- text boxes

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    // Empty text has no lines at all, where the loop below would give one empty line.
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        // Each line break ends a line and starts another: "a\nb" gives two lines and "a\n" gives
        // "a" and an empty line. The last piece has no break after it and ends the loop.
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

// Puts a break between lines but none after the last, so splitting a text and joining it again
// gives the same text.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

// ---------------------------------------------------------------- tables

template <class F> int withTable(int panel, int control, F&& f) {
    // Hands f both the control and its table, and refuses the other kinds before c.table is looked
    // at.
    return withControl(panel, control, [&](Control& c) {
        return c.kind == ControlKind::Table ? f(c, c.table) : UIE_WRONG_KIND;
    });
}

// An empty cell in the style of its column. The alternative put into value matters beyond its
// zero: assignCellValue looks at whether the cell holds an int or a double to decide whether later
// numbers are rounded.
TableCell newCell(const TableColumn& col) {
    TableCell cell;
    cell.type = col.type;
    cell.precision = col.precision;
    if (col.type == CellType::String)
        cell.value = std::string();
    else if (col.dataType == DataType::Int)
        cell.value = 0;
    else
        cell.value = 0.0;
    return cell;
}

// Makes room in a column for count more cells, at least doubling it when it must grow so that
// rows added one at a time cost no more than in one piece. A large new block is mapped in one
// call before the cells are made in it (os::prepareForWrite), not a page fault at a time.
void growColumn(std::vector<TableCell>& column, std::size_t count) {
    const std::size_t wanted = column.size() + count;
    if (wanted <= column.capacity())
        return;
    // A full column of 100 cells that needs one more gets room for 200, not 101. The next 99
    // single rows then need no new block and move no cells to one.
    column.reserve(std::max(wanted, 2 * column.capacity()));
    // Only the unused room behind the existing cells is prepared, and size() stays as it was. The
    // pointer must be taken after reserve, which moves the block.
    os::prepareForWrite(column.data() + column.size(),
                        (column.capacity() - column.size()) * sizeof(TableCell));
}

template <class F> int withCell(int panel, int control, int row, int column, F&& f) {
    return withTable(panel, control, [&](Control& c, TableData& t) {
        // Rows and columns arrive counted from 1 and are turned into offsets from 0 only after
        // this check, so 0 and negative numbers never reach the unsigned casts.
        if (row < 1 || static_cast<std::size_t>(row) > t.rowCount || column < 1 ||
            column > static_cast<int>(t.columns.size()))
            return UIE_BAD_INDEX;
        return f(c, t.cell(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(column - 1)));
    });
}

// The cell takes value as its type allows: text into text cells, numbers
// into numeric cells (to the nearest int for int cells).
int assignCellValue(TableCell& cell, const Value& value) {
    if (cell.type == CellType::String) {
        if (isNumber(value))
            return UIE_TYPE_MISMATCH;
        cell.value = value;
    } else {
        if (!isNumber(value))
            return UIE_TYPE_MISMATCH;
        // The alternative the cell holds now decides, not the column's data type. An int cell
        // given 2.6 stores 3, a double cell stores 2.6.
        if (std::holds_alternative<int>(cell.value)) {
            int i = 0;
            if (!toInt(asDouble(value), i))
                return UIE_BAD_VALUE;
            cell.value = i;
        } else {
            cell.value = asDouble(value);
        }
    }
    return UIE_OK;
}

// assignCellValue for a value of a column written down in one piece: the same checks and
// results, without making a Value of each element first.
int assignCellNumber(TableCell& cell, double value) {
    if (cell.type == CellType::String)
        return UIE_TYPE_MISMATCH;
    // An int cell refuses a number that is not finite; a double cell stores it as it is.
    if (std::holds_alternative<int>(cell.value)) {
        int i = 0;
        if (!toInt(value, i))
            return UIE_BAD_VALUE;
        cell.value = i;
    } else {
        cell.value = value;
    }
    return UIE_OK;
}

// These three overloads let assignColumn use one loop for each element type. An int passes through
// double without loss, as a double holds every 32-bit int exactly.
int assignCellOf(TableCell& cell, int value) {
    return assignCellNumber(cell, static_cast<double>(value));
}
int assignCellOf(TableCell& cell, double value) {
    return assignCellNumber(cell, value);
}
int assignCellOf(TableCell& cell, const std::string& value) {
    if (cell.type != CellType::String)
        return UIE_TYPE_MISMATCH;
    cell.value = value;
    return UIE_OK;
}

int assignCell(int panel, int control, int row, int column, const Value& value) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        const int status = assignCellValue(cell, value);
        // A refused value leaves the cell as it was and sends no notification.
        if (status == UIE_OK)
            notify(Change::TableCells, panel, control);
        return status;
    });
}

template <class T> int assignColumn(int panel, int control, int row, int column, std::span<const T> values) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        // The whole run must fit before the first cell is written: in a table of 10 rows, 4 values
        // from row 8 would end at row 11 and are refused. The row is tested first because a
        // negative one would become huge in the unsigned sum.
        if (row < 1 || column < 1 || column > static_cast<int>(t.columns.size()) ||
            static_cast<std::size_t>(row - 1) + values.size() > t.rowCount)
            return UIE_BAD_INDEX;
        // A column's cells lie next to each other, so one pointer can walk down the rows.
        TableCell* cells = t.cells[static_cast<std::size_t>(column - 1)].data() + (row - 1);
        int status = UIE_OK;
        std::size_t written = 0;
        for (; written < values.size(); ++written) {
            status = assignCellOf(cells[written], values[written]);
            if (status != UIE_OK)
                break;
        }
        // One notification covers the whole run. When an element is refused, the cells before it
        // keep their new values, so the view must hear of them although the result is an error. An
        // empty run reports success and notifies nothing.
        if (written > 0)
            notify(Change::TableCells, panel, control);
        return status;
    });
}

// Calls f on every cell of the range after checking that the whole range lies in the table.
template <class F> int withRange(int panel, int control, const TableRange& range, F&& f) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        const int rows = static_cast<int>(t.rowCount);
        const int columns = static_cast<int>(t.columns.size());
        // A count of -1 means up to the last row or column; anything below that is refused.
        if (range.row < 1 || range.column < 1 || range.numRows < -1 || range.numColumns < -1)
            return UIE_BAD_INDEX;
        // In a table of 10 rows, row 3 with -1 gives 10 - 3 + 1 = 8 rows. Row 11 gives 0, an empty
        // range that passes, while row 12 gives -1 and is caught by the check below.
        const int numRows = range.numRows == -1 ? rows - range.row + 1 : range.numRows;
        const int numColumns = range.numColumns == -1 ? columns - range.column + 1 : range.numColumns;
        if (numRows < 0 || numColumns < 0 || range.row - 1 + numRows > rows ||
            range.column - 1 + numColumns > columns)
            return UIE_BAD_INDEX;
        // Goes down one column before the next, the order in which the cells are stored.
        for (int col = range.column - 1; col < range.column - 1 + numColumns; ++col)
            for (int r = range.row - 1; r < range.row - 1 + numRows; ++r)
                f(t.cell(static_cast<std::size_t>(r), static_cast<std::size_t>(col)));
        // Sent once after all cells are changed, and also for an empty range.
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- tabs

template <class F> int withPage(int panel, int control, int pageIndex, F&& f) {
    // Checks the kind and then the page, which counts from 0, unlike table rows and columns. f
    // receives the control too, because the active page is kept there and not in the page.
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Tab)
            return UIE_WRONG_KIND;
        if (pageIndex < 0 || pageIndex >= static_cast<int>(c.pages.size()))
            return UIE_BAD_INDEX;
        return f(c, c.pages[static_cast<std::size_t>(pageIndex)]);
    });
}

} // namespace

namespace detail {

// The one place that decides how a value fits each kind of control. It only changes c and returns
// a status: callers send the notification, as they know which handles the control has and whether
// the value really changed.
int assignValue(Control& c, const Value& value) {
    switch (c.kind) {
    case ControlKind::Numeric: {
        if (!isNumber(value))
            return UIE_TYPE_MISMATCH;
        double d = asDouble(value);
        // Limits count only while the minimum is below the maximum, so equal or reversed limits
        // switch clamping off. Not-a-number is kept away from the clamp; a double control stores
        // it, and toInt refuses it for an int control.
        if (c.minValue < c.maxValue && !std::isnan(d))
            d = std::clamp(d, c.minValue, c.maxValue);
        if (c.dataType == DataType::Int) {
            int i = 0;
            if (!toInt(d, i))
                return UIE_BAD_VALUE;
            c.value = i;
        } else {
            c.value = d;
        }
        return UIE_OK;
    }
    case ControlKind::ColorNumeric: {
        int i = 0;
        // Goes through getInt, so a double is rounded here too, but no range is applied.
        const int status = getInt(value, i);
        if (status < 0)
            return status;
        c.value = i;
        return UIE_OK;
    }
    case ControlKind::String:
    case ControlKind::TextBox:
    case ControlKind::TextMessage:
        if (isNumber(value))
            return UIE_TYPE_MISMATCH;
        // A text message ignores the entry limit, which applies to the other two text kinds.
        c.value =
            cut(std::get<std::string>(value), c.kind == ControlKind::TextMessage ? 0 : c.maxEntryLength);
        // A text message shows its value as its label, so the two are kept equal; setCtrlLabel
        // does the same from the other side.
        if (c.kind == ControlKind::TextMessage)
            c.label = std::get<std::string>(c.value);
        return UIE_OK;
    case ControlKind::Ring:
    case ControlKind::ListBox:
        // Assigning to a list selects the item that carries the value, without changing any item.
        // With duplicates the first one wins, and a value that no item has leaves the selection
        // alone.
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (sameValue(c.items[i].value, value)) {
                c.index = static_cast<int>(i);
                return UIE_OK;
            }
        }
        return UIE_BAD_VALUE;
    default:
        if (isOnOff(c.kind)) {
            if (!isNumber(value))
                return UIE_TYPE_MISMATCH;
            // Stored as exactly 1 or 0, so 5 and 0.5 both read back as 1.
            c.value = asDouble(value) != 0.0 ? 1 : 0;
            return UIE_OK;
        }
        return UIE_WRONG_KIND;
    }
}

void fitPlotArea(Control& c) {
    if (c.kind != ControlKind::Graph)
        return;
    // Keeps 10 pixels free to the right of the plot and 30 below it. A graph 300 wide whose plot
    // starts at 50 gets 300 - 50 - 10 = 240. Very small graphs give 1, so the plot never has a
    // zero or negative size.
    c.graph.plotArea.width = std::max(1, c.width - c.graph.plotArea.left - 10);
    c.graph.plotArea.height = std::max(1, c.height - c.graph.plotArea.top - 30);
}

} // namespace detail

// ---------------------------------------------------------------- values

int setCtrlValue(int panel, int control, const Value& value) {
    // Notifies after each successful assignment, even when the value is the same as before. The
    // control's callback is not called from here.
    return withControl(panel, control, [&](Control& c) {
        const int status = detail::assignValue(c, value);
        if (status == UIE_OK)
            notify(Change::ControlValue, panel, control);
        return status;
    });
}

int setCtrlVal(int panel, int control, int value) {
    return setCtrlValue(panel, control, Value(value));
}
int setCtrlVal(int panel, int control, double value) {
    return setCtrlValue(panel, control, Value(value));
}
int setCtrlVal(int panel, int control, std::string_view value) {
    return setCtrlValue(panel, control, Value(std::string(value)));
}
int setCtrlVal(int panel, int control, const char* value) {
    // A null pointer counts as empty text; making a std::string from it would be undefined.
    return setCtrlValue(panel, control, Value(std::string(value ? value : "")));
}

int getCtrlValue(int panel, int control, Value& value) {
    return withControl(panel, control, [&](Control& c) { return readValue(c, value); });
}

int getCtrlVal(int panel, int control, int& value) {
    // Reads into a local Value first, so the caller's variable stays untouched when the control is
    // missing or holds text.
    Value v;
    const int status = getCtrlValue(panel, control, v);
    return status < 0 ? status : getInt(v, value);
}

int getCtrlVal(int panel, int control, double& value) {
    Value v;
    const int status = getCtrlValue(panel, control, v);
    return status < 0 ? status : getDouble(v, value);
}

// For callers that have no use for the status: a missing control, a wrong kind or a text value all
// give 0, which cannot be told from a real 0.
int ctrlInt(int panel, int control) {
    int value = 0;
    getCtrlVal(panel, control, value);
    return value;
}

double ctrlDouble(int panel, int control) {
    double value = 0.0;
    getCtrlVal(panel, control, value);
    return value;
}

int getCtrlVal(int panel, int control, std::string& value) {
    Value v;
    const int status = getCtrlValue(panel, control, v);
    return status < 0 ? status : getString(v, value);
}

int callCtrlCallback(int panel, int control, int event, int eventData1, int eventData2) {
    int status = UIE_OK;
    const Control* c = detail::control(panel, control, &status);
    if (!c)
        return status;
    // The function and its data are copied out before the call and c is not used after it, so a
    // callback that deletes its own control leaves no dangling pointer behind here.
    const CtrlCallbackFn fn = c->callback;
    void* const data = c->callbackData;
    const detail::CommandScope command(panel);
    // A control without a callback gives 0, which looks the same as a callback that returned 0.
    return fn ? fn(panel, control, event, data, eventData1, eventData2) : 0;
}

int installCtrlCallback(int panel, int control, CtrlCallbackFn fn, void* callbackData) {
    return withControl(panel, control, [&](Control& c) {
        c.callback = fn;
        c.callbackData = callbackData;
        // The name belonged to the function that was bound before, so it is cleared and does not
        // go on naming a function that is no longer the one called.
        c.callbackName.clear();
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- attributes

int getCtrlKind(int panel, int control, ControlKind& kind) {
    // The plain attributes from here on are single calls of getAttr and setAttr. Attributes that
    // need a check, or that change something else as well, have their own functions further down.
    return getAttr(panel, control, &Control::kind, kind);
}
int getCtrlDataType(int panel, int control, DataType& type) {
    return getAttr(panel, control, &Control::dataType, type);
}
int getCtrlLabel(int panel, int control, std::string& label) {
    return getAttr(panel, control, &Control::label, label);
}
int getCtrlVisible(int panel, int control, bool& v) {
    return getAttr(panel, control, &Control::visible, v);
}
int setCtrlVisible(int panel, int control, bool v) {
    // Changes only this flag; the value, the callback and the other attributes stay as they are.
    return setAttr(panel, control, &Control::visible, v);
}
int getCtrlDimmed(int panel, int control, bool& v) {
    return getAttr(panel, control, &Control::dimmed, v);
}
int setCtrlDimmed(int panel, int control, bool v) {
    return setAttr(panel, control, &Control::dimmed, v);
}
int getCtrlIndicator(int panel, int control, bool& v) {
    return getAttr(panel, control, &Control::indicator, v);
}
int setCtrlIndicator(int panel, int control, bool v) {
    return setAttr(panel, control, &Control::indicator, v);
}
int getCtrlTop(int panel, int control, int& v) {
    return getAttr(panel, control, &Control::top, v);
}
int setCtrlTop(int panel, int control, int v) {
    // Positions are taken as given, negative ones included, unlike width and height, which are
    // checked.
    return setAttr(panel, control, &Control::top, v);
}
int getCtrlLeft(int panel, int control, int& v) {
    return getAttr(panel, control, &Control::left, v);
}
int setCtrlLeft(int panel, int control, int v) {
    return setAttr(panel, control, &Control::left, v);
}
int getCtrlWidth(int panel, int control, int& v) {
    return getAttr(panel, control, &Control::width, v);
}
int getCtrlHeight(int panel, int control, int& v) {
    return getAttr(panel, control, &Control::height, v);
}
int getCtrlTextColor(int panel, int control, int& v) {
    return getAttr(panel, control, &Control::textColor, v);
}
int setCtrlTextColor(int panel, int control, int v) {
    return setAttr(panel, control, &Control::textColor, v);
}
int getCtrlBackColor(int panel, int control, int& v) {
    return getAttr(panel, control, &Control::backColor, v);
}
int setCtrlBackColor(int panel, int control, int v) {
    return setAttr(panel, control, &Control::backColor, v);
}
int getCtrlCallbackData(int panel, int control, void*& v) {
    return getAttr(panel, control, &Control::callbackData, v);
}
int setCtrlCallbackData(int panel, int control, void* v) {
    return setAttr(panel, control, &Control::callbackData, v);
}

int setCtrlLabel(int panel, int control, std::string_view label) {
    return withControl(panel, control, [&](Control& c) {
        c.label = std::string(label);
        // The label of a text message is also its value, so both are set and both changes are
        // announced. Assigning only the label would leave getCtrlVal returning the old text.
        if (c.kind == ControlKind::TextMessage) {
            c.value = c.label;
            notify(Change::ControlValue, panel, control);
        }
        notify(Change::ControlAttribute, panel, control);
        return UIE_OK;
    });
}

// Negative sizes are refused; a graph's plot area follows its size.
int setCtrlWidth(int panel, int control, int width) {
    return withControl(panel, control, [&](Control& c) {
        if (width < 0)
            return UIE_BAD_VALUE;
        c.width = width;
        // Must follow the new width, because the plot area is computed from it. For kinds other
        // than a graph it does nothing.
        detail::fitPlotArea(c);
        notify(Change::ControlAttribute, panel, control);
        return UIE_OK;
    });
}

int setCtrlHeight(int panel, int control, int height) {
    return withControl(panel, control, [&](Control& c) {
        if (height < 0)
            return UIE_BAD_VALUE;
        c.height = height;
        // Recomputes both sides of the plot area from the control's present size; the width comes
        // out as it was unless the plot area had been set some other way.
        detail::fitPlotArea(c);
        notify(Change::ControlAttribute, panel, control);
        return UIE_OK;
    });
}

int getCtrlPrecision(int panel, int control, int& digits) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Numeric)
            return UIE_WRONG_KIND;
        digits = c.precision;
        return UIE_OK;
    });
}

int setCtrlPrecision(int panel, int control, int digits) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Numeric)
            return UIE_WRONG_KIND;
        // Precision runs from 0 to 15 digits, the same limits as for table cells and columns; 15
        // decimal digits are what a double can carry reliably.
        if (digits < 0 || digits > 15)
            return UIE_BAD_VALUE;
        c.precision = digits;
        notify(Change::ControlAttribute, panel, control);
        return UIE_OK;
    });
}

int getCtrlFormat(int panel, int control, NumericFormat& format) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Numeric)
            return UIE_WRONG_KIND;
        format = c.format;
        return UIE_OK;
    });
}

int setCtrlFormat(int panel, int control, NumericFormat format) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Numeric)
            return UIE_WRONG_KIND;
        c.format = format;
        notify(Change::ControlAttribute, panel, control);
        return UIE_OK;
    });
}

int getCtrlRange(int panel, int control, double& min, double& max) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Numeric)
            return UIE_WRONG_KIND;
        min = c.minValue;
        max = c.maxValue;
        return UIE_OK;
    });
}

int setCtrlRange(int panel, int control, double min, double max) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Numeric)
            return UIE_WRONG_KIND;
        // Not-a-number would make each comparison with the limit false and so quietly switch
        // clamping off. Infinite limits are allowed and leave that side open.
        if (std::isnan(min) || std::isnan(max))
            return UIE_BAD_VALUE;
        c.minValue = min;
        c.maxValue = max;
        notify(Change::ControlAttribute, panel, control);
        // A copy, because assignValue overwrites c.value and the old one is needed for the
        // comparison. With the value 50 and a new range of 0 to 10 the control goes to 10, and the
        // view hears of both the range and the value; a value already inside the range sends only
        // the first.
        const Value old = c.value;
        detail::assignValue(c, old); // brings the value into the new range
        if (!sameValue(old, c.value))
            notify(Change::ControlValue, panel, control);
        return UIE_OK;
    });
}

int getCtrlMaxEntryLength(int panel, int control, int& length) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::String && c.kind != ControlKind::TextBox)
            return UIE_WRONG_KIND;
        length = c.maxEntryLength;
        return UIE_OK;
    });
}

int setCtrlMaxEntryLength(int panel, int control, int length) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::String && c.kind != ControlKind::TextBox)
            return UIE_WRONG_KIND;
        if (length < 0)
            return UIE_BAD_VALUE;
        c.maxEntryLength = length;
        notify(Change::ControlAttribute, panel, control);
        // A shorter limit also cuts the text that is already there, so the stored text never
        // exceeds the limit. A length of 0 lifts the limit and leaves the text alone.
        const std::string shorter = cut(std::get<std::string>(c.value), length);
        if (shorter != std::get<std::string>(c.value)) {
            c.value = shorter;
            notify(Change::ControlValue, panel, control);
        }
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- rings and list boxes

int insertListItem(int panel, int control, int index, std::string_view label, const Value& value) {
    return withList(panel, control, [&](Control& c) {
        const int size = static_cast<int>(c.items.size());
        // -1 appends. Otherwise the index may equal the size, which is also the end of the list.
        if (index == -1)
            index = size;
        if (index < 0 || index > size)
            return UIE_BAD_INDEX;
        // The item is complete, with its value in the list's data type, before the list is
        // touched, so a refused value inserts nothing.
        ListItem item;
        item.label = std::string(label);
        if (!convert(value, c.dataType, item.value))
            return conversionFault(value, c.dataType);
        c.items.insert(c.items.begin() + index, std::move(item));
        // The first item of an empty list becomes the current one. Inserting at or before the
        // current item moves it up: with index 2 current, a new item at 0 makes it 3, while one at
        // 3 leaves it at 2.
        if (c.index < 0)
            c.index = 0;
        else if (index <= c.index)
            ++c.index; // the same item stays current
        notify(Change::ListItems, panel, control);
        return UIE_OK;
    });
}

int replaceListItem(int panel, int control, int index, std::string_view label, const Value& value) {
    return withList(panel, control, [&](Control& c) {
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        // Converted into a local first, so a refused value leaves both the label and the value of
        // the item unchanged. The check mark and the current index are not affected in either
        // case.
        Value v;
        if (!convert(value, c.dataType, v))
            return conversionFault(value, c.dataType);
        auto& item = c.items[static_cast<std::size_t>(index)];
        item.label = std::string(label);
        item.value = std::move(v);
        notify(Change::ListItems, panel, control);
        return UIE_OK;
    });
}

int deleteListItem(int panel, int control, int index, int count) {
    return withList(panel, control, [&](Control& c) {
        const int size = static_cast<int>(c.items.size());
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        if (count < -1)
            return UIE_BAD_VALUE;
        // -1 deletes to the end, and a larger count stops there too: index 4 with count 10 in a
        // list of 6 deletes 2. A count of 0 passes and deletes nothing.
        const int n = count == -1 ? size - index : std::min(count, size - index);
        c.items.erase(c.items.begin() + index, c.items.begin() + index + n);
        const int left = size - n;
        // Keeps the current item where it can. Take 6 items with 2 deleted at index 2: a current
        // index of 5 becomes 3, still the same item; 3 was deleted and becomes 2, the item that
        // moved into the gap; 1 stays. When the deleted items were the last ones, the new last
        // item is taken.
        if (left == 0)
            c.index = -1;
        else if (c.index >= index + n)
            c.index -= n;
        else if (c.index >= index)
            c.index = std::min(index, left - 1);
        notify(Change::ListItems, panel, control);
        return UIE_OK;
    });
}

int clearListCtrl(int panel, int control) {
    return withList(panel, control, [&](Control& c) {
        c.items.clear();
        // -1 stands for no current item, so reading the value fails until an item is inserted
        // again.
        c.index = -1;
        notify(Change::ListItems, panel, control);
        return UIE_OK;
    });
}

int getNumListItems(int panel, int control, int& count) {
    return withList(panel, control, [&](Control& c) {
        count = static_cast<int>(c.items.size());
        return UIE_OK;
    });
}

int getCtrlIndex(int panel, int control, int& index) {
    return withList(panel, control, [&](Control& c) {
        // Gives -1 with UIE_OK for an empty list, so callers must test the index as well as the
        // status before using it.
        index = c.index;
        return UIE_OK;
    });
}

int setCtrlIndex(int panel, int control, int index) {
    return withList(panel, control, [&](Control& c) {
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        c.index = index;
        // Selecting another item changes the list's value, hence ControlValue and not ListItems.
        // An index of -1 is refused, so a list with items cannot be left without a selection from
        // here.
        notify(Change::ControlValue, panel, control);
        return UIE_OK;
    });
}

int getLabelFromIndex(int panel, int control, int index, std::string& label) {
    return withList(panel, control, [&](Control& c) {
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        label = c.items[static_cast<std::size_t>(index)].label;
        return UIE_OK;
    });
}

int getValueFromIndex(int panel, int control, int index, Value& value) {
    return withList(panel, control, [&](Control& c) {
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        value = c.items[static_cast<std::size_t>(index)].value;
        return UIE_OK;
    });
}

int getValueFromIndex(int panel, int control, int index, int& value) {
    // The typed versions fetch the item's Value and convert it with the same rules as getCtrlVal:
    // doubles round to an int, and text and numbers do not mix.
    Value v;
    const int status = getValueFromIndex(panel, control, index, v);
    return status < 0 ? status : getInt(v, value);
}

int getValueFromIndex(int panel, int control, int index, double& value) {
    Value v;
    const int status = getValueFromIndex(panel, control, index, v);
    return status < 0 ? status : getDouble(v, value);
}

int getValueFromIndex(int panel, int control, int index, std::string& value) {
    Value v;
    const int status = getValueFromIndex(panel, control, index, v);
    return status < 0 ? status : getString(v, value);
}

int getIndexFromValue(int panel, int control, int& index, const Value& value) {
    return withList(panel, control, [&](Control& c) {
        // Searches from the top, so the lowest index wins among equal values. An int may find a
        // double item of the same amount. index is left alone when nothing matches.
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (sameValue(c.items[i].value, value)) {
                index = static_cast<int>(i);
                return UIE_OK;
            }
        }
        return UIE_BAD_VALUE;
    });
}

int checkListItem(int panel, int control, int index, bool checked) {
    return withList(panel, control, [&](Control& c) {
        // Check marks exist only in a list with checkMode set; for the others the call is refused
        // even when the index is valid.
        if (!c.checkMode)
            return UIE_WRONG_KIND;
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        c.items[static_cast<std::size_t>(index)].checked = checked;
        notify(Change::ListItems, panel, control);
        return UIE_OK;
    });
}

int isListItemChecked(int panel, int control, int index, bool& checked) {
    return withList(panel, control, [&](Control& c) {
        if (!c.checkMode)
            return UIE_WRONG_KIND;
        if (!validIndex(c, index))
            return UIE_BAD_INDEX;
        checked = c.items[static_cast<std::size_t>(index)].checked;
        return UIE_OK;
    });
}

int getNumCheckedItems(int panel, int control, int& count) {
    return withList(panel, control, [&](Control& c) {
        if (!c.checkMode)
            return UIE_WRONG_KIND;
        count = static_cast<int>(
            std::count_if(c.items.begin(), c.items.end(), [](const ListItem& i) { return i.checked; }));
        return UIE_OK;
    });
}

std::string listColumnCode(int pixel, char align) {
    // Column 120 with the letter 'r' gives ESC "p120r", the form splitListColumns reads back.
    // Neither argument is checked: a negative pixel or an align that is no letter makes a code
    // that is then read as plain text.
    return std::string("\033p") + std::to_string(pixel) + align;
}

std::vector<ListColumn> splitListColumns(std::string_view label) {
    // Text before the first code forms a column with the default position. For example "ab" ESC
    // "p120r42" gives a default column "ab" and a column at 120 with 'r' and the text "42"; a
    // label without codes gives one column.
    std::vector<ListColumn> out;
    std::size_t pos = 0;
    ListColumn current;
    // True once a code has started the current column. It lets a column without text be kept, so
    // two codes in a row still give an empty column between them.
    bool open = false;
    while (pos < label.size()) {
        // A code: ESC 'p' digits letter.
        if (label[pos] == '\033' && pos + 1 < label.size() && label[pos + 1] == 'p') {
            // Scans ahead with p while pos stays on the ESC, so that an incomplete code can still
            // be taken as text.
            std::size_t p = pos + 2;
            int pixel = 0;
            bool digits = false;
            while (p < label.size() && std::isdigit(static_cast<unsigned char>(label[p]))) {
                // The cap keeps a long run of digits from overflowing: the value before the next
                // step is at most 1000000, and ten times that fits easily into an int.
                pixel = std::min(pixel * 10 + (label[p] - '0'), 1000000);
                digits = true;
                ++p;
            }
            // A code counts only with at least one digit and a letter after them.
            if (digits && p < label.size() && std::isalpha(static_cast<unsigned char>(label[p]))) {
                // The column collected so far ends here. It is skipped only when the label begins
                // directly with a code, as no column has been started by then.
                if (open || !current.text.empty())
                    out.push_back(current);
                current = ListColumn{pixel, label[p], {}};
                open = true;
                pos = p + 1;
                continue;
            }
        }
        // Plain text, or the ESC of an incomplete code, goes into the current column one character
        // at a time, so nothing of the label is lost.
        current.text += label[pos];
        ++pos;
    }
    if (open || !current.text.empty())
        out.push_back(current);
    return out;
}

// ---------------------------------------------------------------- text boxes

int insertTextBoxLine(int panel, int control, int line, std::string_view text) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::TextBox)
            return UIE_WRONG_KIND;
        // The box stores one string, so a line is inserted by splitting the text, adding to the
        // list and joining it again. The cost grows with the whole text on each call.
        auto lines = splitLines(std::get<std::string>(c.value));
        const int n = static_cast<int>(lines.size());
        if (line == -1)
            line = n;
        if (line < 0 || line > n)
            return UIE_BAD_INDEX;
        // Inserts before the line now at this index; an index equal to the number of lines
        // appends. Line breaks inside text are kept and count as further lines the next time the
        // text is split.
        lines.insert(lines.begin() + line, std::string(text));
        // The entry limit applies to the joined text, so a long insertion cuts the end of the box,
        // which may be older lines and not the new one.
        c.value = cut(joinLines(lines), c.maxEntryLength);
        notify(Change::ControlValue, panel, control);
        return UIE_OK;
    });
}

int getNumTextBoxLines(int panel, int control, int& count) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::TextBox)
            return UIE_WRONG_KIND;
        // Counted from the text each time: an empty box has 0 lines, and a text ending in a line
        // break counts an empty last line.
        count = static_cast<int>(splitLines(std::get<std::string>(c.value)).size());
        return UIE_OK;
    });
}

int resetTextBox(int panel, int control, std::string_view text) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::TextBox)
            return UIE_WRONG_KIND;
        c.value = cut(text, c.maxEntryLength);
        notify(Change::ControlValue, panel, control);
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- tables

int insertTableRows(int panel, int control, int row, int count) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        const int rows = static_cast<int>(t.rowCount);
        // Here -1 means after the last row. Otherwise the new rows go before the given one: 2 rows
        // at row 3 become rows 3 and 4, and the old row 3 becomes row 5.
        if (row == -1)
            row = rows + 1;
        if (row < 1 || row > rows + 1)
            return UIE_BAD_INDEX;
        if (count < 1)
            return UIE_BAD_VALUE;
        // Each column grows in one piece: one allocation per column, whatever the count.
        for (std::size_t j = 0; j < t.columns.size(); ++j) {
            auto& column = t.cells[j];
            // Room is made before the insert, which then moves the cells within the block and
            // allocates no second one.
            growColumn(column, static_cast<std::size_t>(count));
            column.insert(column.begin() + (row - 1), static_cast<std::size_t>(count), newCell(t.columns[j]));
        }
        // rowCount and the length of each column must change together: withCell checks the row
        // against rowCount and then uses it as an offset into the column.
        t.rowCount += static_cast<std::size_t>(count);
        if (!t.rowHeights.empty()) {
            // The list of heights may be empty or shorter than the table, so it is first filled
            // with zeros up to the old row count; otherwise the insert position could lie past its
            // end. The new rows get 0.
            t.rowHeights.resize(static_cast<std::size_t>(rows));
            t.rowHeights.insert(t.rowHeights.begin() + (row - 1), static_cast<std::size_t>(count), 0);
        }
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int deleteTableRows(int panel, int control, int row, int count) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        const int rows = static_cast<int>(t.rowCount);
        if (row < 1 || row > rows)
            return UIE_BAD_INDEX;
        if (count < -1 || count == 0)
            return UIE_BAD_VALUE;
        // A count past the end is shortened: row 4 with count 10 in a table of 5 rows deletes 5 -
        // 4 + 1 = 2 rows.
        const int n = count == -1 ? rows - row + 1 : std::min(count, rows - row + 1);
        for (auto& column : t.cells)
            column.erase(column.begin() + (row - 1), column.begin() + (row - 1 + n));
        t.rowCount -= static_cast<std::size_t>(n);
        if (!t.rowHeights.empty()) {
            // Uses the old count kept in rows, since t.rowCount is already smaller and the range
            // to erase is measured in old rows.
            t.rowHeights.resize(static_cast<std::size_t>(rows));
            t.rowHeights.erase(t.rowHeights.begin() + (row - 1), t.rowHeights.begin() + (row - 1 + n));
        }
        // The active cell must not point past the last row: active row 9 becomes 4 when 4 rows are
        // left. An emptied table keeps row 1, although there is no such row then.
        t.activeRow = std::clamp(t.activeRow, 1, std::max(1, static_cast<int>(t.rowCount)));
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int insertTableColumns(int panel, int control, int column, int count, CellType type) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        const int columns = static_cast<int>(t.columns.size());
        if (column == -1)
            column = columns + 1;
        if (column < 1 || column > columns + 1)
            return UIE_BAD_INDEX;
        if (count < 1)
            return UIE_BAD_VALUE;
        // Only the type is given here; data type, precision, width and label are the defaults of
        // TableColumn, and newCell makes the cells to match.
        TableColumn col;
        col.type = type;
        t.columns.insert(t.columns.begin() + (column - 1), static_cast<std::size_t>(count), col);
        // t.columns and t.cells run in parallel, one vector of cells for each column description,
        // so both get the same insertion. Each new vector is already rowCount cells long.
        t.cells.insert(t.cells.begin() + (column - 1), static_cast<std::size_t>(count),
                       std::vector<TableCell>(t.rowCount, newCell(col)));
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int deleteTableColumns(int panel, int control, int column, int count) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        const int columns = static_cast<int>(t.columns.size());
        if (column < 1 || column > columns)
            return UIE_BAD_INDEX;
        if (count < -1 || count == 0)
            return UIE_BAD_VALUE;
        const int n = count == -1 ? columns - column + 1 : std::min(count, columns - column + 1);
        // Erased from both parallel vectors at the same place, or the cells would end up under the
        // description of another column.
        t.columns.erase(t.columns.begin() + (column - 1), t.columns.begin() + (column - 1 + n));
        t.cells.erase(t.cells.begin() + (column - 1), t.cells.begin() + (column - 1 + n));
        // Held between 1 and the last column, as deleteTableRows does for the active row.
        t.activeColumn = std::clamp(t.activeColumn, 1, std::max(1, static_cast<int>(t.columns.size())));
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int getNumTableRows(int panel, int control, int& rows) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        rows = static_cast<int>(t.rowCount);
        return UIE_OK;
    });
}

int getNumTableColumns(int panel, int control, int& columns) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        columns = static_cast<int>(t.columns.size());
        return UIE_OK;
    });
}

int setTableCellVal(int panel, int control, int row, int column, int value) {
    // The versions for each type wrap the argument in a Value and share assignCell, so the checks
    // and the notification are the same for all of them.
    return assignCell(panel, control, row, column, Value(value));
}
int setTableCellVal(int panel, int control, int row, int column, double value) {
    return assignCell(panel, control, row, column, Value(value));
}
int setTableCellVal(int panel, int control, int row, int column, std::string_view value) {
    return assignCell(panel, control, row, column, Value(std::string(value)));
}
int setTableCellVal(int panel, int control, int row, int column, const char* value) {
    return assignCell(panel, control, row, column, Value(std::string(value ? value : "")));
}

int getTableCellVal(int panel, int control, int row, int column, int& value) {
    // Numbers and text do not convert into each other: reading a text cell into an int gives
    // UIE_TYPE_MISMATCH, and the caller's variable stays as it was.
    return withCell(panel, control, row, column,
                    [&](Control&, TableCell& cell) { return getInt(cell.value, value); });
}
int getTableCellVal(int panel, int control, int row, int column, double& value) {
    return withCell(panel, control, row, column,
                    [&](Control&, TableCell& cell) { return getDouble(cell.value, value); });
}
int getTableCellVal(int panel, int control, int row, int column, std::string& value) {
    return withCell(panel, control, row, column,
                    [&](Control&, TableCell& cell) { return getString(cell.value, value); });
}

int getTableCellType(int panel, int control, int row, int column, CellType& type) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        type = cell.type;
        return UIE_OK;
    });
}

int setTableCellType(int panel, int control, int row, int column, CellType type) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        // Changing the type throws the old content away, since text and numbers are not converted.
        // Setting the type the cell already has must therefore do nothing, or it would erase the
        // value. A cell that stops being text holds the double 0.0.
        if (cell.type != type) {
            cell.type = type;
            if (type == CellType::String)
                cell.value = std::string();
            else
                cell.value = 0.0;
            notify(Change::TableCells, panel, control);
        }
        return UIE_OK;
    });
}

int getTableCellPrecision(int panel, int control, int row, int column, int& digits) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        digits = cell.precision;
        return UIE_OK;
    });
}

int setTableCellPrecision(int panel, int control, int row, int column, int digits) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        if (digits < 0 || digits > 15)
            return UIE_BAD_VALUE;
        // Affects this one cell; setTableColumnPrecision would later overwrite it.
        cell.precision = digits;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int setTableCellDimmed(int panel, int control, int row, int column, bool dimmed) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        cell.dimmed = dimmed;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int setTableColumnVals(int panel, int control, int row, int column, std::span<const int> values) {
    // Writes downwards from the given row. One call checks the range once and notifies once, where
    // setTableCellVal does both for each cell.
    return assignColumn(panel, control, row, column, values);
}
int setTableColumnVals(int panel, int control, int row, int column, std::span<const double> values) {
    return assignColumn(panel, control, row, column, values);
}
int setTableColumnVals(int panel, int control, int row, int column, std::span<const std::string> values) {
    return assignColumn(panel, control, row, column, values);
}

int getTableRowHeight(int panel, int control, int row, int& height) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        if (row < 1 || static_cast<std::size_t>(row) > t.rowCount)
            return UIE_BAD_INDEX;
        height = t.rowHeight(static_cast<std::size_t>(row - 1));
        return UIE_OK;
    });
}

int setTableRowHeight(int panel, int control, int row, int height) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        if (row < 1 || static_cast<std::size_t>(row) > t.rowCount)
            return UIE_BAD_INDEX;
        if (height < 0)
            return UIE_BAD_VALUE;
        // The heights are made only when one is first set. The list is then filled with zeros to
        // the full row count, so that row - 1 lies inside it.
        if (t.rowHeights.size() < t.rowCount)
            t.rowHeights.resize(t.rowCount, 0);
        t.rowHeights[static_cast<std::size_t>(row - 1)] = height;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

namespace {

template <class T>
int getCellField(int panel, int control, int row, int column, T TableCell::*field, T& out) {
    // The table counterpart of getAttr: the member pointer picks the field, and withCell has
    // checked that the row and the column exist.
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        out = cell.*field;
        return UIE_OK;
    });
}

template <class T>
int setCellField(int panel, int control, int row, int column, T TableCell::*field, T value) {
    return withCell(panel, control, row, column, [&](Control&, TableCell& cell) {
        // Unlike setAttr, this notifies even when the field already has the value. For many cells
        // the range functions below send a single notification.
        cell.*field = value;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

} // namespace

int getTableCellBackColor(int panel, int control, int row, int column, int& color) {
    return getCellField(panel, control, row, column, &TableCell::backColor, color);
}
int setTableCellBackColor(int panel, int control, int row, int column, int color) {
    return setCellField(panel, control, row, column, &TableCell::backColor, color);
}
int getTableCellTextColor(int panel, int control, int row, int column, int& color) {
    return getCellField(panel, control, row, column, &TableCell::textColor, color);
}
int setTableCellTextColor(int panel, int control, int row, int column, int color) {
    return setCellField(panel, control, row, column, &TableCell::textColor, color);
}
int getTableCellBold(int panel, int control, int row, int column, bool& bold) {
    return getCellField(panel, control, row, column, &TableCell::bold, bold);
}
int setTableCellBold(int panel, int control, int row, int column, bool bold) {
    return setCellField(panel, control, row, column, &TableCell::bold, bold);
}

int setTableRangeBackColor(int panel, int control, const TableRange& range, int color) {
    // withRange does the checking and calls the lambda on each cell of the range, so nothing is
    // coloured when a part of the range lies outside the table.
    return withRange(panel, control, range, [&](TableCell& cell) { cell.backColor = color; });
}
int setTableRangeTextColor(int panel, int control, const TableRange& range, int color) {
    return withRange(panel, control, range, [&](TableCell& cell) { cell.textColor = color; });
}
int setTableRangeBold(int panel, int control, const TableRange& range, bool bold) {
    return withRange(panel, control, range, [&](TableCell& cell) { cell.bold = bold; });
}

namespace {

template <class F> int withColumn(int panel, int control, int column, F&& f) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        // Checks only the column, so it also works on a table that has no rows yet. f gets the
        // table as well, for changes that reach the column's cells.
        if (column < 1 || column > static_cast<int>(t.columns.size()))
            return UIE_BAD_INDEX;
        return f(t, t.columns[static_cast<std::size_t>(column - 1)]);
    });
}

} // namespace

int getTableColumnLabel(int panel, int control, int column, std::string& label) {
    return withColumn(panel, control, column, [&](TableData&, TableColumn& col) {
        label = col.label;
        return UIE_OK;
    });
}

int setTableColumnLabel(int panel, int control, int column, std::string_view label) {
    return withColumn(panel, control, column, [&](TableData&, TableColumn& col) {
        col.label = std::string(label);
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int getTableColumnWidth(int panel, int control, int column, int& width) {
    return withColumn(panel, control, column, [&](TableData&, TableColumn& col) {
        width = col.width;
        return UIE_OK;
    });
}

int setTableColumnWidth(int panel, int control, int column, int width) {
    return withColumn(panel, control, column, [&](TableData&, TableColumn& col) {
        if (width < 0)
            return UIE_BAD_VALUE;
        // A width of 0 is accepted; only negative widths are refused.
        col.width = width;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int setTableColumnPrecision(int panel, int control, int column, int digits) {
    return withColumn(panel, control, column, [&](TableData& t, TableColumn& col) {
        if (digits < 0 || digits > 15)
            return UIE_BAD_VALUE;
        // Stored in the column for rows inserted later, which newCell fills from it, and in the
        // existing cells, each of which keeps its own precision. Precisions set for single cells
        // are overwritten.
        col.precision = digits;
        for (auto& cell : t.cells[static_cast<std::size_t>(column - 1)])
            cell.precision = digits;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

int getActiveTableCell(int panel, int control, int& row, int& column) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        // Both count from 1. A table whose rows were all deleted still reports row 1, so the
        // position has to be checked before it is used to read a cell.
        row = t.activeRow;
        column = t.activeColumn;
        return UIE_OK;
    });
}

int setActiveTableCell(int panel, int control, int row, int column) {
    return withTable(panel, control, [&](Control&, TableData& t) {
        // The cell must exist, so on a table without rows or columns this refuses every position.
        if (row < 1 || static_cast<std::size_t>(row) > t.rowCount || column < 1 ||
            column > static_cast<int>(t.columns.size()))
            return UIE_BAD_INDEX;
        t.activeRow = row;
        t.activeColumn = column;
        notify(Change::TableCells, panel, control);
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- tab controls

int getNumTabPages(int panel, int control, int& count) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Tab)
            return UIE_WRONG_KIND;
        count = static_cast<int>(c.pages.size());
        return UIE_OK;
    });
}

int getPanelHandleFromTabPage(int panel, int control, int pageIndex, int& pagePanel) {
    return withPage(panel, control, pageIndex, [&](Control&, TabPage& page) {
        // Gives the handle of the panel that forms the page; the controls on the page are reached
        // through that handle and not through the tab control.
        pagePanel = page.panel;
        return UIE_OK;
    });
}

int getActiveTabPage(int panel, int control, int& pageIndex) {
    return withControl(panel, control, [&](Control& c) {
        if (c.kind != ControlKind::Tab)
            return UIE_WRONG_KIND;
        pageIndex = c.activePage;
        return UIE_OK;
    });
}

int setActiveTabPage(int panel, int control, int pageIndex) {
    return withPage(panel, control, pageIndex, [&](Control& c, TabPage&) {
        // Only the index is stored, and the pages' own fields stay as they are. The notification
        // is sent even if the page was already active.
        c.activePage = pageIndex;
        notify(Change::TabPages, panel, control);
        return UIE_OK;
    });
}

int getTabPageVisible(int panel, int control, int pageIndex, bool& visible) {
    return withPage(panel, control, pageIndex, [&](Control&, TabPage& page) {
        visible = page.visible;
        return UIE_OK;
    });
}

int setTabPageVisible(int panel, int control, int pageIndex, bool visible) {
    return withPage(panel, control, pageIndex, [&](Control& c, TabPage& page) {
        // Set before the search below, so that the page just hidden cannot be chosen again.
        page.visible = visible;
        // A hidden page cannot stay the one shown: the first visible page takes its place.
        if (!visible && c.activePage == pageIndex) {
            // Searches from the first page and not from the neighbours: hiding page 2 of three
            // visible pages makes page 0 the active one. With no visible page left, activePage
            // keeps its value. Showing a page again does not make it active.
            for (std::size_t i = 0; i < c.pages.size(); ++i) {
                if (c.pages[i].visible) {
                    c.activePage = static_cast<int>(i);
                    break;
                }
            }
        }
        notify(Change::TabPages, panel, control);
        return UIE_OK;
    });
}

int getTabPageDimmed(int panel, int control, int pageIndex, bool& dimmed) {
    return withPage(panel, control, pageIndex, [&](Control&, TabPage& page) {
        dimmed = page.dimmed;
        return UIE_OK;
    });
}

int setTabPageDimmed(int panel, int control, int pageIndex, bool dimmed) {
    return withPage(panel, control, pageIndex, [&](Control&, TabPage& page) {
        // Dimming leaves activePage alone, so unlike a hidden page a dimmed one can stay the page
        // shown.
        page.dimmed = dimmed;
        notify(Change::TabPages, panel, control);
        return UIE_OK;
    });
}

int getTabPageTitle(int panel, int control, int pageIndex, std::string& title) {
    return withPage(panel, control, pageIndex, [&](Control&, TabPage& page) {
        title = page.title;
        return UIE_OK;
    });
}

int setTabPageTitle(int panel, int control, int pageIndex, std::string_view title) {
    return withPage(panel, control, pageIndex, [&](Control&, TabPage& page) {
        // The text is copied, so the caller's buffer need not outlive the call.
        page.title = std::string(title);
        notify(Change::TabPages, panel, control);
        return UIE_OK;
    });
}

} // namespace ui
