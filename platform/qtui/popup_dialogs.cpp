#include "platform/qtui/popup_dialogs.h"

#include "platform/qtui/graph_painter.h"
#include "platform/qtui/menu_views.h"
#include "platform/qtui/panel_window.h"
#include "platform/qtui/qt_conversions.h"
#include "platform/qtui/view.h"
#include "platform/ui/status_codes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qtui {

namespace {

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

// The width a dialog needs for its whole title beside the title bar's icon and buttons.
int titleWidth(const QWidget& dialog, const QString& title) {
    const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    QFont font = dialog.font();
    font.setBold(true); // window managers often draw titles bold
    return QFontMetrics(font).horizontalAdvance(title) + 4 * std::max(bar, 24);
}

// A window manager may cut a box's title, and a screen without one shows none: the box is
// made wide enough for its title, and its body carries the title after the text where the
// text does not hold it already (a box whose question or failure is its title).
void carryTitle(QMessageBox& box, const ui::PopupRequest& r) {
    const QString title = toQString(r.title).trimmed();
    if (!title.isEmpty() && !toQString(r.text).contains(title))
        box.setInformativeText(title);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int runMessage(const ui::PopupRequest& r) {
    QMessageBox box(QMessageBox::NoIcon, toQString(r.title), toQString(r.text), QMessageBox::Ok,
                    dialogParent());
    carryTitle(box, r);
    box.exec();
    return 0;
}

int runConfirm(const ui::PopupRequest& r) {
    QMessageBox box(QMessageBox::Question, toQString(r.title), toQString(r.text),
                    QMessageBox::Yes | QMessageBox::No, dialogParent());
    carryTitle(box, r);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

ui::PopupAnswer runPrompt(const ui::PopupRequest& r) {
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(toQString(r.title));
    dialog.setMinimumWidth(titleWidth(dialog, dialog.windowTitle()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(toQString(r.text), &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(&dialog);
    if (r.maxLength > 0)
        edit->setMaxLength(r.maxLength);
    edit->setText(toQString(r.initialText));
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    ui::PopupAnswer a;
    if (dialog.exec() == QDialog::Accepted) {
        a.status = 0;
        a.text = toStdString(edit->text());
    } else {
        a.status = ui::UIE_CANCELLED;
    }
    return a;
}

// "*.dat;*.swf;*.Z" as name filters: all of them together, then each alone,
// then every file unless the extension is restricted.
QStringList nameFilters(const ui::PopupRequest& r) {
    QStringList patterns;
    for (const QString& part :
         toQString(r.fileTypeList).split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty() && !patterns.contains(p))
            patterns << p;
    }
    const QString fileSpec = toQString(r.defaultFileSpec).trimmed();
    if (patterns.isEmpty() && fileSpec.contains(QLatin1Char('*')))
        patterns << fileSpec;
    QStringList filters;
    if (patterns.size() > 1)
        filters << patterns.join(QLatin1Char(' '));
    for (const QString& p : patterns)
        filters << p;
    if (!r.restrictExtension || filters.isEmpty())
        filters << QStringLiteral("* (*)");
    return filters;
}

QString buttonText(int label) {
    switch (label) {
    case ui::VAL_SAVE_BUTTON:
        return QStringLiteral("Save");
    case ui::VAL_SELECT_BUTTON:
        return QStringLiteral("Select");
    case ui::VAL_LOAD_BUTTON:
        return QStringLiteral("Load");
    default:
        return QStringLiteral("OK");
    }
}

void setUpFileDialog(QFileDialog& dialog, const ui::PopupRequest& r) {
    dialog.setWindowTitle(toQString(r.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, !r.allowMakeDirectory);
    const QString dir = r.defaultDirectory.empty() ? QDir::currentPath() : toQString(r.defaultDirectory);
    dialog.setDirectory(dir);
    if (r.restrictDirectory) {
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                         [&dialog, dir](const QString& entered) {
                             if (QDir(entered) != QDir(dir))
                                 dialog.setDirectory(dir);
                         });
    }
    if (r.kind != ui::PopupKind::DirSelect) {
        const QStringList filters = nameFilters(r);
        dialog.setNameFilters(filters);
        const QString fileSpec = toQString(r.defaultFileSpec).trimmed();
        if (!fileSpec.isEmpty() && fileSpec.contains(QLatin1Char('*'))) {
            for (const QString& f : filters)
                if (f == fileSpec) {
                    dialog.selectNameFilter(f);
                    break;
                }
        } else if (!fileSpec.isEmpty()) {
            dialog.selectFile(fileSpec);
        }
    }
}

// After a change of folder the dialog leaves the focus in its name field, where Ctrl+A selects
// the field's text and a first click on a file only moves the focus: the view of the files
// takes the focus once the new folder's files are listed (at once for a folder listed before).
void focusFilesAfterFolderChange(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return;
    auto filesView = [&dialog]() -> QAbstractItemView* {
        for (const char* name : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(name));
                view && view->isVisible())
                return view;
        return nullptr;
    };
    auto pending = std::make_shared<QString>();
    auto focusIfListed = [&dialog, model, filesView, pending](const QString& path) {
        if (pending->isEmpty() || QDir(path) != QDir(*pending))
            return;
        QAbstractItemView* view = filesView();
        if (!view || (model->rowCount(view->rootIndex()) == 0 && model->canFetchMore(view->rootIndex())))
            return;
        pending->clear();
        if (dialog.isVisible())
            view->setFocus(Qt::OtherFocusReason);
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, focusIfListed);
    QFileDialog* d = &dialog;
    QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog,
                     [d, pending, focusIfListed](const QString& path) {
                         *pending = path;
                         // A folder listed before gives no new loaded signal.
                         QTimer::singleShot(0, d, [focusIfListed, path] { focusIfListed(path); });
                     });
}

// Runs the dialog until the user chooses or may cancel.
bool execFileDialog(QFileDialog& dialog, bool allowCancel) {
    for (;;) {
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            return true;
        if (allowCancel)
            return false;
    }
}

ui::PopupAnswer runFileSelect(const ui::PopupRequest& r) {
    QFileDialog dialog(dialogParent());
    setUpFileDialog(dialog, r);
    // Load and Select choose an existing file; OK and Save also take a new name.
    const bool existing = r.buttonLabel == ui::VAL_LOAD_BUTTON || r.buttonLabel == ui::VAL_SELECT_BUTTON;
    dialog.setFileMode(existing ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(r.buttonLabel == ui::VAL_SAVE_BUTTON ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, buttonText(r.buttonLabel));
    ui::PopupAnswer a;
    if (!execFileDialog(dialog, r.allowCancel)) {
        a.status = ui::VAL_NO_FILE_SELECTED;
        return a;
    }
    const QString path = dialog.selectedFiles().front();
    const QFileInfo info(path);
    a.status = info.exists() && !info.isDir() ? ui::VAL_EXISTING_FILE_SELECTED : ui::VAL_NEW_FILE_SELECTED;
    a.text = toStdString(QDir::toNativeSeparators(path));
    return a;
}

ui::PopupAnswer runMultiFileSelect(const ui::PopupRequest& r) {
    QFileDialog dialog(dialogParent());
    setUpFileDialog(dialog, r);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, buttonText(r.buttonLabel));
    focusFilesAfterFolderChange(dialog);
    ui::PopupAnswer a;
    if (!execFileDialog(dialog, r.allowCancel)) {
        a.status = ui::VAL_NO_FILE_SELECTED;
        return a;
    }
    for (const QString& path : dialog.selectedFiles())
        a.paths.push_back(toStdString(QDir::toNativeSeparators(path)));
    a.status = a.paths.empty() ? ui::VAL_NO_FILE_SELECTED : ui::VAL_EXISTING_FILE_SELECTED;
    return a;
}

ui::PopupAnswer runDirSelect(const ui::PopupRequest& r) {
    QFileDialog dialog(dialogParent());
    setUpFileDialog(dialog, r);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    ui::PopupAnswer a;
    if (!execFileDialog(dialog, r.allowCancel)) {
        a.status = ui::VAL_NO_FILE_SELECTED;
        return a;
    }
    a.status = ui::VAL_EXISTING_FILE_SELECTED;
    a.text = toStdString(QDir::toNativeSeparators(dialog.selectedFiles().front()));
    return a;
}

int runGraph(const ui::PopupRequest& r) {
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(toQString(r.title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* graph = new StaticGraph(r.graphX, r.graphY, &dialog);
    graph->setMinimumSize(480, 320);
    layout->addWidget(graph, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(560, 420);
    dialog.exec();
    return 0;
}

int runMenu(View& view, const ui::PopupRequest& r) {
    QPoint global = QCursor::pos();
    if (PanelWindow* w = view.panelWindow(r.panel))
        global = w->mapToGlobal(QPoint(r.left, r.top));
    return execPopupMenu(r.menuBar, r.menu, global);
}

} // namespace

ui::PopupAnswer QtPopups::answer(const ui::PopupRequest& request) {
    ui::PopupAnswer a;
    switch (request.kind) {
    case ui::PopupKind::Message:
        a.status = runMessage(request);
        break;
    case ui::PopupKind::Confirm:
        a.status = runConfirm(request);
        break;
    case ui::PopupKind::Prompt:
        a = runPrompt(request);
        break;
    case ui::PopupKind::FileSelect:
        a = runFileSelect(request);
        break;
    case ui::PopupKind::MultiFileSelect:
        a = runMultiFileSelect(request);
        break;
    case ui::PopupKind::DirSelect:
        a = runDirSelect(request);
        break;
    case ui::PopupKind::Graph:
        a.status = runGraph(request);
        break;
    case ui::PopupKind::Menu:
        a.status = runMenu(view_, request);
        break;
    }
    return a;
}

// ---------------------------------------------------------------- StaticGraph

StaticGraph::StaticGraph(const std::vector<double>& x, const std::vector<double>& y, QWidget* parent)
    : QWidget(parent) {
    const std::size_t n = std::min(x.size(), y.size());
    ui::Plot plot;
    plot.handle = 1;
    plot.x = sig::DoubleArray::copyOf(x.data(), n);
    plot.yDouble = sig::DoubleArray::copyOf(y.data(), n);
    plot.count = n;
    plot.color = ui::VAL_RED;
    graph_.plots.push_back(std::move(plot));
    graph_.plotAreaColor = ui::VAL_WHITE;
}

void StaticGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const GraphLayout layout = layoutGraph(graph_, size(), graphLabelFont());
    GraphStyle style;
    style.labelFont = graphLabelFont();
    PaintBuffers buffers;
    paintGraph(painter, graph_, layout, style, buffers);
}

} // namespace qtui
