/*
 * Builds the Qt widget for each control of a panel and keeps widget and model in step.
 * ControlView::create picks a view class by the control's kind, adds click forwarding and runs a
 * first full sync; later calls of sync() copy the model into the widget. The other way round, a
 * widget's signal checks that the panel takes input, looks the control up by panel and id, and
 * reports the user's action through a ui::user call. List boxes and tables read their rows on
 * demand and gather bursts of changes into one queued rebuild.
 */
#include "platform/qtui/control_views.h"

#include "platform/qtui/graph_painter.h"
#include "platform/qtui/graph_widget.h"
#include "platform/qtui/panel_window.h"
#include "platform/qtui/qt_conversions.h"
#include "platform/qtui/view.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/user_input.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace qtui {

namespace {

// ---------------------------------------------------------------- helpers

double numberOf(const ui::Value& v) {
    if (std::holds_alternative<int>(v))
        return std::get<int>(v);
    if (std::holds_alternative<double>(v))
        return std::get<double>(v);
    // A value that is neither int nor double, such as a text, counts as 0, so callers need not
    // test the type first.
    return 0.0;
}

// A number is not converted: an int or double value gives an empty text.
QString textOf(const ui::Value& v) {
    return std::holds_alternative<std::string>(v) ? toQString(std::get<std::string>(v)) : QString();
}

// Only an int value can be on. A double or a text counts as off.
int onOffOf(const ui::Control& c) {
    return std::holds_alternative<int>(c.value) ? std::get<int>(c.value) : 0;
}

// Equal or reversed limits mean that the control has no range: stepping is then not clamped, and a
// slide is shown as a plain numeric field.
bool hasRange(const ui::Control& c) {
    return c.minValue < c.maxValue;
}

QString formatNumber(double v, const ui::Control& c) {
    // Infinite values and NaN bypass the formats, because llround has no defined result for them.
    if (!std::isfinite(v))
        return QString::number(v);
    if (c.dataType == ui::DataType::Int) {
        // A long long ends near 9.22e18, so the clamp keeps llround within its range. In a hex
        // field 254.6 is rounded to 255 and shown as FF.
        const long long i = std::llround(std::clamp(v, -9.0e18, 9.0e18));
        if (c.format == ui::NumericFormat::Hex)
            return QString::number(i, 16).toUpper();
        if (c.format == ui::NumericFormat::Scientific)
            return QString::number(static_cast<double>(i), 'e', c.precision);
        // Decimal and engineering int fields both end here and show plain digits, whatever their
        // precision.
        return QString::number(i);
    }
    switch (c.format) {
    case ui::NumericFormat::Scientific:
        return QString::number(v, 'e', c.precision);
    case ui::NumericFormat::Engineering:
        return formatAxisValue(v, ui::AxisFormat::Engineering, c.precision, 1.0);
    case ui::NumericFormat::Hex:
        return QString::number(std::llround(std::clamp(v, -9.0e18, 9.0e18)), 16).toUpper();
    case ui::NumericFormat::Decimal:
        // Leaves the switch for the fixed-point text below: 2.5 with precision 3 becomes 2.500.
        break;
    }
    return QString::number(v, 'f', c.precision);
}

// A text typed into a numeric field, read in the "C" locale (hex fields in base 16).
bool parseNumber(const QString& text, bool hex, double& out) {
    const QString t = text.trimmed();
    // A blank field is no number. It is refused rather than read as 0, so that clearing a field
    // does not commit a zero.
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (hex) {
        // The result is written even when the text does not parse, so callers may use it only
        // after a return of true. The text 1F gives 31.
        const qlonglong i = t.toLongLong(&ok, 16);
        out = static_cast<double>(i);
        return ok;
    }
    out = QLocale::c().toDouble(t, &ok);
    // A text that parses to an infinite value or NaN is turned away as well.
    return ok && std::isfinite(out);
}

// Text of a list label: its column fields joined (the delegate draws them in columns).
QString plainListLabel(const std::string& label) {
    QString out;
    for (const auto& col : ui::splitListColumns(label)) {
        // A space goes in only once there is text before it: the columns C12 and H22 give "C12
        // H22", and an empty first column leaves no leading blank.
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += toQString(col.text);
    }
    return out;
}

// Runs sync on the control's view when the event loop next runs, so that a
// control filled item by item is rebuilt once. The view is looked up again
// then: the panel may have been discarded meanwhile.
template <class ControlViewT>
void postResync(View& view, QWidget* widget, int panel, int id,
                void (ControlViewT::*sync)(const ui::Control&)) {
    View* v = &view;
    // The widget is the context object of the queued call, so Qt drops the call if the widget is
    // destroyed first. The lambda holds panel and id rather than the view object, which may be
    // gone by then.
    QMetaObject::invokeMethod(
        widget,
        [v, panel, id, sync] {
            PanelWindow* w = v->panelWindow(panel);
            // The cast also gives null when the id now belongs to a view of another class, so sync
            // is never called on the wrong type.
            auto* target = w ? dynamic_cast<ControlViewT*>(w->controlView(id)) : nullptr;
            const ui::Control* c = ui::findControl(panel, id);
            if (target && c) {
                // This runs from the event loop, so it raises the guard itself before it changes
                // the widget.
                View::Syncing guard(*v);
                (target->*sync)(*c);
            }
        },
        Qt::QueuedConnection);
}

// A control's own text colour applies while it takes input; dimmed, it keeps the
// style's greyed text so that the user sees it cannot be used.
void setTextColor(QPalette& pal, QPalette::ColorRole role, const QColor& colour) {
    pal.setColor(QPalette::Active, role, colour);
    pal.setColor(QPalette::Inactive, role, colour);
}

// The escape character introduces a column code. A label without one is drawn as ordinary text.
bool hasColumnCodes(const std::string& label) {
    return label.find('\x1b') != std::string::npos;
}

// Text the user has finished typing into a string or text box goes to the model,
// unless the panel takes no input now, the control is an indicator, or the text
// is the value the control already holds.
void commitText(View& view, int panel, int id, const QString& typed) {
    if (!view.acceptsInput(panel))
        return;
    const ui::Control* model = ui::findControl(panel, id);
    if (!model || model->indicator)
        return;
    const std::string text = toStdString(typed);
    // An edit also ends when the user just leaves the field. Without this test each such visit
    // would be reported as a new entry.
    if (std::holds_alternative<std::string>(model->value) && std::get<std::string>(model->value) == text)
        return;
    ui::userSetCtrlVal(panel, id, ui::Value(text));
    // Shows what the model holds after the call, which need not be what was typed.
    view.resyncControl(panel, id);
}

// ---------------------------------------------------------------- mouse clicks

// Turns mouse presses and double clicks on a control into the control's click
// events, and while the program is busy keeps the input of a blocked panel
// away from its widgets.
class ClickForwarder : public QObject {
public:
    ClickForwarder(View& view, int panel, int control, QObject* parent)
        : QObject(parent), view_(view), panel_(panel), control_(control) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true stops the event before the widget sees it. Releases, keys and wheel turns
        // are stopped only while the panel is blocked; presses and double clicks go on to be
        // reported, and other kinds of event pass.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return view_.blocked(panel_);
        default:
            return false;
        }
        if (view_.blocked(panel_))
            return true;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        PanelWindow* window = view_.panelWindow(panel_);
        // During a sync the widget may still handle the press, but no click event is raised for
        // the control.
        if (!widget || !window || view_.syncing())
            return false;
        QPoint p = mouse->position().toPoint();
        // Positions are reported in the panel window's coordinates: a press at (3, 4) in a control
        // placed at (100, 50) becomes (103, 54). mapTo needs an ancestor, hence the test.
        if (window->isAncestorOf(widget))
            p = widget->mapTo(window, p);
        ui::MouseState m;
        m.panel = panel_;
        m.x = p.x();
        m.y = p.y();
        m.leftButton = mouse->buttons().testFlag(Qt::LeftButton);
        m.rightButton = mouse->buttons().testFlag(Qt::RightButton);
        m.ctrlKey = mouse->modifiers().testFlag(Qt::ControlModifier);
        m.shiftKey = mouse->modifiers().testFlag(Qt::ShiftModifier);
        // Set before the event is raised, so that a callback asking for the mouse state finds this
        // press.
        ui::setGlobalMouseState(m);
        const bool dbl = event->type() == QEvent::MouseButtonDblClick;
        int ev = 0;
        if (mouse->button() == Qt::LeftButton)
            ev = dbl ? ui::EVENT_LEFT_DOUBLE_CLICK : ui::EVENT_LEFT_CLICK;
        else if (mouse->button() == Qt::RightButton)
            ev = dbl ? ui::EVENT_RIGHT_DOUBLE_CLICK : ui::EVENT_RIGHT_CLICK;
        // Buttons other than left and right leave ev at 0 and raise nothing. The event data is y
        // first, then x.
        if (ev != 0)
            ui::userControlEvent(panel_, control_, ev, p.y(), p.x());
        // The press is reported but not consumed: the widget still needs it to take the focus,
        // move the cursor or go down.
        return false;
    }

