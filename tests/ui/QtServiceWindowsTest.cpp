// The module search and backup windows as Qt dialogs, opened from the main
// window's "Servis" menu against the simulator.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "TempFolder.h"
#include "comm/ConnectionSetup.h"
#include "comm/ModuleLink.h"
#include "core/SettingsFile.h"
#include "protocol/ConfigMap.h"
#include "service/ModuleSnapshot.h"
#include "ui/qt/ConfigBackupDialog.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/ModuleScanDialog.h"

namespace {

using zktest::Click;
using zktest::QtChild;

// Adds its own temporary folder for backup files, kept apart from the settings folder that the
// base fixture creates and points the program at.
class QtServiceWindows : public zktest::QtMainWindowFixture {
protected:
    // The status texts the tests compare against begin with a space, so the comparisons are
    // against the label's whole text.
    static QString Status(QDialog& dialog) {
        return QtChild<QLabel>(&dialog, "StatusPanel1")->text();
    }
    // Every field is named for assistive technology: by a label that is its
    // buddy, by its accessible name, or by its own text.
    static void ExpectEveryFieldNamed(QDialog& dialog) {
        // Buddies are collected first so that a field named only by a label pointing at it counts
        // as named when the fields are checked below.
        QSet<QWidget*> buddies;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() != nullptr) buddies.insert(label->buddy());
        for (QWidget* field : dialog.findChildren<QWidget*>()) {
            // Inputs are line edits, combo boxes, tables, progress bars and every QAbstractButton,
            // so check boxes count alongside push buttons.
            const bool input = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                               qobject_cast<QTableWidget*>(field) ||
                               qobject_cast<QProgressBar*>(field) ||
                               qobject_cast<QAbstractButton*>(field);
            // Skipped: non-inputs, parentless widgets, widgets whose parent is a table, widgets
            // without an object name, and widgets whose name starts with "qt_".
            if (!input || field->parent() == nullptr ||
                qobject_cast<QTableWidget*>(field->parentWidget()) ||
                field->objectName().isEmpty() || field->objectName().startsWith("qt_"))
                continue;
            const auto* button = qobject_cast<QAbstractButton*>(field);
            // Only a button may be named by its visible text; any other field needs a buddy label
            // or an accessible name.
            const bool named = buddies.contains(field) || !field->accessibleName().isEmpty() ||
                               (button != nullptr && !button->text().isEmpty());
            EXPECT_TRUE(named) << field->objectName().toStdString();
        }
    }

    // The table as a technician reads it: no title or cell cut, the title
    // in bold too (as when a row is chosen), and no empty band on the right.
    static void ExpectColumnsFitAndFill(QTableWidget* grid) {
        QHeaderView* header = grid->horizontalHeader();
        QFont bold = header->font();
        bold.setBold(true);
        // The header margin applies on both sides of a title, hence the factor of two.
        const int margins =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QAbstractItemView* view = grid;
        const int last = header->count() - 1;
        ASSERT_GE(last, 0);
        for (int c = 0; c <= last; ++c) {
            const QString title = grid->horizontalHeaderItem(c)->text();
            // A column is wide enough only if it fits its cells, the header's own hint and the
            // bold title with margins; e.g. a bold title 60 px wide with a 4 px margin needs at
            // least 68 px, even if the cells need less.
            const int needed = std::max({view->sizeHintForColumn(c), header->sectionSizeHint(c),
                                         QFontMetrics(bold).horizontalAdvance(title) + margins});
            EXPECT_GE(header->sectionSize(c), needed) << title.toStdString();
        }
        // The right edge of the last section must reach the viewport's width, which rules out an
        // empty band after the last column.
        EXPECT_GE(header->sectionViewportPosition(last) + header->sectionSize(last),
                  grid->viewport()->width());
    }
    // A progress bar as wide as the table above it, from edge to edge.
    static void ExpectSpansTheWindow(QDialog& dialog) {
        auto* bar = QtChild<QProgressBar>(&dialog, "ProgressBar1");
        auto* grid = QtChild<QTableWidget>(&dialog, "Grid1");
        // Both the left and the right edges must match, so equal widths alone at an offset fail.
        EXPECT_EQ(bar->geometry().left(), grid->geometry().left());
        EXPECT_EQ(bar->geometry().right(), grid->geometry().right());
    }

