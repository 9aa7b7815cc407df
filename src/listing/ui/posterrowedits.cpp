// The poster's row edits: what a click into a row's value starts (a typed edit, a check box, a list,
// a chooser or a dialog), what the end of a typed edit does with the text, and the tools of the right
// button.
#include "listing/ui/postform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "editors/ui/biginputform.h"
#include "editors/ui/tableform.h"
#include "ftp/ui/ftpsetupform.h"
#include "listing/categoryfields.h"
#include "listing/listingerrors.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/posteredits.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/postvalidation.h"
#include "listing/ui/advancedshippingform.h"
#include "listing/ui/categoryfieldsform.h"
#include "listing/ui/catselectorform.h"
#include "listing/ui/ebayshipcalcform.h"
#include "listing/ui/postingdialogs.h"
#include "listing/ui/returnpolicyform.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bm {

void postform::postgrid_BeforeEdit(int row, int col, bool& cancel)
{
    cancel = true;
    Grid& grid = bm::postgrid();
    // One start at a time: a click handled while a chooser waits (in its yield) starts nothing.
    if (col != kValueCol || row < 0 || row >= grid.Rows() || List1->isVisible() || m_unloading || m_startingEdit)
        return;
    Toolbar1->setEnabled(false);
    listingg().prepostsessionid.clear();
    m_editLimit = 0;
    m_startingEdit = true;
    try {
        cancel = !startrowedit(row);
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Editing Postgrid"), KeepDamaged::No);
        cancel = true;
    }
    m_startingEdit = false;
    if (m_unloading) {
        cancel = true;
        return;
    }
    if (cancel) {
        Toolbar1->setEnabled(true);
        showpostericons();
        return;
    }
    // What the editor opens on: an edit that changes nothing formats nothing.
    m_editRow = row;
    m_editBefore = grid.TextMatrix(row, kValueCol);
}

bool postform::startrowedit(int row)
{
    Grid& grid = bm::postgrid();
    const Settings& s = settings();
    const auto value = [&grid, row] { return grid.TextMatrix(row, kValueCol); };
    const auto setValue = [&grid, row](const QString& text) { grid.setTextMatrix(row, kValueCol, text); };
    const PosterEditor editor = postereditor(grid.TextMatrix(row, kLabelCol));
    switch (editor.kind) {
    case PosterEditor::Kind::Typed:
        return true;
    case PosterEditor::Kind::Title:
        m_editLimit = kTitleLimit;
        postgrid_EditKey(row, kValueCol, value());
        return true;
    case PosterEditor::Kind::Check:
        togglepostcheck(grid, row);
        return false;
    case PosterEditor::Kind::List:
        return startlistedit(row, editor.list);
    case PosterEditor::Kind::Description:
        showbiginputform();
        return false;
    case PosterEditor::Kind::PicUrl: {
        QString next = nextpicurl(value());
        setValue(cleantext(next));
        return true;
    }
    case PosterEditor::Kind::Template: {
        // Cancelling the chooser leaves the template the listing has.
        const QString chosen = choosetemplatefile();
        if (!chosen.isEmpty())
            setValue(chosen);
        return false;
    }
    case PosterEditor::Kind::Image: {
        if (s.manualimagenames != 0) {
            Toolbar1->setEnabled(true);
            return true;
        }
        // No picture chosen empties the row, as no answer does.
        splitintorow(grid, row, choosepicture());
        QString name = value();
        setValue(cleantext(name));
        return false;
    }
    case PosterEditor::Kind::Category:
        return startcategoryedit(row);
    case PosterEditor::Kind::StoreCategory: {
        // A store category's name is the seller's own and may hold a bar; its number follows the last.
        splitintorow(grid, row, showstorecatlist(row), true);
        return false;
    }
    case PosterEditor::Kind::ReturnPolicy:
        applyreturnpolicy();
        return false;
    case PosterEditor::Kind::AdvancedShipping: {
        if (s.postsite == QLatin1String("UK")) {
            dialogs().message(QStringLiteral("Not Available for UK Posting"), QStringLiteral("Feature Disabled"),
                              MsgButtons::OkOnly, MsgIcon::Information);
            return false;
        }
        const std::int64_t quantity =
            postnumber(grid.TextMatrix(postrow::Quantity, kValueCol)).scaled(0, Halves::AwayFromZero).value_or(0);
        const QString fields =
            buildadvshipfields(static_cast<int>(std::clamp<std::int64_t>(quantity, -32768, 32767)),
                               grid.TextMatrix(postrow::AdvancedShipping, kCodeCol));
        // A cancelled dialog answers "": the listing then has no advanced shipping.
        grid.setTextMatrix(postrow::AdvancedShipping, kCodeCol, fields);
        if (!fields.isEmpty()) {
            emptyrow(grid, postrow::ShippingFirst);
            grid.setTextMatrix(postrow::ShippingAdditional, kValueCol, QString());
        }
        return false;
    }
    case PosterEditor::Kind::SalesTax:
        setValue(showstatelist(row));
        return false;
    case PosterEditor::Kind::None:
        break;
    }
    return false;
}

