// The chart editor: a modal dialog that changes the look of a chart while it
// is shown. Every change acts on the chart at once and stays until the
// program ends; nothing is stored.
#pragma once

#include <QDialog>

#include "plotassist/plot_chart.h"

class QCheckBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace plotassist {

class ChartEditorDialog : public QDialog {
public:
    ChartEditorDialog(PlotChart& chart, QWidget* parent);

    // The editor's fields, for driving it without a person.
    QPushButton* lineColorButton() const { return lineColor_; }
    QSpinBox* lineWidthBox() const { return lineWidth_; }
    QLineEdit* bottomTitleEdit() const { return bottomTitle_; }
    QLineEdit* leftTitleEdit() const { return leftTitle_; }
    QFontComboBox* titleFamilyBox() const { return titleFamily_; }
    QSpinBox* titleHeightBox() const { return titleHeight_; }
    QCheckBox* titleBoldBox() const { return titleBold_; }
    QFontComboBox* labelFamilyBox() const { return labelFamily_; }
    QSpinBox* labelHeightBox() const { return labelHeight_; }
    QCheckBox* labelBoldBox() const { return labelBold_; }
    QSpinBox* marginBox(int side) const { return margins_[side]; } // 0 left, 1 top, 2 right, 3 bottom

    // Sets the series colour as the colour button does after its picker.
    void setLineColor(const QColor& color);

private:
    void showLineColor();

    PlotChart& chart_;
    QPushButton* lineColor_ = nullptr;
    QSpinBox* lineWidth_ = nullptr;
    QLineEdit* bottomTitle_ = nullptr;
    QLineEdit* leftTitle_ = nullptr;
    QFontComboBox* titleFamily_ = nullptr;
    QSpinBox* titleHeight_ = nullptr;
    QCheckBox* titleBold_ = nullptr;
    QFontComboBox* labelFamily_ = nullptr;
    QSpinBox* labelHeight_ = nullptr;
    QCheckBox* labelBold_ = nullptr;
    QSpinBox* margins_[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace plotassist
