#pragma once

#include "inventory/massedit.h"

#include "ui_inventoryeditform.h"

#include <QDialog>
#include <QString>

#include <functional>

namespace bm {

// "Mass Edit Selected": the dialog, then its fields applied to the selected items after asking.
// Only while the inventory is shown with a selection.
void massedititems();
// "Store Category" (second false: the listing's first store category) and "Store Category II".
void editstorecategory(bool second);

// "Mass Edit Inventory": the fields to apply (see MassEditFields), the store-category buttons that
// act at once, and the buttons that close it and hand over to another mass operation (handover()).
class inventoryeditform : public QDialog, private Ui::inventoryeditform
{
    Q_OBJECT

public:
    explicit inventoryeditform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();   // Apply Changes
    void Command2_Click();   // Cancel
    void Command5_Click();   // Category I "Select"
    void Command6_Click();   // Category II "Select"
    MassEditFields fields() const;
    // The operation chosen by one of the hand-over buttons, run once the dialog has closed; null
    // when none was pressed.
    const std::function<void()>& handover() const { return m_handover; }

private:
    void handOver(const std::function<void()>& operation);

    std::function<void()> m_handover;
};

} // namespace bm
