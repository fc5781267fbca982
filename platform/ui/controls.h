// Controls: values, attributes, ring and list items, tables, tab pages, text boxes.
//
// Setting a value or an attribute from code never raises an event; the
// callback runs only when the user acts (user_input.h) or when code calls it
// (callCtrlCallback, or the function directly).
//
// Values: numeric controls hold an int or a double (their data type), colour
// numerics an int (0xRRGGBB), on/off controls the int 0 or 1, text controls a
// string. Ints and doubles convert into each other (to the nearest int);
// text and numbers do not (UIE_TYPE_MISMATCH). A numeric value outside the
// control's range is brought to the nearest end of the range; a text longer
// than the maximum entry length is cut. Rings and list boxes take and give the
// value of their current item: setting a value selects the first item with
// that value (UIE_BAD_VALUE when there is none). A text message's value is
// its text (and its label).
//
// All calls: user-interface thread only (model.h).
#pragma once

#include "platform/ui/model.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// ---------------------------------------------------------------- values

int setCtrlVal(int panel, int control, int value);
int setCtrlVal(int panel, int control, double value);
int setCtrlVal(int panel, int control, std::string_view value);
int setCtrlVal(int panel, int control, const char* value);
int setCtrlValue(int panel, int control, const Value& value);

int getCtrlVal(int panel, int control, int& value);
int getCtrlVal(int panel, int control, double& value);
int getCtrlVal(int panel, int control, std::string& value);
int getCtrlValue(int panel, int control, Value& value);
// The value of a numeric control, 0 when it cannot be read (no such panel or control).
int ctrlInt(int panel, int control);
double ctrlDouble(int panel, int control);

// Calls the control's callback with event and its callback data; returns the
// callback's result, 0 when the control has no callback.
int callCtrlCallback(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);

// Binds a callback by address, replacing the resource's (nullptr removes it).
int installCtrlCallback(int panel, int control, CtrlCallbackFn fn, void* callbackData);

// ---------------------------------------------------------------- attributes

int getCtrlKind(int panel, int control, ControlKind& kind);
int getCtrlDataType(int panel, int control, DataType& type);
int getCtrlLabel(int panel, int control, std::string& label);
int setCtrlLabel(int panel, int control, std::string_view label);
int getCtrlVisible(int panel, int control, bool& visible);
int setCtrlVisible(int panel, int control, bool visible);
int getCtrlDimmed(int panel, int control, bool& dimmed);
int setCtrlDimmed(int panel, int control, bool dimmed);
int getCtrlIndicator(int panel, int control, bool& indicator);
int setCtrlIndicator(int panel, int control, bool indicator);
int getCtrlTop(int panel, int control, int& top);
int setCtrlTop(int panel, int control, int top);
int getCtrlLeft(int panel, int control, int& left);
int setCtrlLeft(int panel, int control, int left);
int getCtrlWidth(int panel, int control, int& width);
int setCtrlWidth(int panel, int control, int width);
int getCtrlHeight(int panel, int control, int& height);
int setCtrlHeight(int panel, int control, int height);
int getCtrlTextColor(int panel, int control, int& color);
int setCtrlTextColor(int panel, int control, int color);
int getCtrlBackColor(int panel, int control, int& color);
int setCtrlBackColor(int panel, int control, int color);
int getCtrlCallbackData(int panel, int control, void*& callbackData);
int setCtrlCallbackData(int panel, int control, void* callbackData);
// Numeric controls.
int getCtrlPrecision(int panel, int control, int& digits);
int setCtrlPrecision(int panel, int control, int digits); // 0 .. 15
int getCtrlFormat(int panel, int control, NumericFormat& format);
int setCtrlFormat(int panel, int control, NumericFormat format);
int getCtrlRange(int panel, int control, double& min, double& max); // min >= max: no range
int setCtrlRange(int panel, int control, double min, double max);
// String and text-box controls; 0 means no limit.
int getCtrlMaxEntryLength(int panel, int control, int& length);
int setCtrlMaxEntryLength(int panel, int control, int length);

// ---------------------------------------------------------------- rings and list boxes

// index -1 inserts at the end. The value's type must fit the control's data type.
int insertListItem(int panel, int control, int index, std::string_view label, const Value& value);
int replaceListItem(int panel, int control, int index, std::string_view label, const Value& value);
// Deletes count items from index; count -1 deletes to the end.
int deleteListItem(int panel, int control, int index, int count);
int clearListCtrl(int panel, int control);
int getNumListItems(int panel, int control, int& count);
// The current item (-1 when the control has no items).
int getCtrlIndex(int panel, int control, int& index);
int setCtrlIndex(int panel, int control, int index);
int getLabelFromIndex(int panel, int control, int index, std::string& label);
int getValueFromIndex(int panel, int control, int index, Value& value);
int getValueFromIndex(int panel, int control, int index, int& value);
int getValueFromIndex(int panel, int control, int index, double& value);
int getValueFromIndex(int panel, int control, int index, std::string& value);
// The index of the first item with value, UIE_BAD_VALUE when none has it.
int getIndexFromValue(int panel, int control, int& index, const Value& value);
// Check marks of list boxes whose rows carry them.
int checkListItem(int panel, int control, int index, bool checked);
int isListItemChecked(int panel, int control, int index, bool& checked);
int getNumCheckedItems(int panel, int control, int& count);

// Column codes: a list item's label shows several columns when each field is
// preceded by ESC, 'p', a pixel position and an alignment letter ('l' left,
// 'c' centred, 'r' right).
std::string listColumnCode(int pixel, char align);
struct ListColumn {
    int pixel = 0;
    char align = 'l';
    std::string text;
};
// The fields of a label; text in front of the first code becomes a field at pixel 0.
std::vector<ListColumn> splitListColumns(std::string_view label);

