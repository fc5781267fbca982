/*
 * Reads the JSON text of a user-interface resource into a ResourceDef: panels with controls and
 * tab pages, menu bars with their node trees, callback names and the table of constants with ids.
 * parseResource checks the nesting depth while the text is parsed, then runs a Parser over the
 * tree. The Parser takes its values through a Reader, which checks types and keeps the first
 * fault. Reading goes on after most faults with fallback values, so ids, cross-references and
 * constants are worked out only once the tree has been read without one. On a fault the output is
 * emptied and the error text is set.
 */
#include "platform/ui/resource_def.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace ui {

using nlohmann::json;

namespace {

// Reads the JSON tree, collecting the first fault with its context. No
// exception leaves this file: the checked accessors never throw, and the
// few library calls that might are wrapped in parseResource.
class Reader {
public:
    explicit Reader(std::string name) : resource_(std::move(name)) {}

    // The empty error text is the only sign of success, so a fault must go through fail() to stop
    // the parse.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void fail(const std::string& where, const std::string& what) {
        // Later faults are dropped because they are often only consequences of the first, which
        // names the real cause.
        if (error_.empty())
            error_ = resource_ + ": " + where + ": " + what;
    }

    // A missing key and a null both give the fallback without a fault. A value of the wrong type
    // records a fault and gives the fallback too, so the caller can read on without checking. The
    // other accessors follow the same pattern.
    std::string str(const json& j, const char* key, const std::string& where, std::string fallback = {}) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return fallback;
        if (!it->is_string()) {
            fail(where, std::string("\"") + key + "\" must be a text");
            return fallback;
        }
        return it->get<std::string>();
    }

    int integer(const json& j, const char* key, const std::string& where, int fallback) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return fallback;
        if (!it->is_number_integer()) {
            fail(where, std::string("\"") + key + "\" must be a whole number");
            return fallback;
        }
        const auto v = it->get<long long>();
        // The value is read as long long first so that a number too large for int is reported
        // instead of being cut down.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            fail(where, std::string("\"") + key + "\" is out of range");
            return fallback;
        }
        return static_cast<int>(v);
    }

    double number(const json& j, const char* key, const std::string& where, double fallback) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return fallback;
        if (!it->is_number()) {
            fail(where, std::string("\"") + key + "\" must be a number");
            return fallback;
        }
        return it->get<double>();
    }

    bool boolean(const json& j, const char* key, const std::string& where, bool fallback) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return fallback;
        if (it->is_boolean())
            return it->get<bool>();
        // Whole numbers are accepted as flags: 0 is false, any other is true.
        if (it->is_number_integer())
            return it->get<long long>() != 0;
        fail(where, std::string("\"") + key + "\" must be true or false");
        return fallback;
    }

    // A colour: 0xRRGGBB as a number, "#RRGGBB" or "transparent".
    int color(const json& j, const char* key, const std::string& where, int fallback) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return fallback;
        if (it->is_number_integer()) {
            const auto v = it->get<long long>();
            if (v >= 0 && v <= VAL_TRANSPARENT)
                return static_cast<int>(v);
        } else if (it->is_string()) {
            const std::string s = it->get<std::string>();
            if (s == "transparent")
                return VAL_TRANSPARENT;
            // The digits are checked one by one because std::stol would stop at the first bad
            // character and accept the rest. Six hex digits give at most 16777215, which fits;
            // "#FF8000" becomes 16744448.
            if (s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c));
                }))
                return static_cast<int>(std::stol(s.substr(1), nullptr, 16));
        }
        // Numbers outside the range and malformed texts fall through both branches to this one
        // message.
        fail(where,
             std::string("\"") + key + "\" must be a colour (0xRRGGBB, \"#RRGGBB\" or \"transparent\")");
        return fallback;
    }

    // Returns a pointer into the JSON tree, valid while the tree lives. Both a missing list and a
    // faulty one give nullptr, which callers treat as an empty list; the fault itself is already
    // recorded.
    const json* array(const json& j, const char* key, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return nullptr;
        if (!it->is_array()) {
            fail(where, std::string("\"") + key + "\" must be a list");
            return nullptr;
        }
        return &*it;
    }

    // Catches misspelt keys, which would otherwise be ignored and leave a default in force. A new
    // attribute must be added to the caller's list as well as read. The value must be an object,
    // since key() throws on other JSON types; callers test that first.
    void unknownKeys(const json& j, std::initializer_list<const char*> known, const std::string& where) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
                fail(where, "unknown key \"" + it.key() + "\"");
        }
    }

private:
    std::string resource_;
    std::string error_;
};

