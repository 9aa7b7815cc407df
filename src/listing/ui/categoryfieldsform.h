#pragma once

#include "listing/categoryfieldsengine.h"
#include "ui_categoryfieldsform.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QString>

#include <array>
#include <memory>

namespace bm {

// "Item Specifics": the attribute lines of the listing's item-specifics file (Label1_0 to Label1_7
// with their lists Combo1_0 to Combo1_7, the control arrays Label1(i) and Combo1(i)), two free texts
// (Label2 and Text1, Label3 and Text2) under the category heading Label10. "Use Item Specifics"
// (Command1) writes the listing's string, "Do Not Use Item Specifics" (Command2) empties it; the
// close box leaves it. The lines follow ItemSpecificsEngine, which the window only shows.
class ItemSpecificsForm : public QDialog, private Ui::ItemSpecificsForm
{
    Q_OBJECT

public:
    // A window over the file's table, the heading naming the category.
    ItemSpecificsForm(std::unique_ptr<Grid> table, const QString& heading, QWidget* parent = nullptr);

    // The listing's stored string read back into the lines and boxes.
    void presets(const QString& stored);
    const ItemSpecificsEngine& engine() const { return m_engine; }

    void Combo1_Click(int index);
    void createstring();
    void Command2_Click();

private:
    void showlines();

    ItemSpecificsEngine m_engine;
    std::array<QLabel*, ItemSpecificsEngine::kLines> m_labels{};
    std::array<QComboBox*, ItemSpecificsEngine::kLines> m_combos{};
    bool m_showing = false;
};

// Opens the dialog on the item-specifics file `itemspecsfile` of the listing in the poster; a missing
// or unreadable file is told and nothing changes.
void showitemspecificsform();

} // namespace bm