private:
    View& view_;
    int panel_;
    int control_;
};

// ---------------------------------------------------------------- numeric field

// A numeric field: the value as the control's format shows it, arrows that
// step by one, and a commit when the user ends an edit with a new value.
class NumericBox : public QAbstractSpinBox {
public:
    explicit NumericBox(QWidget* parent) : QAbstractSpinBox(parent) {
        setKeyboardTracking(false);
        setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        // editingFinished comes on Return and on loss of focus, and it is the only signal through
        // which typed text is committed. The arrows go through stepBy.
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { commitText(); });
    }

    // Called by commit() only for a value that differs from the last one, after it has been stored
    // and shown.
    std::function<void(double)> onCommit;

    // Keeps a copy of the control, so that format and range are at hand between syncs. show()
    // replaces the field's text, including an edit in progress.
    void setModel(const ui::Control& c) {
        control_ = c;
        value_ = numberOf(c.value);
        setReadOnly(c.indicator);
        setButtonSymbols(c.indicator ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
        show(value_);
    }

protected:
    void stepBy(int steps) override {
        // Steps start from the last committed value, not from text still being typed. Near a limit
        // the step is cut short: 9.5 plus 1 with a maximum of 10 gives 10.
        double v = value_ + steps;
        if (hasRange(control_))
            v = std::clamp(v, control_.minValue, control_.maxValue);
        commit(v);
    }

    StepEnabled stepEnabled() const override {
        if (isReadOnly())
            return StepNone;
        // Without a range both arrows stay on. At the maximum only the down arrow works, at the
        // minimum only the up arrow.
        StepEnabled e = StepNone;
        if (!hasRange(control_) || value_ < control_.maxValue)
            e |= StepUpEnabled;
        if (!hasRange(control_) || value_ > control_.minValue)
            e |= StepDownEnabled;
        return e;
    }

    // Invalid is never returned, because Qt would then refuse the key. Half-typed text such as "-"
    // stays possible and is judged when the edit ends.
    QValidator::State validate(QString& input, int&) const override {
        double v = 0.0;
        if (parseNumber(input, control_.format == ui::NumericFormat::Hex, v))
            return QValidator::Acceptable;
        return QValidator::Intermediate;
    }

    // Qt calls this for text that is not acceptable when the edit ends; the last committed value
    // takes its place.
    void fixup(QString& input) const override { input = formatNumber(value_, control_); }

private:
    void show(double v) { lineEdit()->setText(formatNumber(v, control_)); }

    void commitText() {
        double v = 0.0;
        if (!parseNumber(lineEdit()->text(), control_.format == ui::NumericFormat::Hex, v)) {
            show(value_);
            return;
        }
        // Compares the shown texts, not the numbers. With precision 2 a value of 1.23456 shows as
        // 1.23, and leaving the field untouched must not cut the value down to 1.23.
        if (formatNumber(v, control_) == formatNumber(value_, control_)) {
            show(value_);
            return;
        }
        commit(v);
    }

    void commit(double v) {
        // Rounded before the comparison, so the stored value, the shown one and the reported one
        // are the same: 4.6 typed over 4 is committed as 5.
        if (control_.dataType == ui::DataType::Int)
            v = std::round(v);
        if (v == value_) {
            show(value_);
            return;
        }
        // The callback comes last: it hands the value to the model, and a resync may then set this
        // field again through setModel.
        value_ = v;
        show(v);
        if (onCommit)
            onCommit(v);
    }

    ui::Control control_;
    double value_ = 0.0;
};

// ---------------------------------------------------------------- LED

class LedWidget : public QWidget {
public:
    explicit LedWidget(QWidget* parent) : QWidget(parent) {}
    void setState(bool on, const QColor& onColor) {
        on_ = on;
        onColor_ = onColor;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is 2 pixels smaller than the shorter side, which leaves room for its outline,
        // but at least 4 across. A widget of 20 by 14 gets a circle of 12 at (4, 1).
        const int d = std::max(4, std::min(width(), height()) - 2);
        p.setPen(QPen(Qt::darkGray, 1));
        // A factor of 300 brings the colour down to a third of its brightness, so an LED that is
        // off is a dim version of its lit colour.
        p.setBrush(on_ ? onColor_ : onColor_.darker(300));
        p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
    }

private:
    bool on_ = false;
    QColor onColor_ = Qt::green;
};

// ---------------------------------------------------------------- list columns

} // namespace

// Shared by the rows' painting, the heading and listRowFieldRects, so that they agree on where a
// field lies. Fields are placed in the order of columns, with nextFree carrying the first pixel
// still open. Empty fields stay in the result, so its indexes match those of columns.
std::vector<ListField> layoutListRow(const QFontMetrics& fm, const std::vector<ui::ListColumn>& columns,
                                     int origin, int firstFree, int right) {
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    std::vector<ListField> fields;
    int nextFree = firstFree;
    for (const auto& col : columns) {
        ListField f;
        f.text = toQString(col.text);
        f.width = fm.horizontalAdvance(f.text);
        // The pixel is the anchor that the alignment refers to. With origin 0, a field 40 wide at
        // pixel 100 starts at 80 when centred, at 60 when right aligned and at 100 otherwise.
        int x = origin + col.pixel;
        if (col.align == 'c')
            x -= f.width / 2;
        else if (col.align == 'r')
            x -= f.width;
        // A field that would run past the row's end ends there instead.
        x = std::min(x, right - f.width);
        // Applied last, so keeping clear of the field before wins over staying inside the row.
        // With right at 200, a width of 60 and nextFree at 150, x becomes 140 and then 150, and
        // the field ends at 210.
        x = std::max(x, nextFree);
        // An empty field takes no room, not even the gap, so it cannot push the next one aside.
        if (!f.text.isEmpty())
            nextFree = x + f.width + gap;
        f.left = x;
        fields.push_back(std::move(f));
    }
    return fields;
}