// A part of a constant: letters, digits and '_'.
bool validPart(const std::string& s) {
    // The empty test makes s[0] in validConstant valid to read.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// A whole constant (panel, menu bar): a part that does not begin with a digit.
bool validConstant(const std::string& s) {
    return validPart(s) && !std::isdigit(static_cast<unsigned char>(s[0]));
}

// What a kind name in the file stands for, with the data type and size used when the file states
// none.
struct KindInfo {
    const char* name;
    ControlKind kind;
    DataType dataType;
    int width;
    int height;
    bool labelAbove; // a column layout leaves room for the label above the control
};

// Each ControlKind appears once, which layOut relies on when it looks a kind up again. A new
// control kind needs a row here before a resource can name it, and a case in readKindContents if
// it holds contents.
const KindInfo kKinds[] = {
    {"numeric", ControlKind::Numeric, DataType::Double, 120, 20, true},
    {"colorNumeric", ControlKind::ColorNumeric, DataType::Int, 40, 20, true},
    {"string", ControlKind::String, DataType::String, 160, 20, true},
    {"textBox", ControlKind::TextBox, DataType::String, 240, 80, true},
    {"textMessage", ControlKind::TextMessage, DataType::String, 140, 16, false},
    {"command", ControlKind::CommandButton, DataType::Int, 90, 24, false},
    {"pictureButton", ControlKind::PictureButton, DataType::Int, 32, 32, false},
    {"toggle", ControlKind::ToggleButton, DataType::Int, 90, 24, false},
    {"checkBox", ControlKind::CheckBox, DataType::Int, 180, 16, false},
    {"radio", ControlKind::RadioButton, DataType::Int, 180, 16, false},
    {"binarySwitch", ControlKind::BinarySwitch, DataType::Int, 60, 24, true},
    {"led", ControlKind::Led, DataType::Int, 16, 16, false},
    {"ring", ControlKind::Ring, DataType::Int, 140, 20, true},
    {"listBox", ControlKind::ListBox, DataType::Int, 240, 120, true},
    {"table", ControlKind::Table, DataType::Double, 400, 160, true},
    {"tab", ControlKind::Tab, DataType::Int, 480, 320, false},
    {"graph", ControlKind::Graph, DataType::Double, 480, 300, true},
    {"decoration", ControlKind::Decoration, DataType::Int, 200, 100, false},
    {"picture", ControlKind::Picture, DataType::Int, 100, 100, false},
};

const KindInfo* findKind(const std::string& name) {
    for (const auto& k : kKinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

// Writes out only when the name is known, so a caller's default survives a bad name.
bool parseDataType(const std::string& s, DataType& out) {
    if (s == "int")
        out = DataType::Int;
    else if (s == "double")
        out = DataType::Double;
    else if (s == "string")
        out = DataType::String;
    else
        return false;
    return true;
}

// A JSON value as a value of the given type; false when it does not fit.
bool toValue(const json& j, DataType type, Value& out) {
    switch (type) {
    case DataType::Int:
        if (j.is_number_integer()) {
            const auto v = j.get<long long>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return false;
            out = static_cast<int>(v);
            return true;
        }
        if (j.is_number_float()) {
            const double d = j.get<double>();
            // A number written with a fraction part is accepted for an int only when it is whole:
            // 3.0 becomes 3, 2.5 is refused.
            if (d != std::floor(d) || std::fabs(d) > std::numeric_limits<int>::max())
                return false;
            out = static_cast<int>(d);
            return true;
        }
        return false;
    case DataType::Double:
        // Whole numbers are welcome in a double, so 5 is stored as 5.0.
        if (!j.is_number())
            return false;
        out = j.get<double>();
        return true;
    case DataType::String:
        if (!j.is_string())
            return false;
        out = j.get<std::string>();
        return true;
    }
    return false;
}

// The data type that item values ask for when the file names none.
DataType inferItemType(const json* items) {
    if (!items)
        return DataType::Int;
    bool anyFloat = false;
    for (const auto& item : *items) {
        // Skipped without a fault here, since readItems reports items that are not objects.
        if (!item.is_object())
            continue;
        auto v = item.find("value");
        if (v == item.end())
            continue;
        if (v->is_string())
            return DataType::String;
        if (v->is_number_float())
            anyFloat = true;
    }
    return anyFloat ? DataType::Double : DataType::Int;
}

// Fills the ResourceDef it is given, for one text. Methods named read... take one JSON value each
// and write into a definition; those called after them in run() need the whole resource.
class Parser {
public:
    // Only a view of the name is kept in resourceName_, so the caller's name must outlive the
    // parser.
    Parser(std::string_view name, ResourceDef& out) : r_(std::string(name)), out_(out), resourceName_(name) {}

    bool run(const json& root) {
        out_.name = std::string(resourceName_);
        if (!root.is_object()) {
            r_.fail("file", "the resource must be a JSON object");
            return false;
        }
        r_.unknownKeys(root, {"panels", "menuBars", "comment"}, "file");
        if (const json* panels = r_.array(root, "panels", "file")) {
            for (const auto& p : *panels) {
                PanelDef def;
                readPanel(p, def, false);
                // A definition is stored even when reading it failed half-way, because
                // parseResource empties the whole output on a fault.
                out_.panels.push_back(std::move(def));
            }
        }
        if (const json* bars = r_.array(root, "menuBars", "file")) {
            for (const auto& b : *bars) {
                MenuBarDef def;
                readMenuBar(b, def);
                out_.menuBars.push_back(std::move(def));
            }
        }
        // Numbering and cross-checks need valid constants throughout, so they wait until both
        // lists have been read without a fault.
        if (!r_.ok())
            return false;
        numberTopLevel();
        checkMenuBarReferences();
        if (!r_.ok())
            return false;
        // Comes last because the constants table holds the final ids that numberTopLevel has set.
        collectConstants();
        return r_.ok();
    }

    const std::string& error() const { return r_.error(); }

private:
    Reader r_;
    ResourceDef& out_;
    std::string_view resourceName_;

    void addCallback(std::vector<std::string>& list, const std::string& name) {
        // Keeps each name once, in the order of first use. An empty name means that no callback
        // was given.
        if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    }

    // Reads a top-level panel, or with page set a tab page, which shares the format but may not
    // state a callback, menu bar or id. Calls itself through readControl and readKindContents for
    // tab controls, so the JSON depth limit in parseResource also limits this recursion.
    void readPanel(const json& j, PanelDef& def, bool page) {
        if (!j.is_object()) {
            r_.fail("panel", "each panel must be a JSON object");
            return;
        }
        Panel& p = def.proto;
        p.constant = r_.str(j, "constant", "panel");
        const std::string where = (page ? "tab page " : "panel ") + p.constant;
        if (!validConstant(p.constant)) {
            r_.fail(where, "the constant must be an identifier");
            return;
        }
        r_.unknownKeys(j,
                       {"constant", "id", "title", "callback", "menuBar", "top", "left", "width", "height",
                        "backColor", "controls", "comment"},
                       where);
        p.resource = std::string(resourceName_);
        p.title = r_.str(j, "title", where);
        p.callbackName = r_.str(j, "callback", where);
        if (page && !p.callbackName.empty())
            r_.fail(where, "a tab page takes no panel callback");
        addCallback(out_.panelCallbacks, p.callbackName);
        def.menuBar = r_.str(j, "menuBar", where);
        if (page && !def.menuBar.empty())
            r_.fail(where, "a tab page has no menu bar");
        const int stated = r_.integer(j, "id", where, 0);
        if (page && stated != 0)
            r_.fail(where, "a tab page has no panel id");
        // The key is tested as well as the number, since 0 is also what a missing id reads as.
        if (!page && j.contains("id") && stated <= 0)
            r_.fail(where, "a panel id must be positive");
        p.resourceId = stated; // 0: none stated; numberTopLevel sets the final id
        p.backColor = r_.color(j, "backColor", where, VAL_PANEL_GRAY);

        // Control ids follow the order in the file and start at 2 in each panel and each tab page,
        // so the third control listed gets id 4. Inserting or reordering controls therefore
        // changes the ids of those after them.
        int nextId = 2;
        if (const json* controls = r_.array(j, "controls", where)) {
            for (const auto& c : *controls) {
                ControlDef cd;
                readControl(c, cd, p.constant, nextId++);
                def.controls.push_back(std::move(cd));
            }
        }
        // Must follow the controls, whose sizes decide the panel's default size.
        layOut(j, def, where);
    }

    void readControl(const json& j, ControlDef& def, const std::string& panel, int id) {
        if (!j.is_object()) {
            r_.fail("panel " + panel, "each control must be a JSON object");
            return;
        }
        Control& c = def.proto;
        c.id = id;
        c.constant = r_.str(j, "constant", "panel " + panel);
        const std::string where = "control " + panel + "_" + c.constant;
        // A leading digit is allowed here because the constant is only used behind its panel's, as
        // in MAIN_2ND.
        if (!validPart(c.constant)) {
            r_.fail(where, "the constant must hold letters, digits and '_' only");
            return;
        }
        const int stated = r_.integer(j, "id", where, 0);
        // A stated id does not choose the number; it is a check that the control still stands
        // where its users expect it. Stating 3 on the third control is a fault, as its place gives
        // 4.
        if (j.contains("id") && stated != id)
            r_.fail(where, "the numbering gives id " + std::to_string(id) + ", the file states " +
                               std::to_string(stated));
        const std::string kindName = r_.str(j, "kind", where);
        const KindInfo* kind = findKind(kindName);
        if (!kind) {
            r_.fail(where, "unknown kind \"" + kindName + "\"");
            return;
        }
        r_.unknownKeys(j, {"constant",  "id",         "kind",      "label",     "labelLeft", "callback",
                           "top",       "left",       "width",     "height",    "visible",   "dimmed",
                           "indicator", "textColor",  "backColor", "look",      "dataType",  "value",
                           "min",       "max",        "precision", "format",    "maxLength", "onText",
                           "offText",   "items",      "index",     "checkMode", "rows",      "columns",
                           "pages",     "xName",      "yName",     "xMin",      "xMax",      "yMin",
                           "yMax",      "xScaling",   "yScaling",  "xGrid",     "yGrid",     "plotAreaColor",
                           "gridColor", "zoomAndPan", "cursors",   "comment"},
                       where);
        // The kind must be set before readAttributes, whose defaults for indicator and background
        // colour depend on it. The data type in turn must be set before readKindContents converts
        // any value to it.
        c.kind = kind->kind;
        readAttributes(j, c, where);
        readFormat(j, c, where);
        const json* items = r_.array(j, "items", where);
        c.dataType = readDataType(j, c.kind, kind->dataType, items, where);
        readKindContents(j, def, c, items, where);
        readGeometry(j, c, *kind, where);
    }

    // The attributes every control has: label, look, callback, visibility, colours, precision,
    // entry length and the texts of an on/off control.
    void readAttributes(const json& j, Control& c, const std::string& where) {
        c.label = r_.str(j, "label", where);
        c.labelLeft = r_.boolean(j, "labelLeft", where, false);
        c.look = r_.str(j, "look", where);
        c.callbackName = r_.str(j, "callback", where);
        addCallback(out_.controlCallbacks, c.callbackName);
        c.visible = r_.boolean(j, "visible", where, true);
        c.dimmed = r_.boolean(j, "dimmed", where, false);
        c.indicator = r_.boolean(j, "indicator", where,
                                 c.kind == ControlKind::TextMessage || c.kind == ControlKind::Led);
        c.textColor = r_.color(j, "textColor", where, VAL_BLACK);
        c.backColor =
            r_.color(j, "backColor", where, c.kind == ControlKind::Graph ? VAL_PANEL_GRAY : VAL_WHITE);
        // The two-digit default and the limits 0 to 15 apply whatever the kind; readTable reads a
        // precision of its own for each column.
        c.precision = r_.integer(j, "precision", where, 2);
        if (c.precision < 0 || c.precision > 15)
            r_.fail(where, "precision must lie between 0 and 15");
        c.maxEntryLength = r_.integer(j, "maxLength", where, 0);
        if (c.maxEntryLength < 0)
            r_.fail(where, "maxLength must not be negative");
        c.onText = r_.str(j, "onText", where);
        c.offText = r_.str(j, "offText", where);
    }

    void readFormat(const json& j, Control& c, const std::string& where) {
        // Only the four names below are known. An unknown one is a fault and leaves the control's
        // format as it was.
        const std::string format = r_.str(j, "format", where, "decimal");
        if (format == "decimal")
            c.format = NumericFormat::Decimal;
        else if (format == "scientific")
            c.format = NumericFormat::Scientific;
        else if (format == "engineering")
            c.format = NumericFormat::Engineering;
        else if (format == "hex")
            c.format = NumericFormat::Hex;
        else
            r_.fail(where, "unknown format \"" + format + "\"");
    }

    // The data type: the kind's, a ring's or list box's from its items, or the one stated.
    DataType readDataType(const json& j, ControlKind kind, DataType kindType, const json* items,
                          const std::string& where) {
        DataType type = kindType;
        if (kind == ControlKind::Ring || kind == ControlKind::ListBox)
            type = inferItemType(items);
        const std::string typeName = r_.str(j, "dataType", where);
        if (!typeName.empty()) {
            if (!parseDataType(typeName, type))
                r_.fail(where, "unknown dataType \"" + typeName + "\"");
            else if (kind == ControlKind::Numeric && type == DataType::String)
                r_.fail(where, "a numeric control holds an int or a double");
        }
        return type;
    }

    // What the control's kind holds: a number with its range, a text, an on/off value, items,
    // a table, tab pages or a graph.
    void readKindContents(const json& j, ControlDef& def, Control& c, const json* items,
                          const std::string& where) {
        // This is the type from readDataType. The text and on/off cases below replace c.dataType
        // with their own, so a stated dataType has no effect on them.
        const DataType type = c.dataType;
        switch (c.kind) {
        case ControlKind::Numeric:
        case ControlKind::ColorNumeric: {
            // The value gets the alternative that matches the type before readValue runs, because
            // readValue leaves it alone when the file gives none.
            c.value = type == DataType::Int ? Value(0) : Value(0.0);
            c.minValue = r_.number(j, "min", where, 0.0);
            c.maxValue = r_.number(j, "max", where, 0.0);
            // Presence is compared, not the numbers, because a missing limit reads as 0.0 and
            // could not be told from a stated 0.
            if (j.contains("min") != j.contains("max"))
                r_.fail(where, "give both \"min\" and \"max\" or neither");
            else if (j.contains("min") && !(c.minValue < c.maxValue))
                r_.fail(where, "\"min\" must lie below \"max\"");
            readValue(j, c, where);
            break;
        }
        case ControlKind::String:
        case ControlKind::TextBox:
        case ControlKind::TextMessage:
            c.dataType = DataType::String;
            c.value = std::string();
            readValue(j, c, where);
            // A text message shows one text: its value and its label are the same.
            if (c.kind == ControlKind::TextMessage) {
                // A given value replaces the label; without one the label becomes the value.
                // Either way the two texts agree from here on.
                if (j.contains("value"))
                    c.label = std::get<std::string>(c.value);
                else
                    c.value = c.label;
            }
            break;
        case ControlKind::ToggleButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::BinarySwitch:
        case ControlKind::Led:
            c.dataType = DataType::Int;
            c.value = 0;
            readValue(j, c, where);
            // std::get<int> cannot throw here: the value starts as an int, and readValue stores
            // nothing but an int for this data type.
            if (std::get<int>(c.value) != 0 && std::get<int>(c.value) != 1)
                r_.fail(where, "the value of an on/off control is 0 or 1");
            break;
        case ControlKind::Ring:
        case ControlKind::ListBox:
            readItems(items, c, where);
            c.checkMode = r_.boolean(j, "checkMode", where, false);
            if (c.checkMode && c.kind != ControlKind::ListBox)
                r_.fail(where, "only a list box carries check marks");
            // The default choice is the first item, or -1 when there are none. The check below
            // keeps to the same rule, so an empty list accepts only -1 and a list of 3 accepts 0
            // to 2.
            c.index = r_.integer(j, "index", where, c.items.empty() ? -1 : 0);
            if (c.items.empty() ? c.index != -1
                                : (c.index < 0 || c.index >= static_cast<int>(c.items.size())))
                r_.fail(where, "index out of range");
            if (j.contains("value"))
                r_.fail(where, "give a ring's or list box's choice as \"index\"");
            break;
        case ControlKind::Table:
            readTable(j, c, where);
            break;
        case ControlKind::Tab:
            if (const json* pages = r_.array(j, "pages", where)) {
                for (const auto& pj : *pages) {
                    PanelDef page;
                    readPanel(pj, page, true);
                    // The TabPage on the control carries the title for display, while the page's
                    // full definition goes to def.pages. Both lists get one entry per page in the
                    // same order, so an index in one fits the other.
                    c.pages.push_back(TabPage{0, page.proto.title, true, false});
                    def.pages.push_back(std::move(page));
                }
            }
            break;
        case ControlKind::Graph:
            readGraph(j, c, where);
            break;
        default:
            break;
        }
    }

    // The size, and the position when given (-1 marks "not given": layOut places the control).
    void readGeometry(const json& j, Control& c, const KindInfo& kind, const std::string& where) {
        // The kind's table size fills in for a missing one. Zero is allowed for a control, whereas
        // layOut demands more than zero for a panel.
        c.width = r_.integer(j, "width", where, kind.width);
        c.height = r_.integer(j, "height", where, kind.height);
        if (c.width < 0 || c.height < 0)
            r_.fail(where, "width and height must not be negative");
        c.top = r_.integer(j, "top", where, -1);
        c.left = r_.integer(j, "left", where, -1);
        if (j.contains("top") != j.contains("left"))
            r_.fail(where, "give both \"top\" and \"left\" or neither");
        if (c.kind == ControlKind::Graph) {
            // Leaves 60 pixels across and 40 down outside the plot area: a graph of the default
            // 480 by 300 gets 420 by 260. The floor of 1 keeps the area from vanishing in a very
            // small graph.
            c.graph.plotArea.width = std::max(1, c.width - 60);
            c.graph.plotArea.height = std::max(1, c.height - 40);
        }
    }

    void readValue(const json& j, Control& c, const std::string& where) {
        auto it = j.find("value");
        if (it == j.end() || it->is_null())
            return;
        // Converted into a local first, so a value that does not fit leaves the control's default
        // in place.
        Value v;
        if (!toValue(*it, c.dataType, v)) {
            r_.fail(where, "the value does not fit the control's data type");
            return;
        }
        c.value = std::move(v);
        // Limits count only when they span a range. A numeric control without "min" and "max" has
        // 0 and 0 and takes any value. The limits themselves are allowed values.
        if (c.minValue < c.maxValue) {
            const double d =
                std::holds_alternative<int>(c.value) ? std::get<int>(c.value) : std::get<double>(c.value);
            if (d < c.minValue || d > c.maxValue)
                r_.fail(where, "the value lies outside \"min\" .. \"max\"");
        }
        // The length is counted in bytes: with maxLength 5 a text of 5 bytes passes and one of 6
        // is a fault.
        if (c.maxEntryLength > 0 && std::holds_alternative<std::string>(c.value) &&
            static_cast<int>(std::get<std::string>(c.value).size()) > c.maxEntryLength)
            r_.fail(where, "the text is longer than \"maxLength\"");
    }

    void readItems(const json* items, Control& c, const std::string& where) {
        if (!items)
            return;
        int n = 0;
        for (const auto& item : *items) {
            const std::string iw = where + " item " + std::to_string(n);
            if (!item.is_object()) {
                r_.fail(iw, "each item must be a JSON object");
                return;
            }
            r_.unknownKeys(item, {"label", "value", "checked"}, iw);
            ListItem li;
            li.label = r_.str(item, "label", iw);
            li.checked = r_.boolean(item, "checked", iw, false);
            auto v = item.find("value");
            // An item without a value gets its label in a text list and its position otherwise, so
            // three plain items hold 0, 1 and 2. A null value is not taken as missing here and
            // fails as one that does not fit.
            if (v == item.end()) {
                if (c.dataType == DataType::String)
                    li.value = li.label;
                else if (c.dataType == DataType::Int)
                    li.value = n;
                else
                    li.value = static_cast<double>(n);
            } else if (!toValue(*v, c.dataType, li.value)) {
                r_.fail(iw, "the value does not fit the control's data type");
            }
            c.items.push_back(std::move(li));
            ++n;
        }
    }

    void readTable(const json& j, Control& c, const std::string& where) {
        if (const json* cols = r_.array(j, "columns", where)) {
            for (const auto& cj : *cols) {
                // Columns are counted from 1 in messages, unlike items, which count from 0.
                const std::string cw = where + " column " + std::to_string(c.table.columns.size() + 1);
                if (!cj.is_object()) {
                    r_.fail(cw, "each column must be a JSON object");
                    return;
                }
                r_.unknownKeys(cj, {"label", "type", "dataType", "width", "precision"}, cw);
                TableColumn col;
                col.label = r_.str(cj, "label", cw);
                const std::string type = r_.str(cj, "type", cw, "numeric");
                if (type == "numeric")
                    col.type = CellType::Numeric;
                else if (type == "string")
                    col.type = CellType::String;
                else
                    r_.fail(cw, "unknown cell type \"" + type + "\"");
                const std::string dt = r_.str(cj, "dataType", cw, "double");
                // A text column also passes this check: it leaves dataType out and keeps the
                // default double, which emptyCell ignores for texts.
                if (!parseDataType(dt, col.dataType) || col.dataType == DataType::String)
                    r_.fail(cw, "a numeric column holds int or double");
                col.width = r_.integer(cj, "width", cw, 80);
                col.precision = r_.integer(cj, "precision", cw, 2);
                c.table.columns.push_back(std::move(col));
            }
        }
        const int rows = r_.integer(j, "rows", where, 0);
        // Tested before the cast to size_t below, which would turn a negative count into a huge
        // one.
        if (rows < 0) {
            r_.fail(where, "rows must not be negative");
            return;
        }
        // Cells are stored column by column, each column holding rowCount cells, so the columns
        // must be complete before this loop.
        for (const auto& col : c.table.columns)
            c.table.cells.emplace_back(static_cast<std::size_t>(rows), emptyCell(col));
        c.table.rowCount = static_cast<std::size_t>(rows);
    }

    // Gives the cell a value of the alternative its column asks for: an empty text, an int 0 or a
    // double 0.0.
    static TableCell emptyCell(const TableColumn& col) {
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

    // One routine serves both axes; the caller passes the key names, such as "xMin" or "yMin". An
    // axis without stated limits runs from 0 to 10 and scales automatically.
    void readAxis(const json& j, Axis& axis, const char* name, const char* lo, const char* hi,
                  const char* scaling, const char* grid, const std::string& where) {
        axis.name = r_.str(j, name, where);
        axis.min = r_.number(j, lo, where, 0.0);
        axis.max = r_.number(j, hi, where, 10.0);
        const std::string mode = r_.str(j, scaling, where, "auto");
        if (mode == "auto")
            axis.mode = ScaleMode::Auto;
        else if (mode == "manual")
            axis.mode = ScaleMode::Manual;
        else
            r_.fail(where, std::string("unknown \"") + scaling + "\" \"" + mode + "\"");
        axis.grid = r_.boolean(j, grid, where, false);
    }

    void readGraph(const json& j, Control& c, const std::string& where) {
        readAxis(j, c.graph.xAxis, "xName", "xMin", "xMax", "xScaling", "xGrid", where);
        readAxis(j, c.graph.yAxis, "yName", "yMin", "yMax", "yScaling", "yGrid", where);
        c.graph.plotAreaColor = r_.color(j, "plotAreaColor", where, VAL_BLACK);
        c.graph.gridColor = r_.color(j, "gridColor", where, VAL_DK_GRAY);
        c.graph.zoomAndPan = r_.boolean(j, "zoomAndPan", where, false);
        if (const json* cursors = r_.array(j, "cursors", where)) {
            // The surplus cursors are still read, but the recorded fault already rejects the
            // resource.
            if (cursors->size() > 4)
                r_.fail(where, "a graph has at most four cursors");
            for (const auto& cj : *cursors) {
                const std::string cw = where + " cursor " + std::to_string(c.graph.cursors.size() + 1);
                if (!cj.is_object()) {
                    r_.fail(cw, "each cursor must be a JSON object");
                    return;
                }
                r_.unknownKeys(cj, {"color", "mode", "enabled"}, cw);
                GraphCursor cur;
                cur.color = r_.color(cj, "color", cw, VAL_YELLOW);
                cur.enabled = r_.boolean(cj, "enabled", cw, true);
                const std::string mode = r_.str(cj, "mode", cw, "free");
                if (mode == "free")
                    cur.mode = CursorMode::Free;
                else if (mode == "snap")
                    cur.mode = CursorMode::SnapToPoint;
                else
                    r_.fail(cw, "unknown cursor mode \"" + mode + "\"");
                c.graph.cursors.push_back(cur);
            }
        }
    }

    // Places controls without a position in one column and sizes a panel
    // without a size to hold its controls.
    void layOut(const json& j, PanelDef& def, const std::string& where) {
        constexpr int margin = 12;
        constexpr int gap = 8;
        constexpr int labelHeight = 16;
        // y is the top of the next free place in the column; controls with their own position do
        // not move it. For a labelled string control of height 20 at the start, y goes from 12 to
        // 28 for the label, the control stands at 28, and the next place is 28 + 20 + 8 = 56.
        int y = margin;
        int right = 0;
        int bottom = 0;
        for (auto& cd : def.controls) {
            Control& c = cd.proto;
            if (c.top < 0) {
                const KindInfo* kind = nullptr;
                for (const auto& k : kKinds)
                    if (k.kind == c.kind)
                        kind = &k;
                if (kind && kind->labelAbove && !c.label.empty())
                    y += labelHeight;
                c.top = y;
                c.left = margin;
                y = c.top + c.height + gap;
            }
            // Positioned controls count here too, so the default panel size covers both sorts.
            right = std::max(right, c.left + c.width);
            bottom = std::max(bottom, c.top + c.height);
        }
        Panel& p = def.proto;
        p.top = r_.integer(j, "top", where, 60);
        p.left = r_.integer(j, "left", where, 60);
        // A stated size wins over the computed one. A default table, 400 wide at left 12, ends at
        // 412 and gives a panel width of 424; a single small control gives the minimum of 200.
        p.width = r_.integer(j, "width", where, std::max(200, right + margin));
        p.height = r_.integer(j, "height", where, std::max(100, bottom + margin));
        if (p.width <= 0 || p.height <= 0)
            r_.fail(where, "width and height must be positive");
        // Tab pages fill their tab control.
        for (auto& cd : def.controls)
            for (auto& page : cd.pages) {
                // Replaces whatever the page's own layOut call worked out or its file entry
                // stated. This happens when the panel that holds the tab control is laid out, by
                // which time the tab's size is known.
                page.proto.top = 0;
                page.proto.left = 0;
                page.proto.width = cd.proto.width;
                page.proto.height = cd.proto.height;
            }
    }

    void readMenuBar(const json& j, MenuBarDef& def) {
        if (!j.is_object()) {
            r_.fail("menu bar", "each menu bar must be a JSON object");
            return;
        }
        MenuBar& bar = def.proto;
        bar.constant = r_.str(j, "constant", "menu bar");
        const std::string where = "menu bar " + bar.constant;
        if (!validConstant(bar.constant)) {
            r_.fail(where, "the constant must be an identifier");
            return;
        }
        r_.unknownKeys(j, {"constant", "id", "menus", "comment"}, where);
        bar.resource = std::string(resourceName_);
        const int stated = r_.integer(j, "id", where, 0);
        if (j.contains("id") && stated <= 0)
            r_.fail(where, "a menu-bar id must be positive");
        bar.resourceId = stated; // 0: none stated; numberTopLevel sets the final id
        // One counter runs through the whole bar and is passed by reference down the recursion, so
        // node ids are unique within the bar. It starts at 2, as control ids do.
        int next = 2;
        if (const json* menus = r_.array(j, "menus", where)) {
            for (const auto& m : *menus) {
                const int id = readMenuNode(m, bar, bar.constant, 0, true, next);
                // A node that failed returns 0 and is not linked; its fault is already recorded.
                if (id > 0)
                    bar.menus.push_back(id);
            }
        }
        int maxId = 1;
        for (const auto& [id, node] : bar.nodes)
            maxId = std::max(maxId, id);
        // Ids for nodes added later start at 10000, or above the highest id from the file if that
        // is larger, so they cannot meet an id already in the bar.
        bar.nextInsertedId = std::max(10000, maxId + 1);
    }

    // Reads one node (and its subtree) in pre-order; returns its id, 0 on a fault.
    int readMenuNode(const json& j, MenuBar& bar, const std::string& prefix, int parent, bool onBar,
                     int& next) {
        if (!j.is_object()) {
            r_.fail("menu bar " + bar.constant, "each menu node must be a JSON object");
            return 0;
        }
        MenuNode node;
        const std::string name = r_.str(j, "constant", "menu bar " + bar.constant);
        // Constants grow along the path: bar BAR, menu FILE and item OPEN give BAR_FILE_OPEN.
        node.constant = prefix + "_" + name;
        const std::string where = "menu node " + node.constant;
        if (!validPart(name)) {
            r_.fail(where, "the constant must hold letters, digits and '_' only");
            return 0;
        }
        r_.unknownKeys(j,
                       {"constant", "id", "text", "shortcut", "checked", "dimmed", "callback", "separator",
                        "items", "submenu", "comment"},
                       where);
        // The id is taken before any child is read, which makes the order pre-order. Menu FILE is
        // 2, its item OPEN 3, the submenu of OPEN 4, that submenu's first item 5, and the item
        // after OPEN 6.
        node.id = next++;
        const int stated = r_.integer(j, "id", where, 0);
        if (j.contains("id") && stated != node.id)
            r_.fail(where, "the numbering gives id " + std::to_string(node.id) + ", the file states " +
                               std::to_string(stated));
        node.parent = parent;
        node.text = r_.str(j, "text", where);
        node.shortcut = r_.str(j, "shortcut", where);
        node.checked = r_.boolean(j, "checked", where, false);
        node.dimmed = r_.boolean(j, "dimmed", where, false);
        node.callbackName = r_.str(j, "callback", where);
        const bool separator = r_.boolean(j, "separator", where, false);
        // Three shapes are told apart: a menu on the bar carries "items" directly, a separator
        // carries nothing, and an item may carry a "submenu" object that holds the items.
        if (onBar) {
            node.kind = MenuNodeKind::Menu;
            if (separator || j.contains("submenu"))
                r_.fail(where, "a menu on the bar holds items, not a separator or submenu");
        } else if (separator) {
            node.kind = MenuNodeKind::Separator;
            if (!node.callbackName.empty() || !node.text.empty() || j.contains("submenu") ||
                j.contains("items"))
                r_.fail(where, "a separator has no text, callback or submenu");
        } else {
            node.kind = MenuNodeKind::Item;
            if (j.contains("items"))
                r_.fail(where, "an item opens its menu through \"submenu\"");
        }
        addCallback(out_.menuCallbacks, node.callbackName);
        // The id is copied because the node is moved into the map on the next line. From then on
        // the node is reached through bar.nodes[id], which finds the entry just stored.
        const int id = node.id;
        bar.nodes.emplace(id, std::move(node));

        if (onBar) {
            if (const json* items = r_.array(j, "items", where)) {
                for (const auto& item : *items) {
                    const int child = readMenuNode(item, bar, bar.nodes[id].constant, id, false, next);
                    if (child > 0)
                        bar.nodes[id].children.push_back(child);
                }
            }
        } else if (auto sub = j.find("submenu"); sub != j.end() && !sub->is_null()) {
            // The submenu is a node of its own, of kind Menu, between the item and its entries.
            // The item's submenu field points down to it, and its entries name it as their parent.
            const std::string sw = where + "_SUBMENU";
            if (!sub->is_object()) {
                r_.fail(sw, "a submenu must be a JSON object");
                return id;
            }
            r_.unknownKeys(*sub, {"id", "items", "comment"}, sw);
            MenuNode menu;
            menu.kind = MenuNodeKind::Menu;
            menu.id = next++;
            menu.constant = bar.nodes[id].constant + "_SUBMENU";
            menu.parent = id;
            const int subStated = r_.integer(*sub, "id", sw, 0);
            if (sub->contains("id") && subStated != menu.id)
                r_.fail(sw, "the numbering gives id " + std::to_string(menu.id) + ", the file states " +
                                std::to_string(subStated));
            const int menuId = menu.id;
            bar.nodes.emplace(menuId, std::move(menu));
            bar.nodes[id].submenu = menuId;
            if (const json* items = r_.array(*sub, "items", sw)) {
                for (const auto& item : *items) {
                    // The entries take the item's constant as prefix, not the submenu's: entry A
                    // under BAR_FILE_OPEN becomes BAR_FILE_OPEN_A, while the submenu node is
                    // BAR_FILE_OPEN_SUBMENU.
                    const int child = readMenuNode(item, bar, bar.nodes[id].constant, menuId, false, next);
                    if (child > 0)
                        bar.nodes[menuId].children.push_back(child);
                }
            }
        }
        return id;
    }

    // Panel and menu-bar ids: stated ones kept, the others from the
    // alphabetical order; ids unique and rising with that order.
    template <class Def>
    void numberByName(std::vector<Def>& defs, const char* what, auto constantOf, auto idOf) {
        // Pointers are sorted instead of the definitions, so the list itself keeps the order of
        // the file. The list must not grow while they are in use.
        std::vector<Def*> sorted;
        for (auto& d : defs)
            sorted.push_back(&d);
        std::sort(sorted.begin(), sorted.end(),
                  [&](Def* a, Def* b) { return constantOf(*a) < constantOf(*b); });
        // After sorting, equal constants stand side by side, so comparing neighbours finds any
        // duplicate.
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
            if (constantOf(*sorted[i]) == constantOf(*sorted[i + 1]))
                r_.fail(std::string(what) + " " + constantOf(*sorted[i]), "defined twice");
        int previous = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const int stated = idOf(*sorted[i]);
            // An unstated id is the place in the alphabet, counted from 1, whatever was stated
            // before it. With A, B stated as 5, and C, the ids are 1, 5 and 3; C then fails
            // because 3 does not follow 5, and must state an id above 5.
            const int id = stated > 0 ? stated : static_cast<int>(i) + 1;
            if (id <= previous)
                r_.fail(std::string(what) + " " + constantOf(*sorted[i]),
                        "id " + std::to_string(id) +
                            " does not follow the alphabetical order of the constants");
            // idOf returns a reference, so this writes the final id into the definition itself.
            idOf(*sorted[i]) = id;
            previous = id;
        }
    }

    // Panels and menu bars are numbered separately, so a panel and a menu bar may share an id.
    void numberTopLevel() {
        numberByName(
            out_.panels, "panel", [](const PanelDef& d) { return d.proto.constant; },
            [](PanelDef& d) -> int& { return d.proto.resourceId; });
        numberByName(
            out_.menuBars, "menu bar", [](const MenuBarDef& d) { return d.proto.constant; },
            [](MenuBarDef& d) -> int& { return d.proto.resourceId; });
    }

    void checkMenuBarReferences() {
        for (const auto& p : out_.panels)
            if (!p.menuBar.empty() && !out_.menuBar(p.menuBar))
                r_.fail("panel " + p.proto.constant, "no menu bar \"" + p.menuBar + "\" in the resource");
    }

    void addConstant(const std::string& name, int value, std::set<std::string>& seen) {
        // The set spans panels, controls and menus together, as the joined names can meet: control
        // C of panel A_B and control B_C of panel A both give A_B_C, which is a fault.
        if (!seen.insert(name).second)
            r_.fail("constant " + name, "defined twice");
        out_.constants.emplace_back(name, value);
    }

    void addControls(const std::string& prefix, const std::vector<ControlDef>& controls,
                     std::set<std::string>& seen) {
        // The controls of one level come first, then those on its tab pages. Page controls take
        // the page's constant as prefix, not the panel's: control OK on page PAGE1 is PAGE1_OK.
        // The page's own constant is not entered, as a page has no id.
        for (const auto& cd : controls)
            addConstant(prefix + "_" + cd.proto.constant, cd.proto.id, seen);
        for (const auto& cd : controls)
            for (const auto& page : cd.pages)
                addControls(page.proto.constant, page.controls, seen);
    }

    void collectConstants() {
        std::set<std::string> seen;
        std::vector<const PanelDef*> panels;
        for (const auto& p : out_.panels)
            panels.push_back(&p);
        // Sorting by id puts the constants in numbering order, independent of the order in the
        // file.
        std::sort(panels.begin(), panels.end(), [](const PanelDef* a, const PanelDef* b) {
            return a->proto.resourceId < b->proto.resourceId;
        });
        for (const PanelDef* p : panels) {
            addConstant(p->proto.constant, p->proto.resourceId, seen);
            addControls(p->proto.constant, p->controls, seen);
        }
        std::vector<const MenuBarDef*> bars;
        for (const auto& b : out_.menuBars)
            bars.push_back(&b);
        std::sort(bars.begin(), bars.end(), [](const MenuBarDef* a, const MenuBarDef* b) {
            return a->proto.resourceId < b->proto.resourceId;
        });
        for (const MenuBarDef* b : bars) {
            addConstant(b->proto.constant, b->proto.resourceId, seen);
            for (const auto& [id, node] : b->proto.nodes)
                addConstant(node.constant, id, seen);
        }
    }
};

} // namespace

// Finds a panel by its resource id, or gives nullptr. The pointer leads into the panels vector and
// is lost when that vector changes. Tab pages are not searched.
const PanelDef* ResourceDef::panel(int id) const {
    for (const auto& p : panels)
        if (p.proto.resourceId == id)
            return &p;
    return nullptr;
}

const MenuBarDef* ResourceDef::menuBar(int id) const {
    for (const auto& b : menuBars)
        if (b.proto.resourceId == id)
            return &b;
    return nullptr;
}

// The search by constant is what the check of panels' menu bar names uses; the comparison is
// exact, including case.
const MenuBarDef* ResourceDef::menuBar(std::string_view constant) const {
    for (const auto& b : menuBars)
        if (b.proto.constant == constant)
            return &b;
    return nullptr;
}

bool parseResource(std::string_view name, std::string_view json, ResourceDef& out, std::string& error) {
    // Old contents go first, so the early returns below also leave an empty result. The error text
    // is written only on failure.
    out = ResourceDef();
    try {
        // Panels, tab pages and menus nest a few levels; the readers above recurse once per
        // level, so a deeper text is refused before any of them runs.
        bool tooDeep = false;
        const auto depthCheck = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kMaxResourceNesting)
                tooDeep = true;
            // Once the limit is passed, each further callback returns false too, so the parser
            // drops what it has instead of building the deep tree.
            return !tooDeep;
        };
        // The type is spelled out because the parameter named json hides the alias. The last
        // argument turns parse exceptions off, so bad syntax comes back as a discarded value.
        const nlohmann::json root = nlohmann::json::parse(json.begin(), json.end(), depthCheck, false);
        // Must be tested before is_discarded: refusing values in the callback can leave the root
        // discarded as well, and the message would then blame the syntax.
        if (tooDeep) {
            error = std::string(name) + ": nested more than " + std::to_string(kMaxResourceNesting) +
                    " levels deep";
            return false;
        }
        if (root.is_discarded()) {
            error = std::string(name) + ": not valid JSON";
            return false;
        }
        Parser parser(name, out);
        if (!parser.run(root)) {
            error = parser.error();
            // The parser writes straight into out, so a failed run leaves parts behind that must
            // be removed.
            out = ResourceDef();
            return false;
        }
    } catch (const std::exception& e) {
        error = std::string(name) + ": " + e.what();
        out = ResourceDef();
        return false;
    }
    return true;
}

} // namespace ui
