#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

namespace bm {

// What the panel of the invoice window holds, as the invoice records copy it into the item rows and
// the letters and printouts read it. Multi-line texts have CR LF between their lines.
struct InvoicePanel {
    QString status;          // without the blanks around it
    bool statusvalid = false; // an entry of the status list
    QString oldstatus;       // the status when the invoice was filled in
    QString statusdate;      // Label10
    QString invoicenumber;
    QString notes;
    QString paidvia;
    QString shipvia;
    QString tracking;
    QString email;
    QString address;
    QString cardnumber;        // Label12, as the card file holds it (masked)
    bool addressknown = true;  // false: the address book could not be read, the box says nothing
    QStringList statuslist;    // the entries of the status list
    Qt::CheckState verified = Qt::Unchecked;    // Check1, "Flags" letter "V"
    Qt::CheckState selfinsured = Qt::Unchecked; // Check2, "S" or "I"
    Qt::CheckState flagged = Qt::Unchecked;     // Check3, "<"
};

} // namespace bm
