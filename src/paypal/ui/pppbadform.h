#pragma once

#include "platform/grid.h"

#include "ui_pppbadform.h"

#include <QString>
#include <QWidget>

namespace bm {

// The keys of the unprocessed payments' grid, each its column's header.
namespace pppcol {
inline constexpr QStringView PaymentStatus = u"Payment Status";
inline constexpr QStringView DateOfPayment = u"Date of Payment";
inline constexpr QStringView PaymentAmount = u"Payment Amount";
inline constexpr QStringView REF = u"REF";
} // namespace pppcol

// "UnProcessed PayPal Payments": the payments a processing run did not place, with their status,
// date and amount (the reference kept in a hidden column), above a fixed page that names the usual
// reasons; a double-click shows the payment's saved PayPal page in the same pane. Not modal: it
// stays beside the main window until the seller closes it.
class pppbadform : public QWidget, private Ui::pppbadform
{
    Q_OBJECT

public:
    explicit pppbadform(QWidget* parent = nullptr);
    ~pppbadform() override;

    // The list: row 0 its header, one row per unprocessed payment (added by the processing run).
    Grid& grid() { return m_grid; }
    // The list emptied to its header row, with its columns, widths, alignments and look.
    void initialize();
    // The newest payment first.
    void sortnewestfirst();
    void pppgrid_DblClick();
    // The page the pane was last given ("" before one).
    const QString& shownpage() const { return m_shown; }
    void showpage(const QString& path);

private:
    Grid m_grid;
    QString m_shown;
};

// The one window: made hidden at the first use, closed and gone at unloadpppbadform.
pppbadform& getpppbadform();
bool pppbadformloaded();
void unloadpppbadform();

// \Troubleshooting\PPPbad.htm, written anew (its six fixed lines), then shown in the window's pane.
QString pppbadnotepath();
void writepppnote();

} // namespace bm
