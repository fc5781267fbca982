/*
 * Opens real Qt dialogs through QtPopups and answers them from inside their own event loops, then
 * checks the status, text or paths that come back. A test first queues a callback with whenShown
 * and then calls ask, which blocks until that callback has closed the dialog. The order matters,
 * because once ask has been entered the test body can do nothing until the dialog is gone. A
 * callback serves one dialog, so loops and second requests queue a fresh one before asking again.
 */
#include "view_fixture.h"

#include "platform/qtui/popup_dialogs.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

using namespace qtuitest;

// The Qt dialogs, answered by the test as a user would answer them.
class Dialogs : public ViewTest {
protected:
    // Acts on the modal dialog once it is shown.
    static void whenShown(std::function<void(QWidget*)> act) {
        // The zero timer does not fire here but when an event loop next runs, which is the
        // dialog's own loop inside ask. By then the dialog is the active modal widget. Since act
        // runs within that loop, it has to close the dialog for ask to return.
        QTimer::singleShot(0, [act] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }

    // A new QtPopups is built on the fixture's view for every request, so no test depends on an
    // object left from an earlier one.
    ui::PopupAnswer ask(const ui::PopupRequest& request) {
        qtui::QtPopups dialogs(view());
        return dialogs.answer(request);
    }

    static ui::PopupRequest request(ui::PopupKind kind, const char* title, const char* text = "") {
        ui::PopupRequest r;
        r.kind = kind;
        r.title = title;
        r.text = text;
        return r;
    }
};

TEST_F(Dialogs, ConfirmAnswersOneForYesAndZeroForNo) {
    for (const bool yes : {true, false}) {
        whenShown([yes](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Quit ORVEX Analysis"));
            EXPECT_EQ(box->text(), QStringLiteral("Are you sure?"));
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(ask(request(ui::PopupKind::Confirm, "Quit ORVEX Analysis", "Are you sure?")).status,
                  yes ? 1 : 0);
    }
}

TEST_F(Dialogs, ABoxsBodyCarriesItsTitleOnlyWhereTheTitleSaysSomethingAndTheBoxIsWideEnoughForIt) {
    struct Case {
        ui::PopupKind kind;
        const char* title;
        const char* text;
        // Compared with the box's informative text; an empty string means that the title must not
        // be repeated there.
        const char* after; // the body's line after the text
    };
    // The two titles that end as sentences, with "?" or ".", are expected again below the text.
    // The others have no closing mark and stay in the title bar alone.
    const Case cases[] = {
        {ui::PopupKind::Confirm, "Are you sure you want to stop batch processing?", "Check yes or no.",
         "Are you sure you want to stop batch processing?"},
        {ui::PopupKind::Message, "Too Many Files Open.", "Aborting", "Too Many Files Open."},
        // A heading stays in the title bar.
        {ui::PopupKind::Message, "File Input Error", "No Data Marker Found", ""},
        {ui::PopupKind::Message, "Batch Finished", "3 files processed", ""},
        // A text that says its title already is not told it twice.
        {ui::PopupKind::Message, "Warning", "Warning: the file is empty", ""},
    };
    for (const Case& c : cases) {
        whenShown([c](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(box->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(box->informativeText(), QString::fromUtf8(c.after));
            // The title is measured in the box's own font, and the box has to be wider than that,
            // so that a long title over a short text such as "Aborting" is not cut off.
            EXPECT_GT(box->width(), QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()));
            box->close();
        });
        // The answer is dropped: these cases are about how the box looks, not about its status.
        ask(request(c.kind, c.title, c.text));
    }
}

TEST_F(Dialogs, APromptTakesAtMostItsLengthAndCancelIsCancelled) {
    ui::PopupRequest r = request(ui::PopupKind::Prompt, "Scale Factor", "Type in the scale factor:");
    r.maxLength = 5;
    whenShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), 5);
        EXPECT_GT(w->width(), QFontMetrics(w->font()).horizontalAdvance(w->windowTitle()) + 96);
        // Eight characters are typed as key presses into a field limited to five, so "fgh" is
        // refused and "abcde" comes back.
        QTest::keyClicks(edit, "abcdefgh");
        static_cast<QDialog*>(w)->accept();
    });
    ui::PopupAnswer a = ask(r);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.text, "abcde");

    // The same request is asked again, so only the way of closing differs: accepting gave 0,
    // rejecting gives UIE_CANCELLED.
    whenShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(ask(r).status, ui::UIE_CANCELLED);
}