    zktest::TempFolder files;
};

TEST_F(QtServiceWindows, SearchFindsTheModuleAndConnectsToIt) {
    // The dialog is cast to the concrete type, so the window this menu item opens must be a
    // ModuleScanDialog.
    zktest::WithMenuDialog<zk::ModuleScanDialog>(
        *window, "VyhledaniModulu1", [&](zk::ModuleScanDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Vyhledání modulů"));
            ExpectEveryFieldNamed(dialog);
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label2")->buddy(),
                      QtChild<QLineEdit>(&dialog, "Edit1"));
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label4")->buddy(),
                      QtChild<QComboBox>(&dialog, "ComboBox1"));
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Panel1")->text(),
                      QString::fromUtf8("Standardní COMx (Trelbus-2), COM1"));
            // With the default address range the search is estimated at 37 s; lowering the last
            // address to 2 below brings it to 1 s.
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label5")->text(),
                      QString::fromUtf8("Vyhledání potrvá nejvýše 37 s."));
            // Connecting stays disabled until a row of the result table is chosen.
            EXPECT_FALSE(QtChild<QPushButton>(&dialog, "Button3")->isEnabled());

            auto* last = QtChild<QLineEdit>(&dialog, "Edit2");
            last->selectAll();
            QTest::keyClicks(last, "2");
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label5")->text(),
                      QString::fromUtf8("Vyhledání potrvá nejvýše 1 s."));
            Click(dialog, "Button1");
            // The status is read right after the click, so the search has finished by the time
            // Click returns.
            EXPECT_EQ(Status(dialog), QString::fromUtf8(" Nalezeno modulů: 1."));
            auto* grid = QtChild<QTableWidget>(&dialog, "Grid1");
            ASSERT_EQ(grid->rowCount(), 1);
            EXPECT_EQ(grid->item(0, 0)->text(), "1");
            EXPECT_EQ(grid->item(0, 2)->text(), "ZK-4411");
            EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), QString::fromUtf8("Poznámka"));
            ExpectColumnsFitAndFill(grid);
            ExpectSpansTheWindow(dialog);
            // Widening the window by 120 px and letting the event loop run for 50 ms lets the
            // layout settle, so the columns must still fit and fill after a resize.
            dialog.resize(dialog.width() + 120, dialog.height());
            QTest::qWait(50);
            ExpectColumnsFitAndFill(grid);

            grid->setCurrentCell(0, 0);
            ASSERT_TRUE(QtChild<QPushButton>(&dialog, "Button3")->isEnabled());
            Click(dialog, "Button3");
            EXPECT_TRUE(
                Status(dialog).startsWith(QString::fromUtf8(" Připojení úspěšně inicializováno.")));
            Click(dialog, "Button5");
            // Button5 closes the dialog; the macro keeps processing events for up to 2000 ms until
            // it is hidden.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
        });
    // The connection made from the search window stays in the main window's data after the dialog
    // is gone, and its status panels show the found module.
    EXPECT_TRUE(zk::ConnectionUsable(*window->Logic().Data()));
    EXPECT_EQ(window->StatusPanel(1)->text(), " Adresa  1");
    EXPECT_EQ(window->StatusPanel(0)->text(), QString::fromUtf8(" Modul  ZK-4411  v.1.03"));
}