namespace {

// Draws the fields of a text with column codes in one row from top, height high, as
// layoutListRow places them.
void drawListColumns(QPainter& painter, const QFontMetrics& fm, const std::vector<ui::ListColumn>& columns,
                     int origin, int firstFree, int right, int top, int height) {
    // The rectangle is 2 pixels wider than the measured text, as drawText clips to it and a glyph
    // may reach a little past its advance width.
    for (const ListField& f : layoutListRow(fm, columns, origin, firstFree, right))
        painter.drawText(QRect(f.left, top, f.width + 2, height), Qt::AlignLeft | Qt::AlignVCenter, f.text);
}

// Draws labels that hold column codes in their columns: each field at its
// pixel position, left, centred or right aligned there.
class ColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The model answers both roles: this one with the raw label including its codes, and only for
    // labels that have some, the next with a bool.
    static constexpr int kLabelRole = Qt::UserRole + 1;
    static constexpr int kDividerRole = Qt::UserRole + 2;
    static constexpr int kDividerHeight = 5;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Tested first, because a divider's label is empty and would otherwise go down the path
        // for rows without column codes.
        if (index.data(kDividerRole).toBool()) {
            paintDivider(painter, option, index);
            return;
        }
        const QVariant raw = index.data(kLabelRole);
        // An invalid answer means a label without codes, and the standard drawing does for it.
        if (!raw.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text emptied, the style draws just the background, the selection and the check
        // box. The fields are drawn on top afterwards.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // The style knows where the text starts after a check box. Without a widget there is no
        // style to ask, and the whole row stands in.
        const QRect textRect =
            style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget) : opt.rect;
        const QByteArray bytes = raw.toByteArray();
        const auto columns =
            ui::splitListColumns(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        painter->save();
        painter->setPen(opt.state.testFlag(QStyle::State_Selected) ? opt.palette.highlightedText().color()
                                                                   : opt.palette.text().color());
        // In a check list no field starts on the check box.
        drawListColumns(*painter, QFontMetrics(opt.font), columns, opt.rect.left(),
                        opt.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)
                            ? textRect.left()
                            : std::numeric_limits<int>::min(),
                        rowEnd(opt), textRect.top(), textRect.height());
        painter->restore();
    }

    // A divider is a thin row: the groups it parts stand close, with a line between them.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return index.data(kDividerRole).toBool() ? QSize(size.width(), kDividerHeight) : size;
    }

    // Where a row's fields end: the row's right edge, or the viewport's when the row runs past it.
    static int rowEnd(const QStyleOptionViewItem& opt) {
        // QRect::right() is the last pixel inside, so the end is one further. A row 300 wide from
        // 0 in a viewport of 280 ends at 280.
        int end = opt.rect.right() + 1;
        if (const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget))
            end = std::min(end, view->viewport()->width());
        return end;
    }

private:
    // An empty row of a check list parts two groups of rows: a line across the row, with no
    // check box and no blank.
    void paintDivider(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        if (QStyle* style = opt.widget ? opt.widget->style() : nullptr)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        QPen pen(opt.palette.color(QPalette::Mid), 1);
        // Keeps the line one pixel wide whatever scale the painter has.
        pen.setCosmetic(true);
        painter->setPen(pen);
        const int y = opt.rect.center().y();
        painter->drawLine(opt.rect.left() + 2, y, opt.rect.right() - 2, y);
        painter->restore();
    }
};

// The label of a list whose label holds column codes: a heading row over the list, each field
// at its column's place, as the list's rows draw theirs.
class ColumnHeading : public QLabel {
public:
    ColumnHeading(QAbstractItemView* list, QWidget* parent) : QLabel(parent), list_(list) {}

    // The label's text with its codes, and whether the list's rows start after a check box;
    // an empty text makes it a plain label again.
    void setColumns(const std::string& label, bool checkList) {
        label_ = label;
        checkList_ = checkList;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Also covers a list that has been destroyed: the pointer is null then, and there are no
        // columns to line up with.
        if (label_.empty() || !list_) {
            QLabel::paintEvent(event);
            return;
        }
        // The rows' origin is the left edge of the list's viewport.
        const int origin = list_->viewport()->mapTo(list_, QPoint(0, 0)).x();
        // The lowest int leaves the first field wherever its column puts it. Only a check box
        // moves this limit.
        int firstFree = std::numeric_limits<int>::min();
        if (checkList_) {
            // Asks the list's style where the text of a row with a check box begins. The heading's
            // fields then keep clear of the same strip as the rows' fields, and the columns stay
            // in line.
            QStyleOptionViewItem opt;
            opt.initFrom(list_->viewport());
            opt.rect = QRect(0, 0, list_->viewport()->width(), height());
            opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            firstFree =
                origin + list_->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, list_).left();
        }
        QPainter painter(this);
        // The text is painted by hand, so the greyed colour of a disabled label has to be chosen
        // here too.
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // The right end is that of the viewport, not of the list, so a vertical scroll bar takes
        // nothing from the columns.
        drawListColumns(painter, fontMetrics(), ui::splitListColumns(label_), origin, firstFree,
                        origin + list_->viewport()->width(), 0, height());
    }

private:
    QPointer<QAbstractItemView> list_;
    std::string label_;
    bool checkList_ = false;
};

} // namespace

// Repeats the delegate's geometry without painting and gives the rectangles in viewport
// coordinates. The result is empty when there is no model, the row does not exist or its label has
// no column codes. Empty fields are left out, so there may be fewer rectangles than columns.
std::vector<QRect> listRowFieldRects(const QListView& list, int row) {
    std::vector<QRect> rects;
    const QModelIndex index = list.model() ? list.model()->index(row, 0) : QModelIndex();
    const QVariant raw = index.data(ColumnDelegate::kLabelRole);
    if (!raw.isValid())
        return rects;
    QStyleOptionViewItem opt;
    opt.initFrom(list.viewport());
    opt.widget = &list;
    opt.rect = list.visualRect(index);
    opt.features |= QStyleOptionViewItem::HasDisplay;
    // The style sets room aside for a check box only when the feature is on, and a valid check
    // state is the sign that the row shows one.
    const bool check = index.data(Qt::CheckStateRole).isValid();
    if (check)
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect textRect = list.style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, &list);
    const QByteArray bytes = raw.toByteArray();
    const auto columns =
        ui::splitListColumns(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const ListField& f : layoutListRow(QFontMetrics(list.font()), columns, opt.rect.left(),
                                            check ? textRect.left() : std::numeric_limits<int>::min(),
                                            ColumnDelegate::rowEnd(opt)))
        if (!f.text.isEmpty())
            rects.emplace_back(f.left, opt.rect.top(), f.width, opt.rect.height());
    return rects;
}

// A list without a model and a row out of range both give false.
bool listRowIsDivider(const QListView& list, int row) {
    return list.model() && list.model()->index(row, 0).data(ColumnDelegate::kDividerRole).toBool();
}

namespace {

// ---------------------------------------------------------------- the views

class NumericView : public ControlView {
public:
    // Chooses the widget once, from the look and range at creation: a slide that is an indicator
    // becomes a progress bar, a slide for input a slider, and everything else a NumericBox. This
    // view keeps that choice for its whole life.
    NumericView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // Holds panel and id instead of a pointer to the control, and looks the control up at each
        // call, since the model may have dropped it meanwhile.
        auto commit = [v, panel, id](double value) {
            if (!v->acceptsInput(panel))
                return;
            const ui::Control* model = ui::findControl(panel, id);
            if (!model)
                return;
            // The value goes over in the type the control declares: for an int control 2.6 is
            // handed on as the int 3.
            const ui::Value val = model->dataType == ui::DataType::Int
                                      ? ui::Value(static_cast<int>(std::llround(value)))
                                      : ui::Value(value);
            ui::userSetCtrlVal(panel, id, val);
            v->resyncControl(panel, id);
        };
        slide_ = c.look.find("slide") != std::string::npos && hasRange(c);
        if (slide_ && c.indicator) {
            auto* bar = new QProgressBar(&window);
            bar->setRange(0, kSteps);
            // The percentage inside the bar tells an idle bar (0 %) from an empty text box.
            bar->setTextVisible(true);
            bar->setFormat(QStringLiteral("%p %"));
            bar->setAlignment(Qt::AlignCenter);
            setWidget(bar, true);
        } else if (slide_) {
            auto* slider = new QSlider(Qt::Horizontal, &window);
            slider->setRange(0, kSteps);
            // The range is read anew at each move, as it may have changed since the slider was
            // made. Without a range there is nothing to convert the steps to, and the move is
            // ignored.
            auto commitSteps = [panel, id, commit](int steps) {
                if (const ui::Control* model = ui::findControl(panel, id); model && hasRange(*model))
                    commit(fromSteps(*model, steps));
            };
            // A drag is committed once, when the handle is let go, and not for each place it
            // passes.
            QObject::connect(slider, &QSlider::sliderReleased, slider,
                             [slider, commitSteps] { commitSteps(slider->value()); });
            // Covers keys and clicks beside the handle. The signal comes before the slider's value
            // is updated, so the new place is read from sliderPosition(). While the handle is held
            // down, the release does the commit.
            QObject::connect(slider, &QSlider::actionTriggered, slider, [slider, commitSteps](int) {
                if (!slider->isSliderDown())
                    commitSteps(slider->sliderPosition());
            });
            setWidget(slider, true);
        } else {
            auto* box = new NumericBox(&window);
            box->onCommit = commit;
            setWidget(box, true);
        }
    }

protected:
    void syncValue(const ui::Control& c) override {
        // The widget's type tells which choice the constructor made. A slider's setValue raises
        // neither of the two signals connected there, so a sync is not taken for a move by the
        // user.
        if (auto* box = dynamic_cast<NumericBox*>(widget_.data()))
            box->setModel(c);
        else if (auto* bar = dynamic_cast<QProgressBar*>(widget_.data()))
            bar->setValue(toSteps(c));
        else if (auto* slider = dynamic_cast<QSlider*>(widget_.data()))
            slider->setValue(toSteps(c));
    }

private:
    // A slide shows its range in kSteps steps.
    static constexpr int kSteps = 1000;
    // With limits 0 and 50 a value of 20 is 0.4 of the range, which is step 400. Values outside
    // the limits are pinned to the ends, and the range test keeps the division from meeting a
    // zero.
    static int toSteps(const ui::Control& c) {
        if (!hasRange(c))
            return 0;
        const double f = (numberOf(c.value) - c.minValue) / (c.maxValue - c.minValue);
        return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * kSteps));
    }
    // The reverse of toSteps: step 400 between 0 and 50 gives 20. A slider cannot set anything
    // finer than a thousandth of the range, here 0.05.
    static double fromSteps(const ui::Control& c, int steps) {
        return c.minValue + (c.maxValue - c.minValue) * steps / kSteps;
    }

    bool slide_ = false;
};

