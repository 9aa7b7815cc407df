#include "inventory/vendors.h"

#include "core/globals.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "platform/dialogs.h"
#include "platform/recordfile.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>
#include <stdexcept>

namespace bm {

namespace {

struct Field {
    int offset;
    int width;
};
constexpr Field kName{0, kVendorNameWidth};
constexpr Field kPhone{50, 20};
constexpr Field kAccount{70, 25};
constexpr Field kContact{95, 25};
constexpr Field kAddress{120, 200};

// A field as it is shown: blanks at both ends removed, then cut before its first NUL. Earlier
// versions wrote the Windows code page: a field that is no UTF-8 is read in it, so "Müller" stays
// "Müller" when its record is written back.
QString fieldText(const QByteArray& record, Field field)
{
    QString text = decodeUtf8OrWindows1252(QByteArrayView(record).sliced(field.offset, field.width)).trimmed();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void showError(const std::exception& e, const QString& title)
{
    dialogs().message(QStringLiteral("Error #75 | ") + QString::fromUtf8(e.what()), title, MsgButtons::OkOnly,
                      MsgIcon::Exclamation);
}

} // namespace

QString vendorfile()
{
    return g().apppath + QStringLiteral("/Data/vendor.dat");
}

QByteArray vendorrecordbytes(const VendorRecord& vendor)
{
    QByteArray record(kVendorRecordLength, ' ');
    writeTextField(record, kName.offset, kName.width, vendor.name);
    writeTextField(record, kPhone.offset, kPhone.width, vendor.phone);
    writeTextField(record, kAccount.offset, kAccount.width, vendor.account);
    writeTextField(record, kContact.offset, kContact.width, vendor.contact);
    writeTextField(record, kAddress.offset, kAddress.width, vendor.address);
    return record;
}

VendorRecord parsevendorrecord(const QByteArray& bytes)
{
    QByteArray record = bytes.left(kVendorRecordLength);
    if (record.size() < kVendorRecordLength)
        record.append(QByteArray(kVendorRecordLength - record.size(), ' '));
    return VendorRecord{fieldText(record, kName),    fieldText(record, kPhone),   fieldText(record, kAccount),
                        fieldText(record, kContact), fieldText(record, kAddress), record};
}

std::vector<VendorRecord> parsevendorfile(const QByteArray& bytes)
{
    std::vector<VendorRecord> vendors;
    for (qsizetype at = 0; at < bytes.size(); at += kVendorRecordLength) {
        const qsizetype left = bytes.size() - at;
        if (left < kVendorRecordLength && left * 2 < kVendorRecordLength)
            break;
        vendors.push_back(parsevendorrecord(bytes.mid(at, kVendorRecordLength)));
    }
    return vendors;
}

QByteArray vendorfilebytes(const std::vector<VendorRecord>& vendors)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(vendors.size()) * kVendorRecordLength);
    for (const VendorRecord& vendor : vendors)
        bytes += vendor.stored.isEmpty() ? vendorrecordbytes(vendor) : vendor.stored;
    return bytes;
}

QString vendorname(const QString& typed)
{
    QByteArray field(kVendorNameWidth, ' ');
    writeTextField(field, 0, kVendorNameWidth, textFieldPrefix(typed.trimmed(), kVendorNameWidth));
    return fieldText(field, kName);
}

int findvendor(const std::vector<VendorRecord>& vendors, const QString& name, bool last)
{
    const QString wanted = vendorname(name);
    if (wanted.isEmpty())
        return -1;
    // The name as the previous version kept it (UTF-8, cut at the field's bytes) names the same vendor.
    const QString earlier = fieldText(earlierTextField(name.trimmed(), kVendorNameWidth), kName);
    int found = -1;
    for (int i = 0; i < static_cast<int>(vendors.size()); ++i) {
        const QString stored = vendorname(vendors[static_cast<size_t>(i)].name);
        if (stored == wanted || stored == earlier) {
            found = i;
            if (!last)
                break;
        }
    }
    return found;
}

std::vector<VendorRecord> loadvendors()
{
    QFile file(vendorfile());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The vendor file cannot be read: " + file.errorString().toStdString());
    return parsevendorfile(file.readAll());
}

