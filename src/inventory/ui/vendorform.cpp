/*
 * Maintains the vendor file and stamps a vendor on selected inventory items. The vendors are not
 * kept in the form: each action loads the list afresh, and update and delete save it back whole.
 * showvendor and shown() carry one record to and from the boxes. Failures in loading or saving
 * arrive as exceptions and end in showVendorError.
 */
#include "inventory/ui/vendorform.h"

#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/vendors.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>

namespace bm {

namespace {

void showVendorError(const std::exception& e, const QString& title)
{
    dialogs().message(QStringLiteral("Error #75 | ") + QString::fromUtf8(e.what()), title, MsgButtons::OkOnly,
                      MsgIcon::Exclamation);
}

} // namespace

// initialize has to run before the window is shown, since the constructor only connects the
// buttons and leaves the vendor list unfilled.
void showvendorform(const QString& name)
{
    vendorform form;
    form.initialize(name);
    dialogs().exec(form);
    // The vendor window's Update may have named vendors in the selected items: the inventory is
    // saved as it stands when the window closes.
    saveinventorygrid();
}

vendorform::vendorform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &vendorform::updatevendor);
    connect(Command3, &QPushButton::clicked, this, &vendorform::deletevendor);
    connect(Command4, &QPushButton::clicked, this, &vendorform::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from a choice by the user, so filling the list or setting the text in
    // code does not load a record. The lambda drops the index, as Combo1_Click goes by the text.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
}

// Empties the boxes and the list, fills the list from the vendor file, then shows the vendor
// called `name` if there is one.
void vendorform::initialize(const QString& name)
{
    Command4_Click();
    Combo1->clear();
    try {
        const std::vector<VendorRecord> vendors = loadvendors();
        for (const VendorRecord& vendor : vendors)
            Combo1->addItem(vendor.name);
        const int found = findvendor(vendors, name, true);
        // The first name added to an empty combo box becomes its current text, so without a match
        // the text has to be emptied again.
        if (found >= 0)
            showvendor(vendors[static_cast<size_t>(found)]);
        else
            Combo1->setEditText(QString());
    } catch (const std::exception& e) {
        showVendorError(e, QStringLiteral("Error Initializing Vendors"));
    }
}

// Reads the file again, so the boxes show the record as it is saved now. A name that is no longer
// in it leaves the boxes as they are.
void vendorform::Combo1_Click()
{
    const QString chosen = Combo1->currentText();
    try {
        const std::vector<VendorRecord> vendors = loadvendors();
        const int found = findvendor(vendors, chosen);
        if (found >= 0)
            showvendor(vendors[static_cast<size_t>(found)]);
    } catch (const std::exception& e) {
        showVendorError(e, QStringLiteral("Error Initializing Vendors"));
    }
}