class ColorView : public ControlView {
public:
    ColorView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* button = new QPushButton(&window);
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        QObject::connect(button, &QPushButton::clicked, button, [v, panel, id, button] {
            if (!v->acceptsInput(panel))
                return;
            const ui::Control* model = ui::findControl(panel, id);
            if (!model || model->indicator)
                return;
            const QColor chosen =
                QColorDialog::getColor(toQColor(static_cast<int>(numberOf(model->value))), button);
            // The colour dialog runs its own event loop, so the control may be gone by the time it
            // closes; it is looked up again and the earlier pointer is not used. A cancelled
            // dialog gives an invalid colour and changes nothing.
            if (chosen.isValid() && ui::findControl(panel, id))
                ui::userSetCtrlVal(panel, id, ui::Value(fromQColor(chosen)));
            v->resyncControl(panel, id);
        });
        setWidget(button, true);
    }

protected:
    void syncValue(const ui::Control& c) override {
        auto* button = static_cast<QPushButton*>(widget_.data());
        // The swatch is the control less 12 by 10 pixels for the button's edge, but at least 8 by
        // 6, so that a tiny control still shows its colour.
        QPixmap swatch(std::max(8, c.width - 12), std::max(6, c.height - 10));
        swatch.fill(toQColor(static_cast<int>(numberOf(c.value))));
        button->setIcon(QIcon(swatch));
        button->setIconSize(swatch.size());
    }
    // The value's colour is in the icon, and the button itself keeps the look of the style.
    void syncColors(const ui::Control&) override {}
};

class StringView : public ControlView {
public:
    StringView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* edit = new QLineEdit(&window);
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // Return followed by leaving the field raises this signal twice. The second time
        // commitText finds the model already holding the text and stops.
        QObject::connect(edit, &QLineEdit::editingFinished, edit,
                         [v, panel, id, edit] { commitText(*v, panel, id, edit->text()); });
        setWidget(edit, true);
    }

protected:
    void syncValue(const ui::Control& c) override {
        auto* edit = static_cast<QLineEdit*>(widget_.data());
        edit->setReadOnly(c.indicator);
        // A length of 0 or less means no limit of the control's own; 32767 is what QLineEdit
        // starts with.
        edit->setMaxLength(c.maxEntryLength > 0 ? c.maxEntryLength : 32767);
        const QString text = textOf(c.value);
        // Setting the same text again would still move the cursor to the end and clear the undo
        // history.
        if (edit->text() != text)
            edit->setText(text);
    }
};

class TextBoxView : public ControlView {
public:
    TextBoxView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* edit = new QPlainTextEdit(&window);
        // QPlainTextEdit has no signal for the end of an edit, so loss of focus stands in for it.
        edit->installEventFilter(&focusWatch_);
        focusWatch_.onFocusOut = [v = &view, panel = panel_, id = control_, edit] {
            commitText(*v, panel, id, edit->toPlainText());
        };
        setWidget(edit, true);
    }

protected:
    void syncValue(const ui::Control& c) override {
        auto* edit = static_cast<QPlainTextEdit*>(widget_.data());
        edit->setReadOnly(c.indicator);
        const QString text = textOf(c.value);
        // An unchanged text is left alone, which keeps the cursor and the scroll position. After a
        // new text the cursor goes to the end, and the view follows it to the last line.
        if (edit->toPlainText() != text) {
            edit->setPlainText(text);
            edit->moveCursor(QTextCursor::End);
        }
    }

private:
    // Only listens, and so lets each event pass. As a member it is destroyed before the base class
    // hides the widget, so the loss of focus that hiding can cause no longer commits anything.
    struct FocusWatch : QObject {
        std::function<void()> onFocusOut;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusOut && onFocusOut)
                onFocusOut();
            return false;
        }
    } focusWatch_;
};

class TextMessageView : public ControlView {
public:
    TextMessageView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* label = new QLabel(&window);
        // Otherwise QLabel would guess the format and could take a text with tags in it for rich
        // text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setWidget(label, false);
    }

protected:
    void syncValue(const ui::Control& c) override {
        static_cast<QLabel*>(widget_.data())->setText(textOf(c.value));
    }
    void syncColors(const ui::Control& c) override {
        QPalette pal = widget_->palette();
        if (!isTransparent(c.textColor))
            setTextColor(pal, QPalette::WindowText, toQColor(c.textColor));
        // Without a background colour of its own the label does not fill its area, and the panel
        // shows through.
        const bool fill = !isTransparent(c.backColor);
        if (fill)
            pal.setColor(QPalette::Window, toQColor(c.backColor));
        widget_->setAutoFillBackground(fill);
        widget_->setPalette(pal);
    }
};

// Command, picture and toggle buttons, check boxes, radio buttons, binary switches.
class ButtonView : public ControlView {
public:
    ButtonView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        QAbstractButton* button = nullptr;
        switch (c.kind) {
        case ui::ControlKind::CheckBox:
            button = new QCheckBox(&window);
            break;
        case ui::ControlKind::RadioButton: {
            auto* radio = new QRadioButton(&window);
            radio->setAutoExclusive(false); // each radio button holds its own value
            button = radio;
            break;
        }
        case ui::ControlKind::PictureButton: {
            auto* tool = new QToolButton(&window);
            tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button = tool;
            break;
        }
        // Command buttons, toggle buttons and binary switches are all push buttons and differ in
        // whether they can be checked and in the text they show.
        default: {
            auto* push = new QPushButton(&window);
            // In a dialog an auto-default button can be pressed by Return typed in another field.
            push->setAutoDefault(false);
            button = push;
            break;
        }
        }
        // Command and picture buttons hold no state. The other kinds stay down or up and show
        // their value that way.
        onOff_ = c.kind != ui::ControlKind::CommandButton && c.kind != ui::ControlKind::PictureButton;
        button->setCheckable(onOff_);
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // The press is reported, not a new state. Qt has already flipped a checkable button by
        // now, and the resync sets it to what the model holds after the press.
        QObject::connect(button, &QAbstractButton::clicked, button, [v, panel, id] {
            if (!v->acceptsInput(panel))
                return;
            ui::userPressButton(panel, id);
            v->resyncControl(panel, id);
        });
        // Only a binary switch gets a separate label above it, since its own text may show its
        // state. The other kinds carry their label on the button.
        setWidget(button, c.kind == ui::ControlKind::BinarySwitch);
    }