// ---------------------------------------------------------------- text boxes

// line -1 appends. Lines are separated by '\n' in the value.
int insertTextBoxLine(int panel, int control, int line, std::string_view text);
int getNumTextBoxLines(int panel, int control, int& count);
int resetTextBox(int panel, int control, std::string_view text);

// ---------------------------------------------------------------- tables
// Rows and columns count from 1. Arguments name the row first, then the column.

// Inserts count rows before row (-1: at the end), cells as their columns say.
int insertTableRows(int panel, int control, int row, int count);
// Deletes count rows from row; count -1 deletes to the end.
int deleteTableRows(int panel, int control, int row, int count);
int insertTableColumns(int panel, int control, int column, int count, CellType type);
int deleteTableColumns(int panel, int control, int column, int count);
int getNumTableRows(int panel, int control, int& rows);
int getNumTableColumns(int panel, int control, int& columns);

int setTableCellVal(int panel, int control, int row, int column, int value);
int setTableCellVal(int panel, int control, int row, int column, double value);
int setTableCellVal(int panel, int control, int row, int column, std::string_view value);
int setTableCellVal(int panel, int control, int row, int column, const char* value);
int getTableCellVal(int panel, int control, int row, int column, int& value);
int getTableCellVal(int panel, int control, int row, int column, double& value);
int getTableCellVal(int panel, int control, int row, int column, std::string& value);
// A cell whose type changes takes the empty value of its new type ("" or 0.0).
int getTableCellType(int panel, int control, int row, int column, CellType& type);
int setTableCellType(int panel, int control, int row, int column, CellType type);
int getTableCellPrecision(int panel, int control, int row, int column, int& digits);
int setTableCellPrecision(int panel, int control, int row, int column, int digits);
int setTableCellDimmed(int panel, int control, int row, int column, bool dimmed);
int getTableColumnLabel(int panel, int control, int column, std::string& label);
int setTableColumnLabel(int panel, int control, int column, std::string_view label);
int getTableColumnWidth(int panel, int control, int column, int& width);
int setTableColumnWidth(int panel, int control, int column, int width);
// The column's precision for new cells, applied to its cells now.
int setTableColumnPrecision(int panel, int control, int column, int digits);
int getActiveTableCell(int panel, int control, int& row, int& column);
int setActiveTableCell(int panel, int control, int row, int column);

// Writes values down one column: values[i] into row + i. The rows must exist
// (UIE_BAD_INDEX, nothing written). Each cell takes its value as
// setTableCellVal would; a type mismatch stops at that cell with
// UIE_TYPE_MISMATCH, the cells above it written. One change notice for all.
int setTableColumnVals(int panel, int control, int row, int column, std::span<const int> values);
int setTableColumnVals(int panel, int control, int row, int column, std::span<const double> values);
int setTableColumnVals(int panel, int control, int row, int column, std::span<const std::string> values);

// Row heights in pixels. 0 gives the row the view's default height (the
// state of every new row); a get reports 0 for such a row. Negative: UIE_BAD_VALUE.
int getTableRowHeight(int panel, int control, int row, int& height);
int setTableRowHeight(int panel, int control, int row, int height);

// Cell decoration: background and text colours (0xRRGGBB; a new cell has
// VAL_BLACK text on a VAL_WHITE background) and bold text. A cell keeps its decoration when its value or
// type changes; inserted rows and columns start undecorated.
int getTableCellBackColor(int panel, int control, int row, int column, int& color);
int setTableCellBackColor(int panel, int control, int row, int column, int color);
int getTableCellTextColor(int panel, int control, int row, int column, int& color);
int setTableCellTextColor(int panel, int control, int row, int column, int color);
int getTableCellBold(int panel, int control, int row, int column, bool& bold);
int setTableCellBold(int panel, int control, int row, int column, bool bold);

// A rectangle of cells: numRows rows from row and numColumns columns from
// column, each count -1 reaching the last row or column. Any cell outside the
// table: UIE_BAD_INDEX, nothing changed.
struct TableRange {
    int row = 1;
    int column = 1;
    int numRows = 1;
    int numColumns = 1;
};
// Every cell of the table.
inline constexpr TableRange kWholeTable{1, 1, -1, -1};
// The decoration of every cell of the range at once, with one change notice.
int setTableRangeBackColor(int panel, int control, const TableRange& range, int color);
int setTableRangeTextColor(int panel, int control, const TableRange& range, int color);
int setTableRangeBold(int panel, int control, const TableRange& range, bool bold);

// ---------------------------------------------------------------- tab controls
// Pages count from 0; each page is a panel whose handle the tab control gives.

int getNumTabPages(int panel, int control, int& count);
int getPanelHandleFromTabPage(int panel, int control, int pageIndex, int& pagePanel);
int getActiveTabPage(int panel, int control, int& pageIndex);
int setActiveTabPage(int panel, int control, int pageIndex);
int getTabPageVisible(int panel, int control, int pageIndex, bool& visible);
// Hiding the active page makes the first visible page the active one.
int setTabPageVisible(int panel, int control, int pageIndex, bool visible);
int getTabPageDimmed(int panel, int control, int pageIndex, bool& dimmed);
int setTabPageDimmed(int panel, int control, int pageIndex, bool dimmed);
int getTabPageTitle(int panel, int control, int pageIndex, std::string& title);
int setTabPageTitle(int panel, int control, int pageIndex, std::string_view title);

} // namespace ui