TEST_F(Dialogs, AfterAChangeOfFolderTheFileListTakesTheFirstClickAndCtrlA) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("run")));
    const QString run = dir.filePath(QStringLiteral("run"));
    // Three empty files are enough; their number is what the wait for the list and the final count
    // of paths rely on.
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        QFile f(QDir(run).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const bool selectAll : {false, true}) {
        ui::PopupRequest r = request(ui::PopupKind::MultiFileSelect, "Open Multiple ORVEX Files");
        r.defaultDirectory = dir.path().toStdString();
        r.defaultFileSpec = "*.dat";
        r.fileTypeList = "*.dat;*.Z;*.new";
        r.allowCancel = true;
        whenShown([run, selectAll](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // The view of the files the dialog shows (its list or its details).
            QAbstractItemView* list = nullptr;
            // These are the object names QFileDialog gives its own child widgets, so the lookup
            // works on Qt's widget dialog and not on a native one. The visible view is taken
            // because both can exist while one is shown.
            for (const char* name : {"listView", "treeView"})
                if (auto* v = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name));
                    v && v->isVisible())
                    list = v;
            ASSERT_NE(list, nullptr);
            // The folder is entered as a double click on it would: typed into the name field.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(run);
            QTest::keyClick(name, Qt::Key_Return);
            // The file system model fills in the background, so the rows arrive some time after
            // Return. The starting folder holds just "run", so three rows also prove that the list
            // has moved into it.
            ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 3; }));
            QApplication::processEvents();
            // Ctrl+A goes to whichever widget has the focus. Left in the name field, it would
            // select the typed text instead of the files.
            EXPECT_EQ(QApplication::focusWidget(), list)
                << "the file list has the focus, not "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                : std::string("none"));
            if (selectAll) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            } else {
                const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
                // Item views take mouse events on their viewport, and visualRect gives its
                // rectangle in viewport coordinates.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
            }
            QApplication::processEvents();
            // The cast reaches the public QDialog::accept, as QFileDialog declares its own
            // override protected. The call is virtual, so the file dialog's checks still run.
            static_cast<QDialog*>(w)->accept();
            // A dialog that refuses what it holds is cancelled: the test fails, it does not hang.
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
        });
        ui::PopupAnswer a = ask(r);
        EXPECT_EQ(a.status, ui::VAL_EXISTING_FILE_SELECTED) << selectAll;
        // Ctrl+A has to return all three files, the single click just the first row.
        EXPECT_EQ(a.paths.size(), selectAll ? 3u : 1u) << selectAll;
    }
}

TEST_F(Dialogs, AFileChosenIsExistingOrNewAndTheButtonCarriesItsLabel) {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("a.dat")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ui::PopupRequest r = request(ui::PopupKind::FileSelect, "Name of File to Save");
    r.defaultDirectory = dir.path().toStdString();
    r.defaultFileSpec = "*.csv";
    r.fileTypeList = "*.csv";
    r.buttonLabel = ui::VAL_SAVE_BUTTON;
    struct Case {
        const char* name;
        int status;
    };
    // "a.dat" was created above and so counts as existing, although the filter lists only "*.csv".
    // Nothing in the test creates "new.csv", so it counts as new.
    for (const Case c :
         {Case{"a.dat", ui::VAL_EXISTING_FILE_SELECTED}, Case{"new.csv", ui::VAL_NEW_FILE_SELECTED}}) {
        const QString name = QString::fromLatin1(c.name);
        whenShown([name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Name of File to Save"));
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Save"));
            // A bare name is taken relative to the dialog's folder, here defaultDirectory, which
            // is why the answer is compared with the full path.
            dialog->selectFile(name);
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        });
        const ui::PopupAnswer a = ask(r);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(a.text, dir.filePath(name).toStdString());
    }
    whenShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(ask(r).status, ui::VAL_NO_FILE_SELECTED);
}

TEST_F(Dialogs, TheGraphPopupShowsThePointsUntilClosed) {
    ui::PopupRequest r = request(ui::PopupKind::Graph, "Check Popup");
    // The x and y values pair up by index into three points, expected as one plot with a count of
    // 3.
    r.graphX = {1.0, 2.0, 3.0};
    r.graphY = {5.0, 7.0, 6.0};
    whenShown([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Check Popup"));
        auto* graph = w->findChild<qtui::StaticGraph*>();
        ASSERT_NE(graph, nullptr);
        // Asserted rather than expected, since the next line indexes the first plot.
        ASSERT_EQ(graph->graph().plots.size(), 1u);
        EXPECT_EQ(graph->graph().plots[0].count, 3u);
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(ask(r).status, 0);
}

} // namespace