protected:
    void syncValue(const ui::Control& c) override {
        auto* button = static_cast<QAbstractButton*>(widget_.data());
        QString text = accessKeyText(c.label);
        // A switch or toggle button shows the text for its present state. If that text is empty,
        // the label is used instead.
        if (c.kind == ui::ControlKind::BinarySwitch || c.kind == ui::ControlKind::ToggleButton) {
            const std::string& state = onOffOf(c) ? c.onText : c.offText;
            if (!state.empty())
                text = accessKeyText(state);
        }
        button->setText(text);
        // setChecked does not raise clicked, so a sync is not fed back to the model as a press.
        if (onOff_)
            button->setChecked(onOffOf(c) != 0);
        // An indicator shows its value; the user cannot press it.
        button->setAttribute(Qt::WA_TransparentForMouseEvents, c.indicator);
        // Ignoring the mouse and refusing the focus keep both mouse and keyboard away, without the
        // greyed look that disabling would give.
        button->setFocusPolicy(c.indicator ? Qt::NoFocus : Qt::StrongFocus);
    }
    void syncColors(const ui::Control& c) override {
        QPalette pal = widget_->palette();
        if (!isTransparent(c.textColor)) {
            // Push buttons take their text colour from ButtonText, check boxes and radio buttons
            // from WindowText, so both roles are set.
            setTextColor(pal, QPalette::ButtonText, toQColor(c.textColor));
            setTextColor(pal, QPalette::WindowText, toQColor(c.textColor));
        }
        widget_->setPalette(pal);
    }

private:
    bool onOff_ = false;
};

class LedView : public ControlView {
public:
    LedView(View& view, PanelWindow& window, const ui::Control& c) : ControlView(view, window.panel(), c.id) {
        setWidget(new LedWidget(&window), false);
        // An LED's label stands to its right, so this view makes and places its own instead of
        // using the one that setWidget puts above.
        text_ = new QLabel(&window);
    }
    ~LedView() override {
        // The label is a child of the window and unknown to the base class, so it is given up
        // here. If the window has already deleted it, the pointer is null.
        if (text_)
            text_->deleteLater();
    }

protected:
    void syncValue(const ui::Control& c) override {
        static_cast<LedWidget*>(widget_.data())->setState(onOffOf(c) != 0, Qt::green);
        if (text_) {
            text_->setText(plainText(c.label));
            text_->adjustSize();
            // Placed 4 pixels to the right of the LED and centred on its height. For an LED at
            // (10, 100) of 20 by 20, a label 14 high goes to (34, 103).
            text_->move(c.left + c.width + 4, c.top + (c.height - text_->height()) / 2);
            text_->setVisible(c.visible && !c.label.empty());
        }
    }
    void syncColors(const ui::Control&) override {}

private:
    QPointer<QLabel> text_;
};

class RingView : public ControlView {
public:
    RingView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* combo = new QComboBox(&window);
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // activated comes only from a choice by the user, not from setCurrentIndex, so a sync
        // raises nothing here. It also comes when the user picks the entry that is already
        // current.
        QObject::connect(combo, &QComboBox::activated, combo, [v, panel, id](int index) {
            if (!v->acceptsInput(panel))
                return;
            ui::userSelectListItem(panel, id, index);
            v->resyncControl(panel, id);
        });
        setWidget(combo, true);
    }

protected:
    void syncValue(const ui::Control& c) override {
        auto* combo = static_cast<QComboBox*>(widget_.data());
        // The texts are compared first, up to the first difference, so that the entries are not
        // cleared and filled again at each sync.
        bool same = combo->count() == static_cast<int>(c.items.size());
        for (int i = 0; same && i < combo->count(); ++i)
            same = combo->itemText(i) == plainListLabel(c.items[static_cast<std::size_t>(i)].label);
        if (!same) {
            combo->clear();
            for (const auto& item : c.items)
                combo->addItem(plainListLabel(item.label));
        }
        // Has to follow the refill, because clear() and the first addItem both change the current
        // entry.
        combo->setCurrentIndex(c.index);
        combo->setAttribute(Qt::WA_TransparentForMouseEvents, c.indicator);
    }
};

// ---------------------------------------------------------------- list and table models

// The item models behind list boxes and tables read the run-time's items and
// cells when the view asks for them, so a list of 100,000 rows costs no
// widget item per row. The row and column counts are those last announced to
// the view (sync): the run-time's data may run ahead of them until the next
// resync, and every read checks its bounds.

// A row of a check list whose text is empty parts two groups of rows (the series of the
// Kendrick list): it has no check box of its own.
bool isDivider(const ui::Control& c, const ui::ListItem& li) {
    return c.checkMode && li.label.empty();
}

class ListItemsModel : public QAbstractListModel {
public:
    ListItemsModel(View& view, int panel, int control, QObject* parent)
        : QAbstractListModel(parent), view_(view), panel_(panel), control_(control) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // The announced count, not the run-time's present one: Qt relies on this number changing
        // only between the begin and end calls in sync().
        return parent.isValid() ? 0 : rows_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const ui::Control* c = nullptr;
        const ui::ListItem* li = item(index, c);
        if (!li)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return plainListLabel(li->label);
        case ColumnDelegate::kLabelRole:
            // A label without codes gives an invalid value, which sends the row down the
            // delegate's standard drawing.
            return hasColumnCodes(li->label) ? QVariant(QByteArray::fromStdString(li->label)) : QVariant();
        case ColumnDelegate::kDividerRole:
            return isDivider(*c, *li);
        case Qt::CheckStateRole:
            // An invalid value means that the row has no check box at all, which is different from
            // an unchecked one.
            return c->checkMode && !isDivider(*c, *li) ? QVariant(li->checked ? Qt::Checked : Qt::Unchecked)
                                                       : QVariant();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const ui::Control* c = nullptr;
        const ui::ListItem* li = item(index, c);
        if (!li)
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c->checkMode && !c->indicator && !isDivider(*c, *li))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // A check mark the user set or cleared goes to the model as its event.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !view_.acceptsInput(panel_))
            return false;
        const ui::Control* c = nullptr;
        const ui::ListItem* li = item(index, c);
        if (!li || !c->checkMode)
            return false;
        const bool checked = value.toInt() == Qt::Checked;
        // A state the item already has raises no event.
        if (li->checked == checked)
            return false;
        ui::userCheckListItem(panel_, control_, index.row(), checked);
        view_.resyncControl(panel_, control_);
        return true;
    }

    // Announces the run-time's item count and redraws every row.
    void sync(int count) {
        // Rows are announced as added or removed at the end, wherever the run-time changed its
        // list; growing from 3 to 5 announces rows 3 and 4. Redrawing all rows below makes up for
        // changes in the middle. rows_ has to change between the begin and end calls.
        if (count > rows_) {
            beginInsertRows(QModelIndex(), rows_, count - 1);
            rows_ = count;
            endInsertRows();
        } else if (count < rows_) {
            beginRemoveRows(QModelIndex(), count, rows_ - 1);
            rows_ = count;
            endRemoveRows();
        }
        if (rows_ > 0)
            emit dataChanged(index(0), index(rows_ - 1));
    }

private:
    // Finds control and item anew at each call and gives null when either is missing; c may be
    // used only if the result is not null. The pointers are for immediate use and are not kept,
    // since the run-time may change its items between calls.
    const ui::ListItem* item(const QModelIndex& index, const ui::Control*& c) const {
        c = ui::findControl(panel_, control_);
        if (!c || !index.isValid() || index.row() >= static_cast<int>(c->items.size()))
            return nullptr;
        return &c->items[static_cast<std::size_t>(index.row())];
    }

    View& view_;
    const int panel_;
    const int control_;
    int rows_ = 0;
};

// A cell's text: numbers with the cell's precision, ints whole.
QString cellText(const ui::TableCell& cell) {
    if (cell.type == ui::CellType::String)
        return textOf(cell.value);
    if (std::holds_alternative<int>(cell.value))
        return QString::number(std::get<int>(cell.value));
    // The precision is held between 0 and 15: a cell asking for 20 decimals shows 15, and one with
    // a negative precision shows none.
    return QString::number(numberOf(cell.value), 'f', std::clamp(cell.precision, 0, 15));
}