void savevendors(const std::vector<VendorRecord>& vendors)
{
    writeFileAtomically(vendorfile(), vendorfilebytes(vendors));
}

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
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
}

void vendorform::initialize(const QString& name)
{
    Command4_Click();
    Combo1->clear();
    try {
        const std::vector<VendorRecord> vendors = loadvendors();
        for (const VendorRecord& vendor : vendors)
            Combo1->addItem(vendor.name);
        const int found = findvendor(vendors, name, true);
        if (found >= 0)
            showvendor(vendors[static_cast<size_t>(found)]);
        else
            Combo1->setEditText(QString());
    } catch (const std::exception& e) {
        showError(e, QStringLiteral("Error Initializing Vendors"));
    }
}

void vendorform::Combo1_Click()
{
    const QString chosen = Combo1->currentText();
    try {
        const std::vector<VendorRecord> vendors = loadvendors();
        const int found = findvendor(vendors, chosen);
        if (found >= 0)
            showvendor(vendors[static_cast<size_t>(found)]);
    } catch (const std::exception& e) {
        showError(e, QStringLiteral("Error Initializing Vendors"));
    }
}

void vendorform::updatevendor()
{
    const VendorRecord typed = shown();
    if (typed.name.isEmpty()) {
        dialogs().message(QStringLiteral("Enter the Vendor Name"), QStringLiteral("Vendor Name Missing"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        Combo1->setFocus();
        return;
    }
    // A text longer than its field is refused, never stored cut: letters beyond the Latin alphabets
    // take more of a field than one byte each.
    const struct {
        const QString& text;
        Field field;
        const char* what;
        QWidget* box;
    } texts[] = {{typed.name, kName, "name", Combo1},           {typed.phone, kPhone, "phone", Text2},
                 {typed.account, kAccount, "account", Text3},   {typed.contact, kContact, "contact", Text4},
                 {typed.address, kAddress, "address", Text5}};
    for (const auto& t : texts) {
        if (fitsTextField(t.text, t.field.width))
            continue;
        dialogs().message(QStringLiteral("The vendor's %1 is longer than the vendor file keeps (%2 of its %3 characters); "
                                         "shorten it.")
                              .arg(QString::fromLatin1(t.what))
                              .arg(characterCount(textFieldPrefix(t.text, t.field.width)))
                              .arg(characterCount(t.text)),
                          QStringLiteral("Vendor Entry Too Long"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        t.box->setFocus();
        return;
    }
    try {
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
        if (found < 0)
            Combo1->addItem(typed.name);
        Combo1->setEditText(typed.name);
        Grid& grid = inventorygrid();
        if (inventoryview().shown() && grid.SelectedRows() > 0) {
            Grid::UpdateGuard guard(grid);
            for (const int row : grid.selectedRowsTopDown()) {
                setinvcell(grid, row, invcol::Vendor, typed.name);
                setinvcell(grid, row, invcol::VendorPhone, typed.phone);
            }
        }
        saveinventorygrid();
    } catch (const std::exception& e) {
        showError(e, QStringLiteral("Error Updating Vendors"));
    }
}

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
        std::erase_if(vendors, [&](const VendorRecord& v) { return vendorname(v.name) == name; });
        savevendors(vendors);
        const int listed = Combo1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (listed >= 0)
            Combo1->removeItem(listed);
        Command4_Click();
    } catch (const std::exception& e) {
        showError(e, QStringLiteral("Error Deleting Vendor"));
    }
}

void vendorform::Command4_Click()
{
    Combo1->setEditText(QString());
    Text2->clear();
    Text3->clear();
    Text4->clear();
    Text5->clear();
}

VendorRecord vendorform::shown() const
{
    // The name is kept trimmed, as the file compares it; the other fields as typed.
    return VendorRecord{Combo1->currentText().trimmed(), Text2->text(), Text3->text(), Text4->text(),
                        Text5->toPlainText()};
}

void vendorform::showvendor(const VendorRecord& vendor)
{
    Combo1->setEditText(vendor.name);
    Text2->setText(vendor.phone);
    Text3->setText(vendor.account);
    Text4->setText(vendor.contact);
    Text5->setPlainText(vendor.address);
}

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
