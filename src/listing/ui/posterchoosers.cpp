// The poster's choosers whose lists are not value lists of the listing: the store categories and the
// sales-tax states.
#include "listing/ui/postform.h"

#include "listing/postertable.h"
#include "listing/storecategories.h"
#include "listing/valuelists.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"

#include <QListWidget>

namespace bm {

void postform::enableediting(bool on)
{
    Toolbar1->setEnabled(on);
    postgrid->setEnabled(on);
}

// Stays inside this call until the wait ends, then gives the list's current row, or nothing once
// the form is unloading. The row can be -1, so both callers check it against their own list before
// indexing.
std::optional<int> postform::showentrylist(const QStringList& entries, int selected, int row,
                                           const PosterListPlace& place)
{
    Grid& grid = bm::postgrid();
    List1->clear();
    List1->addItems(entries);
    postgrid->setCurrentIndex(grid.index(row, kValueCol));
    const QRect area = postgrid->geometry();
    const QRect cell = postgrid->visualRect(grid.index(row, kValueCol));
    // visualRect counts from the grid's viewport, while List1 is placed by the form's coordinates.
    const QPoint cellTop = postgrid->viewport()->mapTo(this, cell.topLeft());
    const int top = (place.fromCell ? cellTop.y() : area.top()) + twipsToPixels(Twips(place.top));
    // A negative height is taken off the grid's own: with a grid of 400 pixels and a height worth
    // -50 pixels, the list gets 350.
    int height = place.height < 0 ? area.height() + twipsToPixels(Twips(place.height)) : twipsToPixels(Twips(place.height));
    int width = std::max(twipsToPixels(Twips(place.width)), List1->sizeHintForColumn(0) + 2 * List1->frameWidth() + 8);
    height = std::clamp(height, 40, area.height());
    QRect rect(cellTop.x(), top, width, height);
    // Right edge first, then left: in a form 300 pixels wide, a list of 400 moved to end at 299
    // would start at -100, and the next line brings it back to 0, so the start of the entries
    // stays in view.
    rect.moveRight(std::min(rect.right(), this->rect().right()));
    rect.moveLeft(std::max(rect.left(), 0));
    rect.moveBottom(std::min(rect.bottom(), area.bottom()));
    rect.moveTop(std::max(rect.top(), area.top()));
    List1->setGeometry(rect);
    List1->setCurrentRow(selected);
    postgrid->setEnabled(false);
    List1->show();
    List1->raise();
    List1->setFocus();
    bool finished = false;
    {
        EventWait wait;
        // The wait lives in this block only, so the pointer to it is cleared before the block
        // ends.
        m_listWait = &wait;
        finished = wait.wait();
        m_listWait = nullptr;
    }
    if (!finished)
        m_unloading = true;
    postgrid->setEnabled(true);
    // Read before the list is cleared, which would lose the current row.
    const int chosen = List1->currentRow();
    List1->clear();
    if (m_unloading)
        return std::nullopt;
    postgrid->setFocus();
    return chosen;
}

QString showstatelist(int row)
{
    postform* window = postformloaded();
    if (!window || !window->isVisible())
        return QString();
    const QStringList states = valuelisttexts(QStringLiteral("salestax"));
    // A value that is not among the states gives -1, which the call below turns into 0, the first
    // state.
    const int current = static_cast<int>(states.indexOf(postgrid().TextMatrix(row, kValueCol)));
    const std::optional<int> chosen = window->showentrylist(states, std::max(current, 0), row, PosterListPlace{600, -700, 3000, false});
    if (!chosen || *chosen < 0 || *chosen >= states.size())
        return QString();
    return states[*chosen];
}

QString showstorecatlist(int row)
{
    const std::optional<QStringList> lines = readstorecategories();
    if (!lines) {
        dialogs().message(QStringLiteral("You need to download Store Categories"), QStringLiteral("Store Categories Missing"),
                          MsgButtons::OkCancel, MsgIcon::Exclamation);
        return QString();
    }
    const std::vector<StoreCategoryOffer> offers = storecategoryoffers(*lines);
    if (offers.empty())
        return QString();
    QStringList names;
    int selected = 0;
    const QString current = postgrid().TextMatrix(row, kValueCol);
    for (const StoreCategoryOffer& offer : offers) {
        // The first offer with the row's name is preselected: for A, B, B and the value B,
        // selected becomes 1 and the third offer leaves it there.
        if (offer.name == current && selected == 0 && names.indexOf(current) < 0)
            selected = static_cast<int>(names.size());
        names << offer.name;
    }
    // The names stand in the order of the offers, so the row chosen finds the right offer even
    // where two share a name.
    const std::optional<int> chosen =
        loadpostform().showentrylist(names, selected, row, PosterListPlace{800, 2500, 2500, false});
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(offers.size()))
        return QString();
    return offers[static_cast<size_t>(*chosen)].choice();
}

} // namespace bm