class TableCellsModel : public QAbstractTableModel {
public:
    TableCellsModel(View& view, int panel, int control, QObject* parent)
        : QAbstractTableModel(parent), view_(view), panel_(panel), control_(control) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : columns_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const ui::Control* c = nullptr;
        const ui::TableCell* cell = this->cell(index, c);
        if (!cell)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        // The editor opens with the text that is shown, so an edit starts from the rounded number:
        // 1.23456 with precision 2 opens as 1.23.
        case Qt::EditRole:
            return cellText(*cell);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(cell->type == ui::CellType::Numeric
                                           ? Qt::AlignRight | Qt::AlignVCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
        // Undecorated cells keep the view's own look (palette, selection).
        case Qt::BackgroundRole:
            return cell->backColor != ui::VAL_WHITE ? QVariant(QBrush(toQColor(cell->backColor)))
                                                    : QVariant();
        case Qt::ForegroundRole:
            return cell->textColor != ui::VAL_BLACK ? QVariant(QBrush(toQColor(cell->textColor)))
                                                    : QVariant();
        case Qt::FontRole:
            if (cell->bold) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const ui::Control* c = nullptr;
        const ui::TableCell* cell = this->cell(index, c);
        if (!cell)
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable;
        // A dimmed cell is neither enabled nor editable. In an indicator table the cells stay
        // enabled but cannot be edited.
        if (!cell->dimmed)
            f |= Qt::ItemIsEnabled;
        if (!cell->dimmed && !c->indicator)
            f |= Qt::ItemIsEditable;
        return f;
    }

    // A cell the user edited goes to the model as its event; a number that
    // does not parse leaves the cell as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !view_.acceptsInput(panel_))
            return false;
        const ui::Control* c = nullptr;
        const ui::TableCell* cell = this->cell(index, c);
        if (!cell)
            return false;
        // Qt counts rows and columns from 0, the run-time from 1: the index (0, 2) is row 1,
        // column 3.
        const int row = index.row() + 1;
        const int column = index.column() + 1;
        const QString text = value.toString();
        if (cell->type == ui::CellType::String) {
            ui::userSetTableCellVal(panel_, control_, row, column, ui::Value(toStdString(text)));
        } else {
            // Numbers are read in decimal and handed on as double, whatever type the cell's value
            // had before.
            double d = 0.0;
            if (parseNumber(text, false, d))
                ui::userSetTableCellVal(panel_, control_, row, column, ui::Value(d));
        }
        // Also done when the text was refused, so that the cell is brought back to the model's
        // value.
        view_.resyncControl(panel_, control_);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            const ui::Control* c = ui::findControl(panel_, control_);
            if (!c || section < 0 || section >= static_cast<int>(c->table.columns.size()))
                return {};
            return toQString(c->table.columns[static_cast<std::size_t>(section)].label);
        }
        // Row headings come from the base class, which numbers the rows from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Announces the run-time's row and column counts and redraws every cell.
    void sync(int rows, int columns) {
        // Columns are announced before rows, both as changes at the end: growing from 2 to 5
        // columns announces columns 2 to 4. Each count changes between its own begin and end
        // calls, as Qt demands.
        if (columns > columns_) {
            beginInsertColumns(QModelIndex(), columns_, columns - 1);
            columns_ = columns;
            endInsertColumns();
        } else if (columns < columns_) {
            beginRemoveColumns(QModelIndex(), columns, columns_ - 1);
            columns_ = columns;
            endRemoveColumns();
        }
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        if (columns_ > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
        // A table without rows or without columns has no cell that could name the changed area.
        if (rows_ > 0 && columns_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    }

private:
    const ui::TableCell* cell(const QModelIndex& index, const ui::Control*& c) const {
        c = ui::findControl(panel_, control_);
        if (!c || !index.isValid())
            return nullptr;
        const auto r = static_cast<std::size_t>(index.row());
        const auto col = static_cast<std::size_t>(index.column());
        // cells is indexed by column first, so its size bounds the column, while rowCount bounds
        // the row. The view may still ask for a row that the run-time has already removed.
        if (r >= c->table.rowCount || col >= c->table.cells.size())
            return nullptr;
        return &c->table.cell(r, col);
    }

    View& view_;
    const int panel_;
    const int control_;
    int rows_ = 0;
    int columns_ = 0;
};

class ListBoxView : public ControlView {
public:
    ListBoxView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* list = new QListView(&window);
        // The model and the delegate get the list as parent and are deleted with it, since neither
        // setModel nor setItemDelegate takes ownership.
        model_ = new ListItemsModel(view, panel_, control_, list);
        list->setModel(model_);
        list->setItemDelegate(new ColumnDelegate(list));
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // setCurrentRow raises this signal too. The model then already holds that row, so the
        // comparison below ends it and no choice by the user is reported.
        QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, list,
                         [v, panel, id](const QModelIndex& current, const QModelIndex&) {
                             const int row = current.isValid() ? current.row() : -1;
                             if (row < 0 || !v->acceptsInput(panel))
                                 return;
                             const ui::Control* model = ui::findControl(panel, id);
                             if (!model || model->index == row)
                                 return;
                             ui::userSelectListItem(panel, id, row);
                             v->resyncControl(panel, id);
                         });
        setWidget(list, true, new ColumnHeading(list, &window));
    }

protected:
    bool syncKind(const ui::Control&, ui::Change what) override {
        // An attribute such as checkMode decides how the rows look, so a change of attributes
        // makes the shown items stale. A change of items returns false, which keeps
        // ControlView::sync from calling syncValue.
        if (what == ui::Change::ControlAttribute)
            itemsDirty_ = true;
        if (what != ui::Change::ListItems)
            return true;
        scheduleItems();
        return false;
    }

    void syncValue(const ui::Control& c) override {
        // itemsDirty_ starts as true, so the first sync after creation fills the list at once.
        // Later a change of the value alone just moves the current row.
        if (itemsDirty_) {
            // A rebuild on its way sets the current row too.
            if (!scheduled_)
                syncItems(c);
            return;
        }
        setCurrentRow(c.index);
    }

private:
    // Items change one by one while a list is filled: the view is brought up
    // to date once, when the view next runs, not once per item.
    void scheduleItems() {
        // The first of many inserts posts the rebuild, and the others find scheduled_ set and
        // return. syncItems clears both flags.
        itemsDirty_ = true;
        if (scheduled_)
            return;
        scheduled_ = true;
        postResync(view_, widget_.data(), panel_, control_, &ListBoxView::syncItems);
    }

    void setCurrentRow(int row) {
        auto* list = static_cast<QListView*>(widget_.data());
        // A row outside the announced ones, -1 included, gives an invalid index, which clears the
        // current row and the selection. The second test catches a row that is current but not
        // selected.
        const QModelIndex index = row >= 0 && row < model_->rowCount() ? model_->index(row) : QModelIndex();
        if (list->currentIndex() != index || (index.isValid() && !list->selectionModel()->isSelected(index)))
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

public:
    void syncItems(const ui::Control& c) {
        // Cleared before the work begins, so that a change arriving during the rebuild can
        // schedule another one.
        itemsDirty_ = false;
        scheduled_ = false;
        // Rows are all of one height, so that a long list costs no measuring, unless the list
        // holds dividers (thin rows).
        const bool dividers = std::any_of(c.items.begin(), c.items.end(),
                                          [&c](const ui::ListItem& li) { return isDivider(c, li); });
        auto* list = static_cast<QListView*>(widget_.data());
        // Equal values mean that the setting is the wrong way round: uniform although there are
        // dividers, or not uniform although there are none.
        if (list->uniformItemSizes() == dividers)
            list->setUniformItemSizes(!dividers);
        // Comes before the current row is set, because setCurrentRow checks the row against the
        // announced count.
        model_->sync(static_cast<int>(c.items.size()));
        setCurrentRow(c.index);
    }

private:
    ListItemsModel* model_ = nullptr;
    bool itemsDirty_ = true;
    bool scheduled_ = false;
};

