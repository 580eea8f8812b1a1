// "Komunikace" as a Qt dialog over a ring of its own: the rows as they come,
// the filters, the statistics, an export read back and a trace file opened.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "QtTestSupport.h"
#include "TempFolder.h"
#include "comm/InternText.h"
#include "comm/TraceRing.h"
#include "core/TData.h"
#include "trace/TraceReader.h"
#include "ui/qt/TrafficDialog.h"

namespace {

using zktest::QtChild;

// Builds one traced exchange. With status 0, ReplySize is 5 and the text is the success text. Any
// other status gives ReplySize 0 and the no-reply text, though the reply bytes are still filled
// in. Example: status 1 at 9001 µs gives ReceiveUs = 9001 + 800 + 1000 = 10801.
zk::TraceRecord Exchange(std::uint8_t address, std::uint32_t status, std::uint64_t atUs) {
    zk::TraceRecord r;
    r.Address = address;
    r.Command = 0;
    r.RequestSize = 8;
    r.Request = {address, 0, 3, 0, 0, 0, 0, 0};
    r.ReplySize = status == 0 ? 5 : 0;
    r.Reply = {0, 0x12, 0x34, 0x56, 0x78};
    r.Status = status;
    r.Text = zk::InternText(status == 0 ? "V pořádku" : "Modul neodpovídá");
    // Address 1 is traced as coming from the counters window, and every other address from
    // "zksetup".
    r.Caller = zk::InternText(address == 1 ? "Okamžité hodnoty / Čítače" : "zksetup");
    r.SendUs = atUs;
    r.ReceiveUs = atUs + 800 + status * 1000;
    return r;
}

TEST(QtTrafficWindow, ShowsTheRowsAsTheyComeFiltersThemAndExportsAndOpensATrace) {
    zk::TraceRing ring(1000);
    zk::TData record;
    // The dialog watches a ring of its own rather than the process's ring, so only the 30 records
    // below appear.
    zk::TrafficDialog dialog(record, nullptr, &ring);
    zktest::TempFolder folder;
    const QString exported = QString::fromStdString(folder.Path() + "/komunikace.jsonl");
    // Every file question answers with the same path, so the file exported below is also the file
    // that Button5 opens.
    dialog.ChooseFile = [&](zk::TrafficDialog::FileQuestion) { return exported; };
    dialog.show();
    auto* table = QtChild<QTableView>(&dialog, "TableView1");
    // i = 0, 3, …, 27 gives 10 records for address 2 and 20 for address 1. i = 9, 19, 29 gives 3
    // failures. Send times lie 1000 µs apart, starting at 1 µs.
    for (std::uint64_t i = 0; i < 30; ++i)
        ring.Push(Exchange(i % 3 == 0 ? 2 : 1, i % 10 == 9 ? 1 : 0, 1000 * i + 1));
    // The rows reach the table asynchronously from the ring, so the test waits for all 30.
    ASSERT_TRUE(zktest::WaitUntil([&] { return table->model()->rowCount() == 30; }));
    // Row 0 is i = 0, address 2, shown as hex bytes. Row 9 is the first failure, i = 9.
    EXPECT_EQ(table->model()->index(0, 6).data().toString(), "02 00 03 00 00 00 00 00");
    EXPECT_EQ(table->model()->index(0, 7).data().toString(), "00 12 34 56 78");
    EXPECT_EQ(table->model()->index(9, 9).data().toString(), QString::fromUtf8("Modul neodpovídá"));

    auto* statusFilter = QtChild<QComboBox>(&dialog, "ComboBox2");
    statusFilter->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand, as a user's
    // choice would raise it.
    Q_EMIT statusFilter->activated(2);  // failures only
    EXPECT_EQ(table->model()->rowCount(), 3);

    auto* scope = QtChild<QComboBox>(&dialog, "ComboBox4");
    scope->setCurrentIndex(1);
    Q_EMIT scope->activated(1);  // the session: these records are older than a minute
    auto* grid = QtChild<QTableWidget>(&dialog, "Grid1");
    ASSERT_TRUE(zktest::WaitUntil([&] { return grid->rowCount() == 2; })) << "addresses 1 and 2";

    zktest::Click(dialog, "Button3");  // export JSON Lines: the rows shown
    std::ifstream in(exported.toStdString());
    const zk::TraceFileContents contents = zk::ReadTrace(in);
    EXPECT_TRUE(contents.Errors.empty());
    ASSERT_EQ(contents.Records.size(), 3u);
    // Only the 3 filtered rows were exported, and all of them are failures.
    for (const zk::TraceRecord& r : contents.Records) EXPECT_EQ(r.Status, 1u);

    // Resetting the filter to everything first means the 3 rows below come from the opened file,
    // not from the filter.
    statusFilter->setCurrentIndex(0);
    Q_EMIT statusFilter->activated(0);
    zktest::Click(dialog, "Button5");  // open the exported file
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_TRUE(QtChild<QLabel>(&dialog, "StatusPanel1")->text().contains("3"));
}

}  // namespace
