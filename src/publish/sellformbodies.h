#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace bm {

// What the sell form's steps send, built from the listing alone: no request, no window, no global.
// The steps (sellsteps.h) take the template and markers from the eBay variables table, hand them
// here and post the result; the tests read these bodies against tables of expected fields.

// The session id as it goes into an address or a form body: eBay's ids carry "+" and "/", and a "+"
// that reached eBay unencoded would read as a blank.
QString sessionfield(const QString& sessionid);

// Step 4: the body template with its placeholders filled (title and description URL-encoded),
// "&SubtitleText=" and the subtitle, then the listing's item specifics as they stand (empty: none).
QString postpart4body(const QString& bodyTemplate, const QString& sessionid, const QString& currency,
                      const QString& title, const QString& description, const QString& subtitle,
                      const QString& itemspecifics);

// The values step 5 decides besides its body. `postformat` comes in as the format step 2 chose and
// leaves as "Dutch" for a regular auction of more than one piece.
struct Step5Values {
    QString postformat;
    QString postquantity;
    QString postprice;
    QString postreserve;   // row 7 for a "Regular" auction; "" for any other format, which sends none
};

// The quantity of row 4 is not a number: the step stops as on any unexpected error.
class StepValueError : public std::runtime_error
{
public:
    StepValueError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
    {
    }
    int number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// Step 5: store categories, duration, schedule, quantity and lot size, prices, location, pictures,
// upgrades and counter. Throws StepValueError when row 4 holds no number.
QString postpart5body(const Grid& poster, const QString& bodyTemplate, const QString& sessionid,
                      const QString& schedstartday, const QString& schedstarttime, Step5Values& values);

// The values step 6 decides besides its body (each left as it came when the listing sets none).
struct Step6Values {
    QString postshipping;
    QString postinsurance;
};

// Step 6: payment methods, shipping, insurance, sales tax, payment instructions, ship-to, return
// policy, immediate payment. Writes ".00" into row 36 for a multi-piece listing without a charge
// for additional items, so the seller sees what was sent.
QString postpart6body(Grid& poster, const QString& bodyTemplate, const QString& sessionid,
                      const QString& postsite, bool taxonshipping, Step6Values& values);

// eBay's review page made into the page the confirm window shows: the editing note and the scripts
// taken out, cut between the two trim markers, the filter strings removed. `filters` are the
// non-empty "javafilter" strings in order.
QString previewfromreply(const QString& page, const QString& startMarker, const QString& endMarker,
                         const QString& cleanup, const QStringList& filters);

// The text without every occurrence of each filter string (letter case counting).
QString removefilters(const QString& text, const QStringList& filters);

// The return address of eBay's sign-in page encoded the way the sign-in address expects it.
QString encodereturnaddress(QString address);

// True when the cell's text starts with a number above zero (the cell rule: "$5" is 5).
bool startsabovezero(const QString& cell);
// True when the cell's text starts with a number above one: more than one piece.
bool startsaboveone(const QString& cell);

} // namespace bm