// Raises EVENT_LEFT_MOUSE_UP on a table control when the left button is released over its
// cells while the control's extended mouse events are on (event data: the panel pixel y and
// x). The event is raised once Qt has finished with the release (the active cell is set on
// the press before it), so a callback may discard the panel without pulling the widget out
// from under Qt's own handling.
class ReleaseReporter : public QObject {
public:
    ReleaseReporter(View& view, PanelWindow& window, QTableView* table, int panel, int control)
        : QObject(table), view_(view), window_(&window), table_(table), panel_(panel), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Input is checked when the button is let go; the queued call below does not check again.
        if (mouse->button() != Qt::LeftButton || !view_.acceptsInput(panel_))
            return false;
        const ui::Control* model = ui::findControl(panel_, control_);
        if (!model || !model->extendedMouseEvents || !window_)
            return false;
        // Mapped now, while the event and the window still exist, into the coordinates that
        // ClickForwarder reports as well.
        const QPoint p = static_cast<QWidget*>(watched)->mapTo(window_.data(), mouse->position().toPoint());
        const int panel = panel_;
        const int control = control_;
        // The lambda carries only numbers, and the table is its context object: if the table is
        // destroyed before the event loop gets to it, Qt drops the call.
        QMetaObject::invokeMethod(
            table_,
            [panel, control, p] {
                ui::userControlEvent(panel, control, ui::EVENT_LEFT_MOUSE_UP, p.y(), p.x());
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    View& view_;
    QPointer<PanelWindow> window_;
    QTableView* table_;
    int panel_;
    int control_;
};

class TableView : public ControlView {
public:
    TableView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* table = new QTableView(&window);
        model_ = new TableCellsModel(view, panel_, control_, table);
        table->setModel(model_);
        // This is also the height that syncRowHeights gives to rows without one of their own.
        table->verticalHeader()->setDefaultSectionSize(20);
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // setCurrentIndex in syncCells raises this signal as well. The model already holds that
        // cell then, and the comparison keeps it from being reported as the user's move.
        QObject::connect(table->selectionModel(), &QItemSelectionModel::currentChanged, table,
                         [v, panel, id](const QModelIndex& current, const QModelIndex&) {
                             if (!current.isValid() || !v->acceptsInput(panel))
                                 return;
                             const int row = current.row() + 1;
                             const int column = current.column() + 1;
                             const ui::Control* model = ui::findControl(panel, id);
                             if (!model ||
                                 (model->table.activeRow == row && model->table.activeColumn == column))
                                 return;
                             ui::userSetActiveTableCell(panel, id, row, column);
                         });
        // The filter goes on the viewport, because that is the widget which gets the mouse events
        // over the cells.
        table->viewport()->installEventFilter(new ReleaseReporter(view, window, table, panel, id));
        setWidget(table, true);
    }

protected:
    bool syncKind(const ui::Control&, ui::Change what) override {
        // Changed cells only queue a rebuild and skip syncValue. Changed attributes mark the table
        // stale, and syncValue then rebuilds at once unless a queued rebuild will do it anyway.
        if (what == ui::Change::ControlAttribute)
            dirty_ = true;
        if (what != ui::Change::TableCells)
            return true;
        schedule();
        return false;
    }
    void syncValue(const ui::Control& c) override {
        if (dirty_ && !scheduled_)
            syncCells(c);
    }

private:
    void schedule() {
        dirty_ = true;
        if (scheduled_)
            return;
        scheduled_ = true;
        postResync(view_, widget_.data(), panel_, control_, &TableView::syncCells);
    }

    // Rows with an explicit height get it, the others the default height.
    // Sections follow the view's rows, not the run-time's (rows inserted in
    // the middle shift the run-time's heights), so every row is compared
    // while any row has, or had, a height of its own.
    void syncRowHeights(const ui::TableData& t) {
        // A table whose rows all have the standard height costs nothing here. explicitHeights_
        // makes one more pass happen after the last own height is gone, which brings those rows
        // back to the standard.
        if (t.rowHeights.empty() && !explicitHeights_)
            return;
        QHeaderView* header = static_cast<QTableView*>(widget_.data())->verticalHeader();
        const int standard = header->defaultSectionSize();
        bool any = false;
        // The smaller count fits both the header's sections and the run-time's rows.
        const int rows = std::min(model_->rowCount(), static_cast<int>(t.rowCount));
        // A header that updates the screen finds a resized section's place on it, which
        // costs a pass over every section before it; with updates off it only records the
        // size, and the table lays out and repaints once afterwards.
        const bool updates = header->updatesEnabled();
        header->setUpdatesEnabled(false);
        for (int i = 0; i < rows; ++i) {
            const int h = t.rowHeight(static_cast<std::size_t>(i));
            // Collects whether any row has a height of its own, for the next pass. A height of 0
            // or less means that it has none.
            any = any || h > 0;
            const int wanted = h > 0 ? h : standard;
            if (header->sectionSize(i) != wanted)
                header->resizeSection(i, wanted);
        }
        // Puts back the earlier state instead of switching updates on, in case they were off
        // before.
        header->setUpdatesEnabled(updates);
        explicitHeights_ = any;
    }

public:
    void syncCells(const ui::Control& c) {
        dirty_ = false;
        scheduled_ = false;
        auto* table = static_cast<QTableView*>(widget_.data());
        const ui::TableData& t = c.table;
        const int rows = static_cast<int>(t.rowCount);
        const int columns = static_cast<int>(t.columns.size());
        // Comes first, because widths, heights and the active cell can only be set for columns and
        // rows that the view already has.
        model_->sync(rows, columns);
        for (int j = 0; j < columns; ++j) {
            const int width = t.columns[static_cast<std::size_t>(j)].width;
            if (table->columnWidth(j) != width)
                table->setColumnWidth(j, width);
        }
        syncRowHeights(t);
        // The active cell counts from 1. A position of 0 or one outside the table leaves the
        // view's current cell as it is.
        if (t.activeRow >= 1 && t.activeRow <= rows && t.activeColumn >= 1 && t.activeColumn <= columns) {
            const QModelIndex active = model_->index(t.activeRow - 1, t.activeColumn - 1);
            if (table->currentIndex() != active)
                table->setCurrentIndex(active);
        }
    }

private:
    TableCellsModel* model_ = nullptr;
    bool dirty_ = true;
    bool scheduled_ = false;
    bool explicitHeights_ = false;
};

class TabView : public ControlView {
public:
    TabView(View& view, PanelWindow& window, const ui::Control& c) : ControlView(view, window.panel(), c.id) {
        auto* tabs = new QTabWidget(&window);
        setWidget(tabs, false);
        for (const auto& page : c.pages) {
            PanelWindow* pageWindow = view.ensurePanelWindow(page.panel, tabs);
            // A page without a window gets an empty widget, so that the tab numbers keep matching
            // the positions in c.pages.
            tabs->addTab(pageWindow ? static_cast<QWidget*>(pageWindow) : new QWidget(tabs),
                         toQString(page.title));
        }
        const int panel = panel_;
        const int id = control_;
        View* v = &view;
        // Connected only after the pages are in, because adding the first tab already changes the
        // current one and would look like a choice by the user.
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [v, panel, id](int index) {
            if (index < 0 || !v->acceptsInput(panel))
                return;
            const ui::Control* model = ui::findControl(panel, id);
            if (!model || model->activePage == index)
                return;
            ui::userSetActiveTabPage(panel, id, index);
            v->resyncControl(panel, id);
        });
    }

protected:
    void syncValue(const ui::Control& c) override {
        auto* tabs = static_cast<QTabWidget*>(widget_.data());
        // The tabs are made once, in the constructor, while the model's pages may change in
        // number, so the loop stops at the shorter of the two.
        for (int i = 0; i < tabs->count() && i < static_cast<int>(c.pages.size()); ++i) {
            const ui::TabPage& page = c.pages[static_cast<std::size_t>(i)];
            tabs->setTabText(i, accessKeyText(page.title));
            tabs->setTabVisible(i, page.visible);
            tabs->setTabEnabled(i, !page.dimmed);
        }
        // Set after the visibility, since hiding the current tab makes Qt move on to another one.
        if (c.activePage >= 0 && c.activePage < tabs->count())
            tabs->setCurrentIndex(c.activePage);
    }
    void syncColors(const ui::Control&) override {}
};