bool postform::startlistedit(int row, const QString& name)
{
    Grid& grid = bm::postgrid();
    const std::optional<PosterList> list = posterlistnamed(name);
    if (!list)
        return false;
    // Picture names typed by hand: the gallery takes the first image's unless it has one.
    if (*list == PosterList::Gallery && settings().manualimagenames != 0) {
        if (grid.TextMatrix(row, kValueCol).isEmpty())
            grid.setTextMatrix(row, kValueCol, grid.TextMatrix(postrow::Image1, kValueCol));
        return true;
    }
    const std::optional<QString> result = showvaluelist(*list, row);
    if (m_unloading || !result)
        return false;
    if (*list == PosterList::Gallery && result->isEmpty())
        emptyrow(grid, row);
    else
        applylistresult(grid, row, *list, *result);
    // The gallery's editor opens on the value chosen, so the seller can still change it.
    return *list == PosterList::Gallery;
}

bool postform::startcategoryedit(int row)
{
    Grid& grid = bm::postgrid();
    const bool manual = settings().manualcategory != 0;
    if (row == postrow::Category) {
        // Another category has other item specifics: the old ones go, and their marker with them.
        const QString specifics = grid.TextMatrix(postrow::ItemSpecifics, kCodeCol);
        grid.setTextMatrix(postrow::ItemSpecifics, kCodeCol, QString());
        showpostericons();
        doevents();
        if (m_unloading)
            return false;
        if (manual) {
            Toolbar1->setEnabled(true);
            return true;
        }
        const std::optional<QString> choice = pickcategory();
        if (choice && !choice->isEmpty()) {
            splitintorow(grid, row, *choice);
        } else {
            // Nothing chosen: the category stays, and so do its item specifics.
            grid.setTextMatrix(postrow::ItemSpecifics, kCodeCol, specifics);
        }
        return false;
    }
    if (manual) {
        Toolbar1->setEnabled(true);
        return true;
    }
    const std::optional<QString> choice = pickcategory();
    // Cancelling the selector removes the second category; a selector that could not open (no
    // category file) leaves it.
    if (choice)
        splitintorow(grid, row, *choice);
    return false;
}

void postform::postgrid_AfterEdit(int row, int col)
{
    Toolbar1->setEnabled(true);
    listingg().prepostsessionid.clear();
    m_editLimit = 0;
    Grid& grid = bm::postgrid();
    if (col == kValueCol && row >= 0 && row < grid.Rows()) {
        const QString before = row == m_editRow ? m_editBefore : grid.TextMatrix(row, kValueCol);
        Globals& globals = g();
        const AfterEditOutcome outcome = aftereditrow(grid, row, before, globals.postvendorid, globals.poststockid);
        if (!outcome.message.isEmpty()) {
            // Told once the editor is gone, not from inside its closing.
            QMetaObject::invokeMethod(
                this,
                [outcome] {
                    dialogs().message(outcome.message, outcome.title, MsgButtons::OkOnly, MsgIcon::Exclamation);
                },
                Qt::QueuedConnection);
        }
    }
    m_editRow = -1;
    showpostericons();
}

void postform::postgrid_EditKey(int row, int, const QString& editorText)
{
    if (row == postrow::Title)
        postermodel().setStatusText(QStringLiteral("Title is currently %1 characters").arg(editorText.size()));
    else if (row == postrow::SubTitle)
        postermodel().setStatusText(QStringLiteral("Sub-Title is currently %1 characters").arg(editorText.size()));
}

void postform::postgrid_MouseDown(int button, int, int, int y)
{
    if (button != 2 || List1->isVisible() || m_unloading)
        return;
    Grid& grid = bm::postgrid();
    if (grid.Rows() < kPosterRows)
        return;
    // Each step on its own: a failing one is passed over.
    const int under = postgrid->rowAt(twipsToPixels(Twips(y))) + grid.FixedRows();
    try {
        const QString templateFile = grid.TextMatrix(postrow::TemplateFile, kValueCol);
        if (under == postrow::TemplateFile && !templateFile.isEmpty())
            shellx(templateFile, QStringLiteral("edit"));
    } catch (const std::exception&) {
    }
    try {
        // The category's item specifics: finditemspecsfile names their file, if it has one.
        if (under == postrow::Category) {
            finditemspecsfile();
            showitemspecificsform();
            listingg().prepostsessionid.clear();
        }
    } catch (const std::exception&) {
    }
    const int current = postgrid->currentIndex().row();
    try {
        if (current == postrow::ShippingFirst) {
            const QString fields = buildshipcalcfields(grid.TextMatrix(postrow::ShippingFirst, kCodeCol));
            listingg().prepostsessionid.clear();
            if (fields.isEmpty()) {
                emptyrow(grid, postrow::ShippingFirst);
            } else {
                grid.setTextMatrix(postrow::ShippingFirst, kCodeCol, fields);
                grid.setTextMatrix(postrow::ShippingFirst, kValueCol, QStringLiteral("eBay Shipping Calculator"));
                grid.setTextMatrix(postrow::AdvancedShipping, kCodeCol, QString());
            }
        }
    } catch (const std::exception&) {
    }
    try {
        if (current >= postrow::Misc1 && current <= postrow::Misc5) {
            const QString table = buildhtmltable(grid.TextMatrix(current, kValueCol), current - postrow::TemplateFile);
            if (!table.isEmpty()) {
                listingg().prepostsessionid.clear();
                grid.setTextMatrix(current, kValueCol, table);
            }
        }
    } catch (const std::exception&) {
    }
    showpostericons();
}

} // namespace bm
