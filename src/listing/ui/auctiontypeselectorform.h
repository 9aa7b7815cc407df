#pragma once

#include "ui_auctiontypeselectorform.h"

#include <QDialog>
#include <QString>

namespace bm {

// The "Auction Type" window in which the seller chooses the type of a new listing: Option1 "Regular
// Auction", Option3 "Fixed Price Item", Option2 "eBay Store Item" in the frame "Select Auction
// Type". Command1 "&Ok" only hides it, so the caller reads the choice; Command2 "&Cancel" and the
// close box unload it. Every unloading, the caller's own after it has read the choice too, sets
// `dialogcancelled`: the caller decides on what it sees right after the window closes.
class auctiontypeselectorform : public QDialog, private Ui::auctiontypeselectorform
{
    Q_OBJECT

public:
    explicit auctiontypeselectorform(QWidget* parent = nullptr);
    ~auctiontypeselectorform() override;

    // Ticks the option of a listing type: "Store", "Fixed Price", or Option1 for any other.
    void preset(const QString& auctiontype);
    // The type the ticked option stands for: "Regular" for Option1, else "Fixed Price" for Option3,
    // else "Store".
    QString chosentype() const;

    void Command1_Click();
    void Command2_Click();
    void Form_Unload();
    void reject() override;
};

} // namespace bm
