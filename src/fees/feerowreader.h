#pragma once

#include "core/failure.h"

#include "platform/money.h"

#include <QString>
#include <QStringList>

#include <array>

namespace bm {

class Grid;

// Reads the fee rows of eBay's account status pages into the fee ledger. One reader lives as long
// as the fee window: it remembers the page layout it saw and whether the layout check has run.
// `tellNow` is the window's: the first row of eBay's new page layout read into a ledger of the old
// one tells "Account Status Page Changeover" through it, before the ledger is emptied.
class FeeRowReader
{
public:
    FeeRowReader(Grid& ledger, FailureTeller tellNow);

    // Cuts the page into fee rows (from the "accountstatus_table" start marker through its end
    // marker) and reads each; `page` keeps the text after the last complete row. Answers the rows
    // added to the ledger.
    int parsefeesdata(QString& page);
    // Reads one fee row (the HTML of one table row) and adds its fee to the ledger; a row that
    // cannot be read is passed over. Answers whether a row was added.
    bool parsetabledata(const QString& row);

    bool oldlayout() const { return m_oldlayout; }

private:
    using Cells = std::array<QString, 8>;
    bool readoldlayout(const Cells& cells);
    bool parsetableuk(Cells cells);
    bool readvalues(const Cells& cells);
    bool addfee(const QString& date, const QString& item, const QString& type, Cents amount);
    void checkfeetype();

    Grid& m_ledger;
    QStringList m_notafee;
    bool m_notafeeRead = false;
    bool m_oldlayout = false;
    bool m_checkdone = false;
    FailureTeller m_tellNow;
};

QString oldfeetypepath();
QString ukfeedumppath();

} // namespace bm
