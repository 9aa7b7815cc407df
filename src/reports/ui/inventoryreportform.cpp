/*
 * Lets the seller set up the inventory report from three stored layouts and write it. The layouts
 * share one FieldChoice, and m_currentlayout says which file the lists on screen belong to. A
 * switch saves the lists under the old number before it reads the new file, so number and lists
 * must change together. Command5 saves the layout too, then writes the report with the window
 * disabled and closes it unless nothing was done.
 */
#include "reports/ui/inventoryreportform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "reports/inventoryreport.h"

#include <QApplication>
#include <QShowEvent>

namespace bm {

QString inventorylayoutpath(int n)
{
    return g().apppath + QStringLiteral("/Post/Config/Inv_Report_") + QString::number(n) + QStringLiteral(".cfg");
}

inventoryreportform::inventoryreportform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Built between setupUi(), which creates the widgets it refers to, and initialize(), which
    // shows the lists through it.
    m_lists.emplace(*List1, *List2, m_choice);
    connect(Command1, &QPushButton::clicked, this, &inventoryreportform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inventoryreportform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &inventoryreportform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &inventoryreportform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &inventoryreportform::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &inventoryreportform::Command6_Click);
    connect(Option1, &QRadioButton::clicked, this, [this] { Option_Click(1); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option_Click(2); });
    connect(Option3, &QRadioButton::clicked, this, [this] { Option_Click(3); });
    connect(List1, &QListWidget::itemDoubleClicked, this, &inventoryreportform::Command1_Click);
    connect(List2, &QListWidget::itemDoubleClicked, this, &inventoryreportform::Command2_Click);
    initialize();
}

void inventoryreportform::initialize()
{
    // Read before the number is set: Option_Click(1) below first saves the lists under the current
    // number, so they must already hold layout 1.
    readreportcfg(1);
    m_currentlayout = 1;
    Combo1->clear();
    for (int size = 1; size <= 5; ++size)
        Combo1->addItem(QString::number(size));
    Combo1->setCurrentText(QString::number(settings().reportfontsize));
    Option1->setChecked(true);
    // setChecked() does not emit clicked, so the handler is called by hand.
    Option_Click(1);
}

void inventoryreportform::loadall()
{
    // Assigned in place, since m_lists keeps a reference to this object.
    m_choice = FieldChoice{};
    m_choice.available = inventoryreportfields();
}

// Starts from the full field list and moves the stored fields across. A missing or unreadable file
// leaves the chosen list empty. m_currentlayout is left to the caller.
void inventoryreportform::readreportcfg(int n)
{
    loadall();
    std::optional<QStringList> lines;
    try {
        lines = readfieldlayout(inventorylayoutpath(n));
    } catch (const FieldLayoutError& e) {
        dialogs().message(e.message(), QStringLiteral("Report Layout Not Read"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    }
    if (lines)
        m_choice.choose(*lines);
    m_lists->show();
}

void inventoryreportform::savereportcfg(int n)
{
    // The file keeps its old fields when the list is empty, so a layout cleared on screen comes
    // back when it is next read.
    if (m_choice.chosen.isEmpty())
        return;
    try {
        writefieldlayout(inventorylayoutpath(n), m_choice.chosen);
    } catch (const FieldLayoutError&) {
        // The old layout stays; the report is written from the lists on the screen all the same.
    }
}

void inventoryreportform::Command1_Click()
{
    m_lists->add();
}

void inventoryreportform::Command2_Click()
{
    m_lists->remove();
}

void inventoryreportform::Command3_Click()
{
    m_lists->moveUp();
}

void inventoryreportform::Command4_Click()
{
    m_lists->moveDown();
}

void inventoryreportform::Command5_Click()
{
    if (m_choice.chosen.isEmpty()) {
        dialogs().message(QStringLiteral("Select Fields for this Report"), QStringLiteral("No Fields Selected"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    savereportcfg(m_currentlayout);
    const int size = Combo1->currentText().toInt();
    // toInt() gives 0 for text that is no number, so such text leaves the stored size alone, as a
    // 6 would.
    if (size >= 1 && size <= 5)
        setSetting(&Settings::reportfontsize, static_cast<std::int16_t>(size));
    // The window takes no click while the report is written (its progress lets events through).
    setEnabled(false);
    std::vector<Failure> told;
    const InventoryReportWritten written = writeinventoryreport(m_choice.chosen, stripReturns(), told);
    setEnabled(true);
    // The boxes first: a page whose items are left empty is read knowing why.
    showFailures(told);
    // The page is opened for WithPage alone; the test below closes the window for any result but
    // Nothing.
    if (written == InventoryReportWritten::WithPage)
        shellx(inventorypagepath(), QStringLiteral("open"));
    // With no item selected (or the inventory not shown) nothing was done: the window stays.
    if (written != InventoryReportWritten::Nothing)
        accept();
}

void inventoryreportform::Command6_Click()
{
    // Drops the changes on screen, but layouts already saved by switching between the options stay
    // saved.
    reject();
}

void inventoryreportform::Option_Click(int k)
{
    // 0 means no layout has been loaded yet. Going from 1 to 2 writes the lists to file 1, sets
    // the number to 2 and reads file 2; setting the number first would store layout 1 in file 2.
    if (m_currentlayout > 0)
        savereportcfg(m_currentlayout);
    m_currentlayout = k;
    readreportcfg(k);
}

void inventoryreportform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Option1->setFocus();
}

void showinventoryreportform()
{
    inventoryreportform form(QApplication::activeWindow());
    dialogs().exec(form);
}

} // namespace bm
