// The widget of one control and its two directions: the model's value and
// attributes mirrored into the widget, the user's input handed to the model's
// user entry points (user_input.h), which raise the events.
//
// One view per control kind: numeric (spin box or slide), colour numeric,
// string, text box, text message, command and picture buttons, toggle, check
// box, radio button, binary switch, LED, ring, list box (check marks and
// column codes), table, tab control (its pages are panel windows), graph,
// decoration and picture. Labels of the kinds that show them above the
// control are drawn there.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/model.h"
#include "platform/ui/observer.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QFontMetrics;
class QLabel;
class QListView;

namespace qtui {

class PanelWindow;
class View;

// One field of a list row with column codes, placed in pixels.
struct ListField {
    QString text;
    int left = 0;
    int width = 0;
};

// Places the fields of a row with column codes, origin being the row's left edge: each at its
// column's pixel position, left, centred or right aligned there. A field that would run past
// right (the row's visible end) ends there instead; a field wider than its column's room is
// moved right rather than over the field before it (a space apart), so long numbers stay
// readable whatever the font; no field starts left of firstFree (after a check box).
std::vector<ListField> layoutListRow(const QFontMetrics& fm, const std::vector<ui::ListColumn>& columns,
                                     int origin, int firstFree, int right);

// The shown fields of row `row` of a list box's widget, as its rows draw them, in the
// viewport's pixels; none for a row without column codes.
std::vector<QRect> listRowFieldRects(const QListView& list, int row);
// Whether the row is drawn as a divider between groups of rows (an empty row of a check list).
bool listRowIsDivider(const QListView& list, int row);

class ControlView {
public:
    static std::unique_ptr<ControlView> create(View& view, PanelWindow& window, const ui::Control& control);
    virtual ~ControlView();
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    int panel() const { return panel_; }
    int control() const { return control_; }
    QWidget* widget() const { return widget_; }

    // Mirrors a change of the model (everything on ControlAttribute).
    void sync(const ui::Control& c, ui::Change what);

protected:
    ControlView(View& view, int panel, int control);
    // Takes the widget (a child of the panel window); labelAbove puts the
    // control's label above it.
    // The control's widget; with labelAbove, its label too (label, or a plain one when none).
    void setWidget(QWidget* widget, bool labelAbove, QLabel* label = nullptr);
    // Mouse clicks on the widget and its children become click events.
    void forwardClicks(QWidget* widget);
    // Kind-specific mirroring.
    virtual void syncValue(const ui::Control& c) = 0;
    // Kind-specific handling of a change before the value is shown; returns
    // false when the value is to be shown later (a list being filled).
    virtual bool syncKind(const ui::Control& c, ui::Change what);
    // Colours of the widget; the default applies text and background colours
    // to the widget's text and base roles.
    virtual void syncColors(const ui::Control& c);

    View& view_;
    const int panel_;
    const int control_;
    QPointer<QWidget> widget_;
    QPointer<QLabel> label_;

private:
    void syncCommon(const ui::Control& c);
    bool labelAbove_ = false;
};

} // namespace qtui
