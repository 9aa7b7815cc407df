#pragma once

#include "panelkit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/statustable.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicetransfer.h"
#include "invoice/ui/showinvoices.h"
#include "platform/grid.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QFile>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace bm::recordskit {

// The invoice records over a shown status folder: the application folder with its default lists
// and status table, the invoice records' hooks filled, and the folder `status` shown in fromgrid.
inline void showFolder(const QString& status, std::initializer_list<invoicekit::Cells> records)
{
    g().currentfolderkey = QStringLiteral("ST-") + status;
    panelkit::fillRecordFolder(fromgrid(), records);
    fromgrid().setFixedRows(1);
}

inline void freshRecords()
{
    invoicekit::freshApplicationFolder();
    fillinvoicerecordshooks();
}

// The statuses of the invoice window's list: the status table's, then "Completed".
inline QStringList statusList()
{
    QStringList statuses;
    for (const QStringList& row : defaultStatusTableRows()) {
        if (!row.value(1).isEmpty() && !statuses.contains(row.value(1)))
            statuses.append(row.value(1));
    }
    statuses.append(QStringLiteral("Completed"));
    return statuses;
}

// An item grid holding the shown folder's rows, copied as the opener copies them.
inline std::unique_ptr<Grid> invoiceOf(std::initializer_list<int> rows)
{
    auto items = std::make_unique<Grid>();
    initializeinvoicegrid(*items);
    for (int r : rows) {
        std::optional<Failure> told;
        copyrecordtoinvoicegrid(*items, fromgrid(), r, g().currentfolderkey, true, QStringLiteral("test"), told);
        EXPECT_FALSE(told);
    }
    return items;
}

// The folder file of a status as it is on disk; nothing when there is none.
inline std::unique_ptr<Grid> folderOnDisk(const QString& status)
{
    const QString path = folderfilepath(QStringLiteral("ST-") + status);
    if (!QFile::exists(path))
        return nullptr;
    auto grid = std::make_unique<Grid>();
    grid->LoadGrid(path);
    grid->setColKeysFromRow0();
    return grid;
}

// The record keys of a folder's rows, in order.
inline QStringList keysOf(const Grid* grid)
{
    QStringList keys;
    for (int r = 1; grid && r < grid->Rows(); ++r)
        keys.append(grid->text(r, QStringLiteral("Key")));
    return keys;
}

// Answers the one-line input window with `text` and Ok (or Cancel when there is no text to give).
inline void expectInput(test::ScriptedDialogHost& host, std::optional<QString> text, QString* preset = nullptr)
{
    host.expectDialog("inputform", [text, preset](QDialog& d) {
        auto& box = test::control<QLineEdit>(d, "Text1");
        if (preset)
            *preset = box.text();
        if (!text) {
            test::control<QPushButton>(d, "Command2").click();
            return d.result();
        }
        box.setText(*text);
        test::control<QPushButton>(d, "Command1").click();
        return d.result();
    });
}

// A seller who answers each invoice window that a command waits on: `turn` looks at the shown window
// and names the toolbar button that leaves it, which is clicked with the mouse.
inline void answerInvoiceWindows(QTimer& seller, std::function<const char*(invoiceform&)> turn)
{
    seller.setInterval(0);
    QObject::connect(&seller, &QTimer::timeout, [turn] {
        if (!invoiceformloaded())
            return;
        invoiceform& form = getinvoiceform();
        if (!form.isVisible() || invoiceg().invoicedone || g().dialogcancelled)
            return;
        const char* button = turn(form);
        auto& bar = test::control<QToolBar>(form, "Toolbar1");
        for (QAction* action : bar.actions()) {
            if (action->objectName() == QLatin1String(button)) {
                QWidget* tool = bar.widgetForAction(action);
                QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(tool->width() / 3, tool->height() / 2));
            }
        }
    });
    seller.start();
}

} // namespace bm::recordskit
