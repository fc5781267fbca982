/*
 * Builds a modal form from a chart's present look and writes each edit straight back to that
 * chart. The constructor fills the fields first and connects them afterwards, so loading the
 * values changes nothing in the chart. From then on each handler stores one setting in the chart's
 * settings or series and calls refresh() to show it. The dialog holds the chart by reference and
 * keeps no copy to go back to, so the chart must outlive it.
 */
#include "plotassist/chart_editor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "plotassist/qt_make.h"

namespace plotassist {

namespace {

// The range is set before the value because setValue() clamps to the current range: with Qt's
// default of 0 to 99, a margin of 300 would turn into 99. A value outside lo to hi is shown
// clamped, while the chart keeps its own until the box is edited.
QSpinBox* spinBox(int lo, int hi, int value) {
    QSpinBox* box = make<QSpinBox>();
    box->setRange(lo, hi);
    box->setValue(value);
    return box;
}

} // namespace

ChartEditorDialog::ChartEditorDialog(PlotChart& chart, QWidget* parent) : QDialog(parent), chart_(chart) {
    setWindowTitle(QStringLiteral("Chart"));
    setModal(true);
    ChartSettings& s = chart_.settings();
    LineSeries& series = chart_.series();

    QVBoxLayout* layout = make<QVBoxLayout>(this);

    // Series line.
    QGroupBox* lineGroup = make<QGroupBox>(QStringLiteral("Series"));
    QFormLayout* lineForm = make<QFormLayout>(lineGroup);
    lineColor_ = make<QPushButton>();
    lineWidth_ = spinBox(1, 20, series.lineWidth());
    lineForm->addRow(QStringLiteral("Line colour"), lineColor_);
    lineForm->addRow(QStringLiteral("Line width"), lineWidth_);
    layout->addWidget(lineGroup);
    // Needs lineColor_ to exist, since it writes the button's text and style.
    showLineColor();

    // Axis titles and fonts.
    QGroupBox* axisGroup = make<QGroupBox>(QStringLiteral("Axes"));
    QFormLayout* axisForm = make<QFormLayout>(axisGroup);
    bottomTitle_ = make<QLineEdit>(s.bottomTitle);
    leftTitle_ = make<QLineEdit>(s.leftTitle);
    axisForm->addRow(QStringLiteral("Bottom title"), bottomTitle_);
    axisForm->addRow(QStringLiteral("Left title"), leftTitle_);

    // The widget pointers are taken by reference, so one lambda creates the fields for both the
    // title and the label font.
    auto fontRow = [&](const ChartFont& font, QFontComboBox*& family, QSpinBox*& height, QCheckBox*& bold) {
        QHBoxLayout* row = make<QHBoxLayout>();
        family = make<QFontComboBox>();
        family->setCurrentFont(QFont(font.family));
        height = spinBox(4, 96, font.height);
        bold = make<QCheckBox>(QStringLiteral("Bold"));
        bold->setChecked(font.bold);
        // The stretch of 1 gives spare width to the family box alone.
        row->addWidget(family, 1);
        row->addWidget(height);
        row->addWidget(bold);
        return row;
    };
    axisForm->addRow(QStringLiteral("Title font"),
                     fontRow(s.titleFont, titleFamily_, titleHeight_, titleBold_));
    axisForm->addRow(QStringLiteral("Label font"),
                     fontRow(s.labelFont, labelFamily_, labelHeight_, labelBold_));
    layout->addWidget(axisGroup);

    // Margins.
    QGroupBox* marginGroup = make<QGroupBox>(QStringLiteral("Margins"));
    QFormLayout* marginForm = make<QFormLayout>(marginGroup);
    // The order left, top, right, bottom must match names, the sides table further down and the
    // indices of marginBox().
    const int values[4] = {s.margins.left, s.margins.top, s.margins.right, s.margins.bottom};
    const char* names[4] = {"Left", "Top", "Right", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        margins_[i] = spinBox(0, 500, values[i]);
        marginForm->addRow(QString::fromLatin1(names[i]), margins_[i]);
    }
    layout->addWidget(marginGroup);

    QDialogButtonBox* buttons = make<QDialogButtonBox>(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // The Close button has the reject role, so it emits rejected. It is joined to accept() because
    // the edits are already in the chart and there is nothing to cancel.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);

    // Every change goes to the chart at once.
    connect(lineColor_, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(chart_.series().color(), this);
        // getColor() returns an invalid colour when the picker is cancelled, and the series then
        // keeps its colour.
        if (c.isValid())
            setLineColor(c);
    });
    connect(lineWidth_, &QSpinBox::valueChanged, this, [this](int w) {
        chart_.series().setLineWidth(w);
        chart_.refresh();
    });
    connect(bottomTitle_, &QLineEdit::textChanged, this, [this](const QString& t) {
        chart_.settings().bottomTitle = t;
        chart_.refresh();
    });
    connect(leftTitle_, &QLineEdit::textChanged, this, [this](const QString& t) {
        chart_.settings().leftTitle = t;
        chart_.refresh();
    });
    // The member pointer says which ChartFont to write. The handlers capture it by value, as
    // bindFont's parameters are gone by the time a signal arrives.
    auto bindFont = [this](QFontComboBox* family, QSpinBox* height, QCheckBox* bold,
                           ChartFont ChartSettings::*font) {
        connect(family, &QFontComboBox::currentFontChanged, this, [this, font](const QFont& f) {
            (chart_.settings().*font).family = f.family();
            chart_.refresh();
        });
        connect(height, &QSpinBox::valueChanged, this, [this, font](int h) {
            (chart_.settings().*font).height = h;
            chart_.refresh();
        });
        connect(bold, &QCheckBox::toggled, this, [this, font](bool on) {
            (chart_.settings().*font).bold = on;
            chart_.refresh();
        });
    };
    bindFont(titleFamily_, titleHeight_, titleBold_, &ChartSettings::titleFont);
    bindFont(labelFamily_, labelHeight_, labelBold_, &ChartSettings::labelFont);
    int ChartMargins::*sides[4] = {&ChartMargins::left, &ChartMargins::top, &ChartMargins::right,
                                   &ChartMargins::bottom};
    for (int i = 0; i < 4; ++i) {
        // The member pointer is copied into the handler, because sides and i end with the
        // constructor.
        connect(margins_[i], &QSpinBox::valueChanged, this, [this, side = sides[i]](int v) {
            chart_.settings().margins.*side = v;
            chart_.refresh();
        });
    }
}

void ChartEditorDialog::setLineColor(const QColor& color) {
    chart_.series().setColor(color);
    // Must follow setColor(), since the button takes its look from the series and not from the
    // argument.
    showLineColor();
    chart_.refresh();
}

void ChartEditorDialog::showLineColor() {
    const QColor c = chart_.series().color();
    lineColor_->setText(c.name());
    // The button doubles as a colour sample. Lightness runs from 0 to 255, and below 128 the text
    // turns white to stay readable.
    lineColor_->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2")
            .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

} // namespace plotassist