// Checks the entry, replaces or adds the record in the vendor file, then copies name and phone
// into the selected items. A known name is overwritten without a question; only a new one is
// confirmed.
void vendorform::updatevendor()
{
    const VendorRecord typed = shown();
    if (typed.name.isEmpty()) {
        dialogs().message(QStringLiteral("Enter the Vendor Name"), QStringLiteral("Vendor Name Missing"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        Combo1->setFocus();
        return;
    }
    if (const std::optional<VendorFieldTooLong> tooLong = vendorfieldtoolong(typed)) {
        // Indexed below by the number of the field that is too long, so these rows must stay in
        // the order of that enumeration.
        const struct {
            const char* what;
            QWidget* box;
        } fields[] = {{"name", Combo1}, {"phone", Text2}, {"account", Text3}, {"contact", Text4}, {"address", Text5}};
        const auto& field = fields[static_cast<int>(tooLong->field)];
        dialogs().message(QStringLiteral("The vendor's %1 is longer than the vendor file keeps (%2 of its %3 characters); "
                                         "shorten it.")
                              .arg(QString::fromLatin1(field.what))
                              .arg(tooLong->kept)
                              .arg(tooLong->typed),
                          QStringLiteral("Vendor Entry Too Long"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        field.box->setFocus();
        return;
    }
    try {
        // Loaded just before the change, because savevendors receives the complete list and the
        // other vendors must go back with it.
        std::vector<VendorRecord> vendors = loadvendors();
        const int found = findvendor(vendors, typed.name);
        if (found >= 0) {
            vendors[static_cast<size_t>(found)] = typed;
        } else {
            const MsgResult answer =
                dialogs().message(QStringLiteral("Add Vendor \"") + typed.name + QStringLiteral("\" ?"),
                                  QStringLiteral("Confirm Add Vendor"), MsgButtons::YesNo, MsgIcon::Question);
            if (answer != MsgResult::Yes)
                return;
            vendors.push_back(typed);
        }
        savevendors(vendors);
        // `found` still tells whether the vendor was new. The name joins the list only after the
        // save, so a failed save adds nothing to it.
        if (found < 0)
            Combo1->addItem(typed.name);
        Combo1->setEditText(typed.name);
        Grid& grid = inventorygrid();
        // Items are changed only while the inventory is the grid on show and has a selection.
        // Account, contact and address stay in the vendor file alone.
        if (windowstate().workarea.shows(WorkAreaGrid::Inventory) && grid.SelectedRows() > 0) {
            Grid::UpdateGuard guard(grid);
            for (const int row : grid.selectedRowsTopDown()) {
                setinvcell(grid, row, invcol::Vendor, typed.name);
                setinvcell(grid, row, invcol::VendorPhone, typed.phone);
            }
        }
        saveinventorygrid();
    } catch (const std::exception& e) {
        showVendorError(e, QStringLiteral("Error Updating Vendors"));
    }
}

// Removes the vendor from the file and the list after a question. The inventory is not touched
// here, so items that carry the name keep it.
void vendorform::deletevendor()
{
    const QString name = vendorname(Combo1->currentText());
    if (name.isEmpty())
        return;
    const MsgResult answer = dialogs().message(QStringLiteral("Delete Vendor \"") + name + QStringLiteral("\" ?"),
                                               QStringLiteral("Confirm Delete Vendor"), MsgButtons::YesNo,
                                               MsgIcon::Question);
    if (answer != MsgResult::Yes)
        return;
    try {
        std::vector<VendorRecord> vendors = loadvendors();
        // Both sides pass through vendorname, so they are compared in the same form. Every record
        // that matches goes, including duplicates.
        std::erase_if(vendors, [&](const VendorRecord& v) { return vendorname(v.name) == name; });
        savevendors(vendors);
        // Reached only when the save has succeeded; after an exception the list and the boxes
        // still show the vendor.
        const int listed = Combo1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (listed >= 0)
            Combo1->removeItem(listed);
        Command4_Click();
    } catch (const std::exception& e) {
        showVendorError(e, QStringLiteral("Error Deleting Vendor"));
    }
}

// Empties the entry boxes but not the drop-down list, whose names stay available. initialize and
// deletevendor use it too.
void vendorform::Command4_Click()
{
    Combo1->setEditText(QString());
    Text2->clear();
    Text3->clear();
    Text4->clear();
    Text5->clear();
}

// The values are given by position, so their order must follow the members of VendorRecord: name,
// phone, account, contact, address.
VendorRecord vendorform::shown() const
{
    // The name is kept trimmed, as the file compares it; the other fields as typed.
    return VendorRecord{Combo1->currentText().trimmed(), Text2->text(), Text3->text(), Text4->text(),
                        Text5->toPlainText()};
}

// Sets the text only and does not move the list's current row, so it also works for a name the
// list does not hold.
void vendorform::showvendor(const VendorRecord& vendor)
{
    Combo1->setEditText(vendor.name);
    Text2->setText(vendor.phone);
    Text3->setText(vendor.account);
    Text4->setText(vendor.contact);
    Text5->setPlainText(vendor.address);
}

// Reads the entries of the list, not the text being typed, so a name not yet added is not among
// them.
QStringList vendorform::listednames() const
{
    QStringList names;
    for (int i = 0; i < Combo1->count(); ++i)
        names << Combo1->itemText(i);
    return names;
}

void vendorform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Combo1->setFocus();
}

} // namespace bm
