// The poster's value lists: the list box laid over the grid beside the edited row, filled with the
// row's fixed choices, and the choice the seller picks in it.
#include "listing/ui/postform.h"

#include "core/settings.h"
#include "ftp/ui/ftpsetupform.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "listing/valuelists.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"

#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace bm {

namespace postervaluelists_detail {

// Where a value list lies over the grid, in twips: its top from the grid's top (the edited cell's
// top added unless the list is placed on the grid), its height (a negative one: the grid's height
// less that much) and its width. The gift-icon list lies a quarter of the grid down.
struct ListPlace {
    PosterList list;
    bool fromCell;
    int top;
    int height;
    int width;
};
const ListPlace kPlaces[] = {
    {PosterList::Region, false, 600, -700, 3000},  {PosterList::Country, true, -400, 1500, 3000},
    {PosterList::Counter, true, 0, 800, 1500},     {PosterList::Gallery, true, 0, 1200, 2000},
    {PosterList::Insurance, true, 0, 1000, 1500},  {PosterList::AuctionType, true, 0, 500, 1500},
    {PosterList::Duration, true, 0, 800, 1500},    {PosterList::Escrow, true, 0, 750, 4100},
    {PosterList::GiftIcon, false, 0, 3300, 2500},  {PosterList::ShipTo, true, 0, 850, 1800},
};

} // namespace postervaluelists_detail

namespace pvl = postervaluelists_detail;

void postform::placeList(PosterList list, int row)
{
    const auto* place = std::find_if(std::begin(pvl::kPlaces), std::end(pvl::kPlaces),
                                     [list](const pvl::ListPlace& p) { return p.list == list; });
    const QRect grid = postgrid->geometry();
    const QRect cell = postgrid->visualRect(bm::postgrid().index(row, kValueCol));
    const QPoint cellTop = postgrid->viewport()->mapTo(this, cell.topLeft());
    int top = grid.top() + (place->fromCell ? cellTop.y() - grid.top() : 0) + twipsToPixels(Twips(place->top));
    if (place->list == PosterList::GiftIcon)
        top = grid.top() + grid.height() / 4;
    int height = place->height < 0 ? grid.height() + twipsToPixels(Twips(place->height))
                                   : twipsToPixels(Twips(place->height));
    int width = twipsToPixels(Twips(place->width));
    // The sizes were made for the small type of another desktop: a list is made large enough to
    // show every entry whole (the long region lists scroll within the grid's height).
    const int frame = 2 * List1->frameWidth();
    if (List1->count() > 0) {
        height = std::max(height, List1->sizeHintForRow(0) * List1->count() + frame);
        width = std::max(width, List1->sizeHintForColumn(0) + frame + 8);
    }
    height = std::min(height, grid.height());
    if (List1->sizeHintForRow(0) * List1->count() + frame > height)
        width += List1->verticalScrollBar()->sizeHint().width();
    // The list stays whole inside the window, however near its edge the row lies.
    QRect rect(cellTop.x(), top, width, std::max(height, 40));
    rect.moveRight(std::min(rect.right(), this->rect().right()));
    rect.moveLeft(std::max(rect.left(), 0));
    rect.moveBottom(std::min(rect.bottom(), grid.bottom()));
    rect.moveTop(std::max(rect.top(), grid.top()));
    List1->setGeometry(rect);
}

std::optional<QString> postform::showvaluelist(PosterList list, int row)
{
    Grid& grid = bm::postgrid();
    const Settings& s = settings();
    PosterListContext context{listingg().auctiontype, s.postsite, s.ebayserver, s.postselectedserver, {}, {}};
    for (int i = 0; i < 4; ++i)
        context.images[static_cast<size_t>(i)] = grid.TextMatrix(postrow::Image1 + i, kValueCol);
    context.current = grid.TextMatrix(row, kValueCol);
    const PosterListChoice choice = posterlist(list, context);

    List1->clear();
    for (const PosterListEntry& entry : choice.entries)
        List1->addItem(entry.text);
    postgrid->setCurrentIndex(grid.index(row, kValueCol));
    placeList(list, row);
    List1->setCurrentRow(choice.selected);
    postgrid->setEnabled(false);
    List1->show();
    List1->raise();
    List1->setFocus();
    {
        EventWait wait;
        m_listWait = &wait;
        const bool finished = wait.wait();
        m_listWait = nullptr;
        if (!finished)
            m_unloading = true;
    }
    postgrid->setEnabled(true);
    std::optional<QString> result = QString();
    const int chosen = List1->currentRow();
    if (!m_unloading && chosen >= 0 && chosen < static_cast<int>(choice.entries.size())) {
        const PosterListEntry& entry = choice.entries[static_cast<size_t>(chosen)];
        result = entry.result;
        if (entry.choosesPicture) {
            List1->clear();
            result = choosepicture();
        }
    }
    List1->clear();
    if (!m_unloading)
        postgrid->setFocus();
    return result;
}

QString postform::showdurationlist(int row)
{
    return showvaluelist(PosterList::Duration, row).value_or(QString());
}

QString postform::showgalleryimagelist(int row)
{
    return showvaluelist(PosterList::Gallery, row).value_or(QString());
}

QString postform::showcounterlist(int row)
{
    return showvaluelist(PosterList::Counter, row).value_or(QString());
}

QString postform::showlistingsitelist(int row)
{
    return showvaluelist(PosterList::AuctionType, row).value_or(QString());
}

QString postform::showinsurancelist(int row)
{
    return showvaluelist(PosterList::Insurance, row).value_or(QString());
}

QString postform::showescrowlist(int row)
{
    return showvaluelist(PosterList::Escrow, row).value_or(QString());
}

QString postform::showregionlist(int row)
{
    return showvaluelist(PosterList::Region, row).value_or(QString());
}

QString postform::showcountrylist(int row)
{
    return showvaluelist(PosterList::Country, row).value_or(QString());
}

QString postform::showshiptolist(int row)
{
    return showvaluelist(PosterList::ShipTo, row).value_or(QString());
}

QString postform::showgifticonlist(int row)
{
    return showvaluelist(PosterList::GiftIcon, row).value_or(QString());
}

void postform::List1_DblClick()
{
    List1->hide();
}

void postform::List1_KeyDown(int keyCode)
{
    if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter)
        List1->hide();
}

} // namespace bm