TEST_F(QtServiceWindows, BackupAndCompareThroughTheFileQuestions) {
    zk::TData& data = *window->Logic().Data();
    // Connecting directly, without the connection window, gives the backup window a usable
    // connection as soon as it opens.
    ASSERT_TRUE(zk::ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
    const std::string file = files.Path() + "/zaloha.json";
    zktest::WithMenuDialog<zk::ConfigBackupDialog>(
        *window, "ZalohaKonfigurace1", [&](zk::ConfigBackupDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Záloha konfigurace"));
            ExpectEveryFieldNamed(dialog);
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Label2")->buddy(),
                      QtChild<QTableWidget>(&dialog, "Grid1"));
            EXPECT_EQ(QtChild<QLabel>(&dialog, "Panel1")->text(),
                      QString::fromUtf8("ZK-4411  v.1.03, adresa 1, 9600 Bd"));
            EXPECT_FALSE(QtChild<QPushButton>(&dialog, "Button5")->isEnabled());

            // Records each file question in order, so the test can check that backing up asks to
            // save and comparing asks to open.
            std::vector<zk::ConfigBackupDialog::FileQuestion> asked;
            dialog.ChooseFile = [&](zk::ConfigBackupDialog::FileQuestion question) {
                asked.push_back(question);
                return QString::fromStdString(file);
            };
            Click(dialog, "Button1");
            EXPECT_EQ(Status(dialog),
                      QString::fromStdString(" Záloha uložena do " + file + " (1202 buněk)."));
            EXPECT_EQ(QtChild<QProgressBar>(&dialog, "ProgressBar1")->value(), 1205);
            // The comparison reads the file just written, so module and backup are expected to
            // match.
            Click(dialog, "Button2");
            EXPECT_EQ(Status(dialog), QString::fromUtf8(" Modul a záloha se shodují."));
            EXPECT_EQ(asked, (std::vector<zk::ConfigBackupDialog::FileQuestion>{
                                 zk::ConfigBackupDialog::FileQuestion::SaveBackup,
                                 zk::ConfigBackupDialog::FileQuestion::OpenBackup}));

            // Without a file chosen a button does nothing.
            dialog.ChooseFile = [](zk::ConfigBackupDialog::FileQuestion) { return QString(); };
            // Because ChooseFile now returns an empty string, the click does nothing and the
            // status keeps the comparison's earlier text.
            Click(dialog, "Button4");
            EXPECT_EQ(Status(dialog), QString::fromUtf8(" Modul a záloha se shodují."));
        });
    // The file is checked after the dialog has closed, so what the backup wrote persists beyond
    // the window.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(QtServiceWindows, TheDifferencesFillTheTableAndTheProgressBarSpansTheWindow) {
    zk::TData& data = *window->Logic().Data();
    ASSERT_TRUE(zk::ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
    const std::string file = files.Path() + "/zaloha.json";
    zktest::WithMenuDialog<zk::ConfigBackupDialog>(
        *window, "ZalohaKonfigurace1", [&](zk::ConfigBackupDialog& dialog) {
            dialog.ChooseFile = [&](zk::ConfigBackupDialog::FileQuestion) {
                return QString::fromStdString(file);
            };
            Click(dialog, "Button1");
            // Writing a different value to one module cell after the backup gives the comparison
            // exactly one difference, hence the single table row.
            zk::DriverModuleLink link(data, 1);
            ASSERT_TRUE(zk::WriteCellChecked(link, zk::AinRangeCell(3), 7).Ok());
            Click(dialog, "Button2");
            auto* grid = QtChild<QTableWidget>(&dialog, "Grid1");
            ASSERT_EQ(grid->rowCount(), 1);
            ExpectColumnsFitAndFill(grid);
            ExpectSpansTheWindow(dialog);
            // As in the search test, the filled table is resized and checked again so that the
            // columns still fit and reach the right edge.
            dialog.resize(dialog.width() + 120, dialog.height());
            QTest::qWait(50);
            ExpectColumnsFitAndFill(grid);
        });
}

}  // namespace
