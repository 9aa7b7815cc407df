/*
 * Edits the three stored field layouts one at a time in a pair of lists. The layout on screen
 * lives in m_choice, which m_lists displays and changes, while m_currentlayout names the file it
 * belongs to. Switching layouts stores the old choice before loading the next, and Command5_Click
 * stores it again before it accepts the dialog or calls the owner's callbacks.
 */
#include "reports/ui/reportsetupform.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/dialogs.h"

#include <QShowEvent>

namespace bm {

QString researchlayoutpath(int n)
{
    return g().apppath + QStringLiteral("/Reports/Research_") + QString::number(n) + QStringLiteral(".cfg");
}

QStringList defaultresearchfields()
{
    return {QStringLiteral("Item #"),    QStringLiteral("Description"), QStringLiteral("Qty"),
            QStringLiteral("Total Charges"), QStringLiteral("Invoice #"), QStringLiteral("Status"),
            QStringLiteral("Status Date")};
}

reportsetupform::reportsetupform(const QStringList& gridHeadings, QWidget* parent)
    : QDialog(parent)
    , m_headings(gridHeadings)
{
    setupUi(this);
    // Built only now because List1 and List2 do not exist before setupUi; initialize() below
    // already needs it to show the first layout.
    m_lists.emplace(*List1, *List2, m_choice);
    connect(Command1, &QPushButton::clicked, this, &reportsetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &reportsetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &reportsetupform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &reportsetupform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &reportsetupform::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &reportsetupform::Command6_Click);
    connect(Option1, &QRadioButton::clicked, this, [this] { Option_Click(1); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option_Click(2); });
    connect(Option3, &QRadioButton::clicked, this, [this] { Option_Click(3); });
    connect(List1, &QListWidget::itemDoubleClicked, this, &reportsetupform::Command1_Click);
    connect(List2, &QListWidget::itemDoubleClicked, this, &reportsetupform::Command2_Click);
    initialize();
}

void reportsetupform::initialize()
{
    Combo1->clear();
    for (int size = 1; size <= 5; ++size)
        Combo1->addItem(QString::number(size));
    Combo1->setCurrentText(QString::number(settings().reportfontsize));
    Check1->setChecked(false);
    Option1->setChecked(true);
    // Called by hand because setChecked does not emit clicked, the signal that otherwise leads to
    // Option_Click.
    Option_Click(1);
}

void reportsetupform::readresearchcfg(int n)
{
    m_choice = FieldChoice{};
    m_choice.available = m_headings;
    m_choice.available.append(QStringLiteral("Buyer's Address"));
    std::optional<QStringList> lines;
    try {
        lines = readfieldlayout(researchlayoutpath(n));
    } catch (const FieldLayoutError& e) {
        dialogs().message(e.message(), QStringLiteral("Report Layout Not Read"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    }
    // Both a missing file and one that failed to read leave lines empty and get the default
    // fields.
    m_choice.choose(lines ? *lines : defaultresearchfields());
    m_lists->show();
}

void reportsetupform::saveresearchcfg(const QString& n)
{
    if (m_choice.chosen.isEmpty())
        return;
    try {
        writefieldlayout(researchlayoutpath(n.toInt()), m_choice.chosen);
    } catch (const FieldLayoutError&) {
        // The old layout stays; the report is written from the lists on the screen all the same.
    }
}

void reportsetupform::Command1_Click()
{
    m_lists->add();
}

void reportsetupform::Command2_Click()
{
    m_lists->remove();
}

void reportsetupform::Command3_Click()
{
    m_lists->moveUp();
}

void reportsetupform::Command4_Click()
{
    m_lists->moveDown();
}

QString reportsetupform::selectedLayout() const
{
    return Option3->isChecked() ? QStringLiteral("3") : Option2->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
}

void reportsetupform::takeFontSize()
{
    const int size = Combo1->currentText().toInt();
    // Text that is no number converts to 0, so it fails this range and the stored size stays.
    if (size >= 1 && size <= 5)
        setSetting(&Settings::reportfontsize, static_cast<std::int16_t>(size));
}

void reportsetupform::Command5_Click()
{
    if (layoutonly) {
        saveresearchcfg(selectedLayout());
        takeFontSize();
        accept();
        return;
    }
    if (m_choice.chosen.isEmpty()) {
        dialogs().message(QStringLiteral("Select Field for Report"), QStringLiteral("No Fields Selected"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    // A callback that was not set counts as no selection, since calling an empty std::function
    // would throw.
    if (!hasselection || !hasselection()) {
        dialogs().message(QStringLiteral("No Items Selected for Report"), QStringLiteral("No Items Selected"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    saveresearchcfg(selectedLayout());
    takeFontSize();
    if (setstatus)
        setstatus(QStringLiteral("Creating Report..."));
    if (writereport)
        writereport();
    if (setstatus)
        setstatus(QStringLiteral("Done"));
}

void reportsetupform::Command6_Click()
{
    reject();
}

void reportsetupform::reject()
{
    // Escape and the close box also arrive here through QDialog. The flag is how
    // writeresearchreport, which clears it before showing the dialog, learns of the cancel.
    g().dialogcancelled = true;
    QDialog::reject();
}

void reportsetupform::Option_Click(int k)
{
    // Must run before readresearchcfg replaces m_choice. On opening, m_currentlayout is empty and
    // nothing is saved; it then becomes "1", so a click on Two writes the lists to Research_1.cfg
    // and loads Research_2.cfg.
    if (!m_currentlayout.isEmpty())
        saveresearchcfg(m_currentlayout);
    m_currentlayout = QString::number(k);
    readresearchcfg(k);
}

void reportsetupform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Option1->setFocus();
}

} // namespace bm
