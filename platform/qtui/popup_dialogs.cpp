/*
 * Answers each popup request of the user-interface model by running a modal Qt dialog or a popup
 * menu and turning the user's choice into a status, a text or a list of paths. QtPopups::answer
 * picks a run function by the request's kind; those that show a dialog build it on the stack,
 * block in its exec() and read the result before it is destroyed. Message, confirm, prompt and
 * graph dialogs go through execOver, which centres them over their owner, while the three file and
 * folder popups share setUpFileDialog and execFileDialog. StaticGraph fills its graph once when it
 * is built and lays it out again at each paint.
 */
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
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qtui {

namespace {

// The window a popup belongs to: its owner's (ui::PopupRequest::owner), else the active one.
QWidget* ownerWindow(const View& view, const ui::PopupRequest& r) {
    // A hidden or missing owner window falls through to the active window. That may be null as
    // well, so whoever calls this must accept a null owner.
    if (r.owner > 0)
        if (PanelWindow* w = view.panelWindow(r.owner); w && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

// The width a dialog needs for its whole title beside the title bar's icon and buttons.
int titleWidth(const QWidget& dialog, const QString& title) {
    // Four squares of the title bar's height are allowed beside the text, each at least 24 pixels
    // wide. With a bar of 30 a title of 200 pixels asks for 200 + 4 * 30 = 320.
    const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    QFont font = dialog.font();
    font.setBold(true); // window managers often draw titles bold
    return QFontMetrics(font).horizontalAdvance(title) + 4 * std::max(bar, 24);
}

// Moves a dialog, its frame included, so that it stands centred over its owner's window (its
// frame included), kept inside the owner's screen. Before the window manager has framed the
// dialog its frame is taken to be as thick as the owner's.
void centreOver(QWidget& dialog, const QWidget* owner) {
    // Without an owner the dialog stays where Qt puts it.
    if (!owner)
        return;
    const QRect ownerFrame = drawnFrame(*owner);
    const QRect ownerClient = owner->geometry();
    const QRect dialogFrame = drawnFrame(dialog);
    QSize frameSize = dialogFrame.size();
    // Equal rectangles mean that no frame is known yet, so the owner's is borrowed: an owner drawn
    // as 808 x 630 around a client area of 800 x 600 adds 8 and 30 to the dialog's size. Once the
    // dialog has its own frame the measured size is used.
    if (dialogFrame == dialog.geometry())
        frameSize = dialog.size() + (ownerFrame.size() - ownerClient.size());
    QPoint topLeft = ownerFrame.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp forbids: a frame 1200 wide in
        // an area from 0 to 1023 gives 1024 - 1200 = -176, raised to 0, so the left edge stays on
        // the screen.
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - frameSize.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - frameSize.height())));
    }
    // move() places the corner of the frame and not of the client area, which is why topLeft was
    // worked out from frame sizes.
    dialog.move(topLeft);
}

// Runs a dialog centred over its owner: placed before it is shown, and once more when it is
// shown, when its own size and frame are known.
int execOver(QDialog& dialog, const QWidget* owner) {
    // An explicit resize(), such as runGraph's, sets WA_Resized, and adjustSize() would throw that
    // size away. Other dialogs get the size of their contents here, because centring needs it
    // before the dialog is shown.
    if (!dialog.testAttribute(Qt::WA_Resized)) {
        if (dialog.layout())
            dialog.layout()->activate();
        dialog.adjustSize();
    }
    centreOver(dialog, owner);
    QPointer<const QWidget> ownerGuard(owner);
    // The timer fires when the event loop inside exec() runs, after the dialog is shown. It is
    // tied to the dialog, so it cannot fire once the dialog is gone, and the guard turns null
    // should the owner be destroyed in the meantime.
    QTimer::singleShot(0, &dialog, [&dialog, ownerGuard] {
        if (ownerGuard)
            centreOver(dialog, ownerGuard.data());
    });
    return dialog.exec();
}

