/*
 * Asks the seller for the three things the fees window needs: days to download, a report month and
 * a folder to apply fees to. askfeedays and choosefeesfolder run a form and return its answer,
 * with 0 or an empty string for a cancelled one. getreportperiod returns nothing and leaves its
 * answer in the shared reportperiod(). The days are remembered in the settings and the folder in a
 * small file, to be offered next time.
 */
#include "fees/ui/feesdialogs.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "fees/reportperiod.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace bm {

ebayfeesperiodform::ebayfeesperiodform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Text1->setText(QString::number(settings().feesdays));
    Text1->selectAll();
    connect(Command1, &QPushButton::clicked, this, &ebayfeesperiodform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

// Takes the days typed, up to 120. A number over the limit leaves the form open with the text
// untouched; no number, or a negative one, puts the stored days back and also leaves it open.
void ebayfeesperiodform::Command1_Click()
{
    const std::optional<DecimalNumber> typed = leadingDecimal(Text1->text(), NumberRule::Plain);
    // The limits hold for the number as typed, before it is rounded: 120.4 is over, 0.6 under.
    const std::string whole = typed && !typed->negative ? typed->whole : std::string();
    const bool fraction = typed && typed->fraction.find_first_not_of('0') != std::string::npos;
    // Strings of three digits compare in the same order as their numbers, so "121" > "120" holds,
    // and a very long entry is refused by its length without being converted.
    if (whole.size() > 3 || (whole.size() == 3 && (whole > "120" || (whole == "120" && fraction))))
        return;
    if (whole.empty()) {
        Text1->setText(QString::number(settings().feesdays));
        return;
    }
    // At most 120 by now (119.7 rounds to 120), so the narrowing to 16 bits loses nothing.
    const std::int64_t days = typed->rounded().value_or(0);
    if (days != settings().feesdays) {
        setSetting(&Settings::feesdays, static_cast<std::int16_t>(days));
        saveconfig();
    }
    m_days = static_cast<int>(days);
    accept();
}

int askfeedays()
{
    ebayfeesperiodform form;
    return dialogs().exec(form) == QDialog::Accepted ? form.days() : 0;
}

reportperiodform::reportperiodform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &reportperiodform::Command1_Click);
}

void reportperiodform::initialize()
{
    Combo1->clear();
    for (int month = 1; month <= 12; ++month)
        Combo1->addItem(monthnameof(month));
    Combo2->clear();
    const int year = clock().today().year();
    // Offers three years, newest first: 2024, 2023 and 2022 when today is in 2024.
    for (int y = year; y > year - 3; --y)
        Combo2->addItem(QString::number(y));
    Combo1->setCurrentText(QString());
    Combo2->setCurrentText(QString());
}

void reportperiodform::Command1_Click()
{
    // A month typed in any letter case, or a year with blanks around it, names the same monthly
    // files as the one picked.
    const int month = periodmonthnumber(Combo1->currentText().trimmed());
    // Text that names no month is kept as typed.
    const QString name = month != 0 ? monthnameof(month) : Combo1->currentText();
    reportperiod() = name + QLatin1Char('_') + Combo2->currentText().trimmed();
    accept();
}

// Shows the month and year form, filled in from the present period. Closing it without its button
// leaves reportperiod() as it was.
void getreportperiod(const QString& caption)
{
    reportperiodform form;
    form.initialize();
    form.setWindowTitle(caption);
    const QString& period = reportperiod();
    if (!period.isEmpty()) {
        // "March_2024" has its bar at 5: left(5) gives "March" and mid(6) gives "2024".
        const qsizetype bar = period.indexOf(QLatin1Char('_'));
        if (bar < 0) {
            reportperiod().clear();
            return;
        }
        form.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(period.left(bar));
        form.findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentText(period.mid(bar + 1));
    }
    dialogs().exec(form);
}

QString feesfolderpath()
{
    return g().apppath + QStringLiteral("/Config/feesfolder.cfg");
}

QStringList feesfolderlist()
{
    QStringList list = {QStringLiteral("Current & Recent")};
    const Grid& table = brindgrid();
    for (int row = 0; row < table.Rows(); ++row) {
        const QString status = table.TextMatrix(row, 1);
        // Skips blank statuses and repeats, so a status used in several rows is offered once, at
        // its first place.
        if (!status.isEmpty() && !list.contains(status))
            list.append(status);
    }
    list.append(QStringLiteral("Completed"));
    return list;
}

statusfolderselectform::statusfolderselectform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &statusfolderselectform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

// Has to run before the form is shown, as it fills the list and picks the first offer. The
// remembered folder is the first line of the file, read from at most its first 4096 bytes.
void statusfolderselectform::initialize()
{
    Combo1->clear();
    Combo1->addItems(feesfolderlist());
    // No file yet (the first Apply) or one that cannot be read offers the folder the settings suggest.
    QString last;
    try {
        if (QFileInfo::exists(feesfolderpath()))
            last = QString::fromUtf8(readFileStart(feesfolderpath(), 4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
    } catch (const TableFileError&) {
    }
    if (last.isEmpty())
        last = settings().keepsamefolder ? QStringLiteral("Current & Recent") : QStringLiteral("Completed");
    // A remembered folder no longer in the list gives index -1, which leaves nothing selected.
    Combo1->setCurrentIndex(Combo1->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void statusfolderselectform::Command1_Click()
{
    // With nothing selected the choice is empty and is saved as a blank line; the next initialize
    // reads that as no folder and falls back on the settings.
    m_chosen = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    writeFileAtomically(feesfolderpath(), m_chosen.toUtf8() + "\r\n");
    accept();
}

QString choosefeesfolder()
{
    statusfolderselectform form;
    form.initialize();
    return dialogs().exec(form) == QDialog::Accepted ? form.chosen() : QString();
}

} // namespace bm
