#pragma once

#include "inventory/vendors.h"

#include "ui_vendorform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

// The "Vendor Info" window, opened modally for the vendor `name` (empty: an empty form).
void showvendorform(const QString& name);

// "Vendor Info": the name (Combo1, a list of the file's vendors that can be typed into), the phone
// (Text2), account number (Text3), contact (Text4) and address (Text5). Update (Command1) adds the
// typed vendor after asking, or writes over the vendor of that name; while the inventory is shown it
// also writes the name and phone into the selected inventory items. Delete Current (Command3)
// removes every record of the name after asking; Clear Fields (Command4) empties the form; Close
// (Command2) closes it.
class vendorform : public QDialog, private Ui::vendorform
{
    Q_OBJECT

public:
    explicit vendorform(QWidget* parent = nullptr);

    void initialize(const QString& name);
    void updatevendor();
    void deletevendor();
    void Combo1_Click();
    void Command4_Click();

    // The fields as shown.
    VendorRecord shown() const;
    void showvendor(const VendorRecord& vendor);
    QStringList listednames() const;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace bm
