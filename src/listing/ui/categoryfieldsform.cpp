/*
 * Shows the state of an ItemSpecificsEngine and passes the user's choices to it.
 * showitemspecificsform finds and reads the table of the listing's category, builds the window
 * over it and loads the string stored in the poster grid. Each combo choice goes to the engine,
 * after which the lines are drawn again from it. Either button writes the grid cell and closes the
 * window.
 */
#include "listing/ui/categoryfieldsform.h"

#include "listing/categoryfields.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QFileInfo>
#include <QSignalBlocker>

namespace bm {

ItemSpecificsForm::ItemSpecificsForm(std::unique_ptr<Grid> table, const QString& heading, QWidget* parent)
    : QDialog(parent)
    , m_engine(std::move(table))
{
    setupUi(this);
    m_labels = {Label1_0, Label1_1, Label1_2, Label1_3, Label1_4, Label1_5, Label1_6, Label1_7};
    m_combos = {Combo1_0, Combo1_1, Combo1_2, Combo1_3, Combo1_4, Combo1_5, Combo1_6, Combo1_7};
    Label10->setText(heading);
    for (int i = 0; i < ItemSpecificsEngine::kLines; ++i) {
        // activated comes only from a choice by the user, so the refilling in showlines does not
        // reach Combo1_Click.
        connect(m_combos[static_cast<size_t>(i)], &QComboBox::activated, this, [this, i] { Combo1_Click(i); });
    }
    Text1->clear();
    Text2->clear();
    Label2->setText(m_engine.freeTextLabel(1));
    Label3->setText(m_engine.freeTextLabel(2));
    // A free text for which the table gives no label cannot be typed in.
    Text1->setEnabled(!m_engine.freeTextLabel(1).isEmpty());
    Text2->setEnabled(!m_engine.freeTextLabel(2).isEmpty());
    connect(Command1, &QPushButton::clicked, this, &ItemSpecificsForm::createstring);
    connect(Command2, &QPushButton::clicked, this, &ItemSpecificsForm::Command2_Click);
    showlines();
}

void ItemSpecificsForm::showlines()
{
    // Every line is redrawn, because a choice on one line may change the lists, selection or
    // enabling of others.
    for (int i = 0; i < ItemSpecificsEngine::kLines; ++i) {
        const ItemSpecificsEngine::Line& line = m_engine.line(i);
        QComboBox* combo = m_combos[static_cast<size_t>(i)];
        const QSignalBlocker block(combo);
        m_labels[static_cast<size_t>(i)]->setText(line.label);
        combo->clear();
        combo->addItems(line.items);
        // The index can only be set once the items are in; clear has dropped the former selection.
        combo->setCurrentIndex(line.selected);
        combo->setEnabled(line.enabled);
    }
}

void ItemSpecificsForm::presets(const QString& stored)
{
    m_engine.presets(stored);
    showlines();
    Text1->setText(m_engine.freeText(1));
    Text2->setText(m_engine.freeText(2));
}

void ItemSpecificsForm::Combo1_Click(int index)
{
    m_engine.select(index, m_combos[static_cast<size_t>(index)]->currentIndex());
    showlines();
}

void ItemSpecificsForm::createstring()
{
    // The engine learns the typed texts only here, so they must be passed on before createstring
    // builds the result.
    m_engine.setFreeText(1, Text1->text());
    m_engine.setFreeText(2, Text2->text());
    postgrid().setTextMatrix(postrow::ItemSpecifics, kCodeCol, m_engine.createstring());
    accept();
}

void ItemSpecificsForm::Command2_Click()
{
    // An empty cell records that the listing has no item specifics, whereas closing the window
    // keeps the old string.
    postgrid().setTextMatrix(postrow::ItemSpecifics, kCodeCol, QString());
    accept();
}

void showitemspecificsform()
{
    const QString name = listingg().itemspecsfile;
    // Drops a four-character ending and turns hyphens into backslashes: "Cameras-Film.txt" becomes
    // "Cameras\Film". An empty name stays empty and is stopped by the test below.
    QString heading = name.left(name.size() - 4);
    heading.replace(QLatin1Char('-'), QLatin1Char('\\'));
    const QString path = itemspecsfolder() + QLatin1Char('/') + name;
    if (name.isEmpty() || !QFileInfo(path).isFile()) {
        dialogs().message(QStringLiteral("Item Specifics Not Available for this Category"),
                          QStringLiteral("No Item Specifics Found"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    std::unique_ptr<Grid> table;
    try {
        table = readitemspecstable(path);
    } catch (const TableFileError& error) {
        dialogs().message(QStringLiteral("Item Specifics Not Available for this Category\n\n") + error.message(),
                          QStringLiteral("No Item Specifics Found"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    ItemSpecificsForm dialog(std::move(table), heading);
    // The stored string can only be applied once the engine holds the table, hence after
    // construction.
    dialog.presets(postgrid().TextMatrix(postrow::ItemSpecifics, kCodeCol));
    dialogs().exec(dialog);
}

} // namespace bm