// A window manager may cut a box's title, and a screen without one shows none: the box is
// made wide enough for its title, and its body carries the title after its text where the
// title carries the question or the message (ui::titleCarriesMessage), or as its text when it
// has none.
void carryTitle(QMessageBox& box, const ui::PopupRequest& r) {
    const QString title = toQString(r.title).trimmed();
    if (ui::titleCarriesMessage(r.title, r.text)) {
        if (toQString(r.text).trimmed().isEmpty())
            box.setText(title);
        else
            box.setInformativeText(title);
    }
    // A message box fixes its size from its own grid layout, so a minimum width set on the box
    // would not hold. A spacer without height, in a new last row across all columns, widens the
    // grid instead, and the grid owns it from then on. With a layout of another kind the width is
    // left alone.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// The answer is 0 however the box is closed, since a message offers no choice to report.
int runMessage(const View& view, const ui::PopupRequest& r) {
    QWidget* owner = ownerWindow(view, r);
    QMessageBox box(QMessageBox::NoIcon, toQString(r.title), toQString(r.text), QMessageBox::Ok, owner);
    carryTitle(box, r);
    execOver(box, owner);
    return 0;
}

int runConfirm(const View& view, const ui::PopupRequest& r) {
    QWidget* owner = ownerWindow(view, r);
    QMessageBox box(QMessageBox::Question, toQString(r.title), toQString(r.text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    carryTitle(box, r);
    // Enter answers Yes, while Escape and closing the window count as No, so a question that is
    // dismissed gives 0.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return execOver(box, owner) == QMessageBox::Yes ? 1 : 0;
}

ui::PopupAnswer runPrompt(const View& view, const ui::PopupRequest& r) {
    QWidget* owner = ownerWindow(view, r);
    QDialog dialog(owner);
    dialog.setWindowTitle(toQString(r.title));
    // A plain dialog keeps a minimum width, so it needs no spacer as carryTitle adds for a message
    // box.
    dialog.setMinimumWidth(titleWidth(dialog, dialog.windowTitle()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(toQString(r.text), &dialog);
    // Left to itself a label guesses whether its text is rich text; a prompt with tags in it would
    // then lose them instead of showing them as written.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(&dialog);
    // A limit of 0 or less leaves the line edit's own limit in place. A longer initial text is cut
    // to the limit: with 4, "abcdef" starts as "abcd".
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
    // The line edit belongs to the dialog, which lives until this function returns, so its text
    // can still be read after exec(). On cancel the typed text is dropped and just the status is
    // set.
    if (execOver(dialog, owner) == QDialog::Accepted) {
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
    // The example above gives "*.dat *.swf *.Z", "*.dat", "*.swf", "*.Z" and, when the extension
    // is not restricted, "* (*)". A single pattern is listed once, without a joined entry.
    QStringList patterns;
    for (const QString& part :
         toQString(r.fileTypeList).split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty() && !patterns.contains(p))
            patterns << p;
    }
    // A file spec with a wildcard serves as the pattern when the type list gave none; otherwise it
    // adds nothing here and setUpFileDialog merely looks for it among the filters.
    const QString fileSpec = toQString(r.defaultFileSpec).trimmed();
    if (patterns.isEmpty() && fileSpec.contains(QLatin1Char('*')))
        patterns << fileSpec;
    QStringList filters;
    if (patterns.size() > 1)
        filters << patterns.join(QLatin1Char(' '));
    for (const QString& p : patterns)
        filters << p;
    // The second condition keeps the list from being empty: a restricted request that names no
    // pattern still gets the filter for every file.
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

// Applies what the three file popups have in common. The callers set the file mode, and where they
// need it the accept mode and button label, afterwards.
void setUpFileDialog(QFileDialog& dialog, const ui::PopupRequest& r) {
    dialog.setWindowTitle(toQString(r.title));
    // Qt's own dialog is required: focusFilesAfterFolderChange looks for the file model and the
    // views among its child objects, which a native dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // An existing file is reported through the answer's status, and the caller decides what to
    // ask. Were Qt to confirm as well, a caller such as askPdfFile in print_dialog.cpp would make
    // the user answer twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Read-only takes away the creation of folders, and with it renaming and deleting inside the
    // dialog.
    dialog.setOption(QFileDialog::ReadOnly, !r.allowMakeDirectory);
    const QString dir = r.defaultDirectory.empty() ? QDir::currentPath() : toQString(r.defaultDirectory);
    dialog.setDirectory(dir);
    // A restricted dialog cannot stop the user from entering another folder, so it goes straight
    // back. Folders are compared as QDir, so another spelling of the same path does not count as
    // leaving, and dir is captured by value because the connection outlives this function.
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
        // A spec with a wildcard chooses a filter, and one without is a file name to fill in. For
        // the types "*.dat;*.swf" the spec "*.swf" selects the third entry, after the joined one
        // and "*.dat". A wildcard that matches no entry exactly leaves the selection as it was.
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
    // The dialog holds a list view and a detail view under these object names, and shows one of
    // them at a time. The lookup is repeated at each use because the user can switch between them.
    auto filesView = [&dialog]() -> QAbstractItemView* {
        for (const char* name : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(name));
                view && view->isVisible())
                return view;
        return nullptr;
    };
    // Holds the folder whose files are still awaited, and is empty when there is none. Both
    // handlers below use it after this function has returned, hence the shared ownership.
    auto pending = std::make_shared<QString>();
    auto focusIfListed = [&dialog, model, filesView, pending](const QString& path) {
        // The model also reports folders other than the one entered. Clearing pending after a
        // success keeps a later reload of the same folder from taking the focus away from the name
        // field.
        if (pending->isEmpty() || QDir(path) != QDir(*pending))
            return;
        QAbstractItemView* view = filesView();
        // No rows while the model can still fetch some means that the folder has not been read
        // yet. Pending stays set, so the next loaded signal tries again; a folder that was read
        // and is empty passes.
        if (!view || (model->rowCount(view->rootIndex()) == 0 && model->canFetchMore(view->rootIndex())))
            return;
        pending->clear();
        if (dialog.isVisible())
            view->setFocus(Qt::OtherFocusReason);
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, focusIfListed);
    QFileDialog* d = &dialog;
    // The attempt waits for the event loop, when the code that changed the folder has returned and
    // has made its own change of focus.
    QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog,
                     [d, pending, focusIfListed](const QString& path) {
                         *pending = path;
                         // A folder listed before gives no new loaded signal.
                         QTimer::singleShot(0, d, [focusIfListed, path] { focusIfListed(path); });
                     });
}

// Runs the dialog until the user chooses or may cancel.
bool execFileDialog(QFileDialog& dialog, bool allowCancel) {
    // A dialog that may not be cancelled is run again as the same object, so its folder is kept.
    // Accepting without any selected file is treated as a cancel. True guarantees at least one
    // selected file, which the callers' front() relies on.
    for (;;) {
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            return true;
        if (allowCancel)
            return false;
    }
}

ui::PopupAnswer runFileSelect(const View& view, const ui::PopupRequest& r) {
    QFileDialog dialog(ownerWindow(view, r));
    setUpFileDialog(dialog, r);
    // Load and Select choose an existing file; OK and Save also take a new name.
    const bool existing = r.buttonLabel == ui::VAL_LOAD_BUTTON || r.buttonLabel == ui::VAL_SELECT_BUTTON;
    dialog.setFileMode(existing ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(r.buttonLabel == ui::VAL_SAVE_BUTTON ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    // The label replaces the Open or Save that the accept mode would show.
    dialog.setLabelText(QFileDialog::Accept, buttonText(r.buttonLabel));
    ui::PopupAnswer a;
    if (!execFileDialog(dialog, r.allowCancel)) {
        a.status = ui::VAL_NO_FILE_SELECTED;
        return a;
    }
    const QString path = dialog.selectedFiles().front();
    const QFileInfo info(path);
    // A path counts as existing when something other than a folder is there; otherwise it is
    // reported as a new name.
    a.status = info.exists() && !info.isDir() ? ui::VAL_EXISTING_FILE_SELECTED : ui::VAL_NEW_FILE_SELECTED;
    a.text = toStdString(QDir::toNativeSeparators(path));
    return a;
}

// The chosen files go into paths and text is not set. The focus helper is used here so that Ctrl+A
// in a newly entered folder selects files.
ui::PopupAnswer runMultiFileSelect(const View& view, const ui::PopupRequest& r) {
    QFileDialog dialog(ownerWindow(view, r));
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

// A chosen folder is reported with the status of an existing file. The request's button label is
// not used, so Qt's own stays.
ui::PopupAnswer runDirSelect(const View& view, const ui::PopupRequest& r) {
    QFileDialog dialog(ownerWindow(view, r));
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

int runGraph(const View& view, const ui::PopupRequest& r) {
    QWidget* owner = ownerWindow(view, r);
    QDialog dialog(owner);
    dialog.setWindowTitle(toQString(r.title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* graph = new StaticGraph(r.graphX, r.graphY, &dialog);
    graph->setMinimumSize(480, 320);
    // The stretch of 1 gives the graph the height gained when the user enlarges the dialog, while
    // the button row keeps its own.
    layout->addWidget(graph, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(560, 420);
    execOver(dialog, owner);
    return 0;
}

// The position is given in pixels of the panel's window and is mapped to the screen. Without such
// a window the menu opens at the mouse pointer.
int runMenu(View& view, const ui::PopupRequest& r) {
    QPoint global = QCursor::pos();
    if (PanelWindow* w = view.panelWindow(r.panel))
        global = w->mapToGlobal(QPoint(r.left, r.top));
    return execPopupMenu(r.menuBar, r.menu, global);
}

} // namespace

// Blocks until the user has answered. Kinds with a plain number fill in the status alone, and the
// others replace the whole answer.
ui::PopupAnswer QtPopups::answer(const ui::PopupRequest& request) {
    ui::PopupAnswer a;
    switch (request.kind) {
    case ui::PopupKind::Message:
        a.status = runMessage(view_, request);
        break;
    case ui::PopupKind::Confirm:
        a.status = runConfirm(view_, request);
        break;
    case ui::PopupKind::Prompt:
        a = runPrompt(view_, request);
        break;
    case ui::PopupKind::FileSelect:
        a = runFileSelect(view_, request);
        break;
    case ui::PopupKind::MultiFileSelect:
        a = runMultiFileSelect(view_, request);
        break;
    case ui::PopupKind::DirSelect:
        a = runDirSelect(view_, request);
        break;
    case ui::PopupKind::Graph:
        a.status = runGraph(view_, request);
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
    // Coordinates of unequal length are cut to the shorter: 5 x values with 3 y values give 3
    // points, so nothing is read past the end of either.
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

// The layout is computed from the current size at each paint, so resizing needs no handler of its
// own. Layout and style take the same font, so that the labels fit the room set aside for them.
void StaticGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const GraphLayout layout = layoutGraph(graph_, size(), graphLabelFont());
    GraphStyle style;
    style.labelFont = graphLabelFont();
    PaintBuffers buffers;
    paintGraph(painter, graph_, layout, style, buffers);
}

} // namespace qtui