class GraphView : public ControlView {
public:
    GraphView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        setWidget(new GraphWidget(view, panel_, control_, &window), true);
    }

protected:
    // The control is not passed on: the widget got the panel and the id when it was made.
    void syncValue(const ui::Control&) override { static_cast<GraphWidget*>(widget_.data())->refresh(); }
    void syncColors(const ui::Control&) override {}
};

class DecorationView : public ControlView {
public:
    DecorationView(View& view, PanelWindow& window, const ui::Control& c)
        : ControlView(view, window.panel(), c.id) {
        auto* frame = new QFrame(&window);
        // A picture gets a frame without a shape, which draws nothing.
        frame->setFrameShape(c.kind == ui::ControlKind::Decoration ? QFrame::Box : QFrame::NoFrame);
        frame->setFrameShadow(QFrame::Sunken);
        setWidget(frame, false);
    }

protected:
    void syncValue(const ui::Control&) override {}
    void syncColors(const ui::Control&) override {}
};

} // namespace

// ---------------------------------------------------------------- ControlView

ControlView::ControlView(View& view, int panel, int control)
    : view_(view), panel_(panel), control_(control) {}

// A view may be destroyed while a signal of its own widget is still being handled, so the widget
// is only hidden now and deleted once the event loop runs again. If the window has already deleted
// its children, the pointers are null.
ControlView::~ControlView() {
    if (label_)
        label_->deleteLater();
    if (widget_) {
        widget_->hide();
        widget_->deleteLater();
    }
}

std::unique_ptr<ControlView> ControlView::create(View& view, PanelWindow& window, const ui::Control& c) {
    std::unique_ptr<ControlView> v;
    switch (c.kind) {
    case ui::ControlKind::Numeric:
        v = std::make_unique<NumericView>(view, window, c);
        break;
    case ui::ControlKind::ColorNumeric:
        v = std::make_unique<ColorView>(view, window, c);
        break;
    case ui::ControlKind::String:
        v = std::make_unique<StringView>(view, window, c);
        break;
    case ui::ControlKind::TextBox:
        v = std::make_unique<TextBoxView>(view, window, c);
        break;
    case ui::ControlKind::TextMessage:
        v = std::make_unique<TextMessageView>(view, window, c);
        break;
    case ui::ControlKind::CommandButton:
    case ui::ControlKind::PictureButton:
    case ui::ControlKind::ToggleButton:
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::RadioButton:
    case ui::ControlKind::BinarySwitch:
        v = std::make_unique<ButtonView>(view, window, c);
        break;
    case ui::ControlKind::Led:
        v = std::make_unique<LedView>(view, window, c);
        break;
    case ui::ControlKind::Ring:
        v = std::make_unique<RingView>(view, window, c);
        break;
    case ui::ControlKind::ListBox:
        v = std::make_unique<ListBoxView>(view, window, c);
        break;
    case ui::ControlKind::Table:
        v = std::make_unique<TableView>(view, window, c);
        break;
    case ui::ControlKind::Tab:
        v = std::make_unique<TabView>(view, window, c);
        break;
    case ui::ControlKind::Graph:
        v = std::make_unique<GraphView>(view, window, c);
        break;
    case ui::ControlKind::Decoration:
    case ui::ControlKind::Picture:
        v = std::make_unique<DecorationView>(view, window, c);
        break;
    }
    if (v && v->widget_) {
        // The view is fully built here, so the widget's inner parts exist and forwardClicks can
        // reach them.
        if (c.kind != ui::ControlKind::Graph)
            v->forwardClicks(v->widget_);
        if (c.kind == ui::ControlKind::Decoration || c.kind == ui::ControlKind::Picture)
            v->widget_->lower(); // frames lie behind the controls they surround
        // The first sync cannot be done in the base class constructor, where a virtual call would
        // not reach the derived class. As an attribute change it copies geometry, colours and
        // value in one go.
        v->sync(c, ui::Change::ControlAttribute);
    }
    return v;
}

// Takes over the label passed in: it is kept as the one above the widget, or deleted if none is
// wanted. Without one, a plain QLabel is made in the widget's parent. As buddy, the widget gets
// the focus when the label's access key is pressed.
void ControlView::setWidget(QWidget* widget, bool labelAbove, QLabel* label) {
    widget_ = widget;
    labelAbove_ = labelAbove;
    if (labelAbove) {
        label_ = label ? label : new QLabel(widget->parentWidget());
        label_->setBuddy(widget);
    } else {
        delete label;
    }
}

void ControlView::forwardClicks(QWidget* widget) {
    auto* forwarder = new ClickForwarder(view_, panel_, control_, widget);
    widget->installEventFilter(forwarder);
    // The line edit in a numeric field or the viewport of a list gets the mouse events itself, so
    // the children that exist now need the filter too. The forwarder is a child of the widget and
    // goes with it.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(forwarder);
}

void ControlView::sync(const ui::Control& c, ui::Change what) {
    if (!widget_)
        return;
    // Place, visibility and colours are copied only for a change of attributes. The kind's own
    // step comes next, and it decides by its result whether the value is copied too.
    if (what == ui::Change::ControlAttribute)
        syncCommon(c);
    if (syncKind(c, what))
        syncValue(c);
}

// By default any kind of change leads to syncValue. A view that puts work off overrides this and
// returns false.
bool ControlView::syncKind(const ui::Control&, ui::Change) {
    return true;
}

void ControlView::syncColors(const ui::Control& c) {
    QPalette pal = widget_->palette();
    if (!isTransparent(c.textColor))
        setTextColor(pal, QPalette::Text, toQColor(c.textColor));
    // Base is the background of entry fields, lists and tables. Views that colour another role, or
    // none at all, override this method.
    if (!isTransparent(c.backColor))
        pal.setColor(QPalette::Base, toQColor(c.backColor));
    widget_->setPalette(pal);
}

void ControlView::syncCommon(const ui::Control& c) {
    // Negative sizes are taken as 0.
    widget_->setGeometry(c.left, c.top, std::max(0, c.width), std::max(0, c.height));
    widget_->setVisible(c.visible);
    widget_->setEnabled(!c.dimmed);
    syncColors(c);
    // Only list boxes have a heading of this type. If the label has no column codes, the empty
    // text turns it back into a plain label, and it is placed further down like any other.
    if (auto* heading = dynamic_cast<ColumnHeading*>(label_.data())) {
        // A label with column codes heads the list's columns, over the list's whole width.
        const bool columns = hasColumnCodes(c.label);
        heading->setColumns(columns ? c.label : std::string(), c.checkMode);
        if (columns) {
            // This text is never drawn while there are columns, since paintEvent draws the fields
            // instead, but sizeHint() below takes the heading's height from it.
            heading->setText(plainListLabel(c.label));
            heading->setGeometry(c.left, c.top - heading->sizeHint().height() - 1, std::max(0, c.width),
                                 heading->sizeHint().height());
            heading->setVisible(c.visible);
            heading->setEnabled(!c.dimmed);
            return;
        }
    }
    if (label_) {
        label_->setText(accessKeyText(c.label));
        // The size has to be right before the label is moved, as both placements are worked out
        // from it.
        label_->adjustSize();
        // On the left the label ends 4 pixels before the control and is centred on its height: for
        // a control at 100, a label 40 wide starts at 56. Otherwise it stands 1 pixel above, flush
        // with the control's left edge.
        if (c.labelLeft)
            label_->move(c.left - label_->width() - 4, c.top + (c.height - label_->height()) / 2);
        else
            label_->move(c.left, c.top - label_->height() - 1);
        // An empty label is hidden even when its control is visible.
        label_->setVisible(c.visible && !c.label.empty());
        label_->setEnabled(!c.dimmed);
    }
}

} // namespace qtui
