#include "listing/ui/postform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "listing/listingerrors.h"
#include "listing/listingglobals.h"
#include "listing/postdefaults.h"
#include "listing/postercommands.h"
#include "listing/posteredits.h"
#include "listing/postermodel.h"
#include "listing/posterprefs.h"
#include "listing/postertable.h"
#include "listing/ui/catselectorform.h"
#include "listing/ui/postertoolbar.h"
#include "listing/ui/windowplace.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace bm {

namespace postform_detail {

postform* g_window = nullptr;

// Draws the poster's cells with their sizes and alignments (a header in 12 points, the description
// at the top of its tall row), and leaves the check boxes to the edit handler: a click on a box
// starts an edit like a click anywhere in the cell, which flips it.
class PosterDelegate final : public QStyledItemDelegate
{
public:
    explicit PosterDelegate(postform& window, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_window(window)
    {
    }

    // The title rows' editor takes at most 55 characters (never fewer than a title already holds,
    // which is not cut), and every key in it counts them in the status bar.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        const int limit = m_window.editLimit();
        if (line && limit > 0) {
            line->setMaxLength(std::max(limit, static_cast<int>(index.data(Qt::EditRole).toString().size())));
            QObject::connect(line, &QLineEdit::textEdited, &m_window,
                             [this, row = index.row(), col = index.column()](const QString& text) {
                                 m_window.postgrid_EditKey(row, col, text);
                             });
        }
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setPointSize(postercellpoints(index.row(), index.column()));
        option->displayAlignment = postercellalignment(index.row(), index.column());
    }
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }

private:
    postform& m_window;
};

} // namespace postform_detail

namespace pfm = postform_detail;

postform::postform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setObjectName(QStringLiteral("postform"));
    StatusBar1->addWidget(pb, 1);
    StatusBar1->addWidget(Panel2, 4);
    List1->hide();
    List1->installEventFilter(this);

    postgrid->setGrid(&bm::postgrid());
    postgrid->setItemDelegate(new pfm::PosterDelegate(*this, postgrid));
    postgrid->horizontalHeader()->hide();
    postgrid->verticalHeader()->hide();
    postgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    postgrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    postgrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    postgrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = postgrid->font();
    font.setPointSize(10);
    postgrid->setFont(font);
    QPalette palette = postgrid->palette();
    palette.setColor(QPalette::Highlight, QColor(240, 250, 240));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    postgrid->setPalette(palette);
    postgrid->frozenColumnsView()->setPalette(palette);
    postgrid->viewport()->installEventFilter(this);
    postgrid->frozenColumnsView()->viewport()->installEventFilter(this);

    connect(postgrid, &GridView::BeforeEdit, this, &postform::postgrid_BeforeEdit);
    connect(postgrid, &GridView::AfterEdit, this, &postform::postgrid_AfterEdit);
    connect(postgrid, &GridView::AfterScroll, this, &postform::postgrid_AfterScroll);
    connect(postgrid, &GridView::Click, this, [this] {
        // A click into the value column starts the edit of its row, as on the grid the program was
        // made for; it runs once the press is handled, so a list that waits does not wait in it.
        const QModelIndex current = postgrid->currentIndex();
        // A label takes no typing: a click on one puts the cursor on its value.
        if (current.isValid() && current.column() == kLabelCol) {
            postgrid->setCurrentIndex(current.siblingAtColumn(kValueCol));
            return;
        }
        if (current.isValid() && current.column() == kValueCol && postgrid->isEnabled())
            QMetaObject::invokeMethod(
                this, [this, current] { if (!m_unloading && postgrid->currentIndex() == current) postgrid->startEdit(current); },
                Qt::QueuedConnection);
    });
    connect(postgrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                postgrid_RowChange(before.row(), before.column(), now.row(), now.column());
            });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    // The grid's own widths come back with every new layout of the listing; the window widens its
    // columns again.
    connect(&bm::postgrid(), &Grid::layoutSettingsChanged, this, &postform::fitValueColumn);

    PosterModel& model = postermodel();
    connect(&model.toolbar(), &CommandModel::commandChanged, this, &postform::followToolbar);
    connect(&model.toolbar(), &CommandModel::commandsChanged, this, &postform::followAllToolbar);
    connect(&model, &PosterModel::tooltipChanged, this, &postform::followToolbar);
    connect(&model, &PosterModel::statusTextChanged, Panel2, &QLabel::setText);
    connect(&model.progress(), &ProgressModel::changed, this, [this] {
        const ProgressModel& bar = postermodel().progress();
        pb->setRange(bar.minimum(), bar.maximum());
        pb->setValue(std::clamp(bar.value(), bar.minimum(), bar.maximum()));
    });
    connect(&model, &PosterModel::gridPlaced, this, &postform::placeGrid);
    connect(&model, &PosterModel::gridScrolled, this, [this](int topRow) { postgrid->setTopRow(topRow); });
    connect(&model, &PosterModel::editingEnabled, this, &postform::enableediting);
    // The unloading deletes this window: nothing of it is touched after the call.
    connect(&model, &PosterModel::unloadRequested, this, [] { unloadpostform(); });

    registerpostercommands();
    buildToolbar();
    // Wide enough at first for every button of the toolbar, whatever the desktop's font: the last
    // one, "Add to Inventory", would otherwise open only from the toolbar's overflow. A place the
    // seller saved still wins (Form_Load).
    resize(std::max(width(), Toolbar1->sizeHint().width()), height());
    Form_Load();
    Panel2->setText(model.statusText());
}

postform::~postform()
{
    // A window destroyed while shown hides on its way out, and the cell editor that loses the focus
    // then ends its edit: none of the grid's events reaches this window's handlers once its own parts
    // are going.
    postgrid->disconnect(this);
    if (pfm::g_window == this)
        pfm::g_window = nullptr;
    postermodel().setShown(false);
}

void postform::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    postermodel().setShown(isVisible());
}

QPixmap postform::picture(const QString& key) const
{
    return m_pictures.value(key);
}

void postform::buildToolbar()
{
    // The toolbar's pictures (ImageList1) and the row markers, from the desktop style's own set.
    const auto icon = [this](QStyle::StandardPixmap which, int size) { return style()->standardIcon(which).pixmap(size); };
    m_pictures = {
        {QStringLiteral("save"), icon(QStyle::SP_DialogSaveButton, 24)},
        {QStringLiteral("create"), icon(QStyle::SP_FileIcon, 24)},
        {QStringLiteral("post"), icon(QStyle::SP_ArrowUp, 24)},
        {QStringLiteral("schedule"), icon(QStyle::SP_BrowserReload, 24)},
        {QStringLiteral("dupe"), icon(QStyle::SP_FileDialogNewFolder, 24)},
        {QStringLiteral("inventory"), icon(QStyle::SP_DirIcon, 24)},
        {QStringLiteral("itemspecs"), icon(QStyle::SP_FileDialogDetailedView, 16)},
        {QStringLiteral("returns"), icon(QStyle::SP_ArrowBack, 16)},
    };
    Toolbar1->clear();
    m_actions.clear();
    QMenu* menu = nullptr;
    for (const PosterToolbarItem& item : postertoolbaritems()) {
        using Style = PosterToolbarItem::Style;
        switch (item.style) {
        case Style::Separator:
            Toolbar1->addSeparator();
            menu = nullptr;
            break;
        case Style::MenuSeparator:
            if (menu)
                menu->addSeparator();
            break;
        case Style::MenuEntry:
            if (menu) {
                QAction* entry = menu->addAction(item.tooltip);
                entry->setObjectName(item.key);
                connect(entry, &QAction::triggered, this, [this, key = item.key] { Toolbar1_ButtonMenuClick(key); });
                m_actions.insert(item.key, entry);
            }
            break;
        case Style::Button:
        case Style::Dropdown: {
            QAction* action = Toolbar1->addAction(QIcon(picture(item.picture)), item.caption);
            action->setObjectName(item.key);
            connect(action, &QAction::triggered, this, [this, key = item.key] { Toolbar1_ButtonClick(key); });
            m_actions.insert(item.key, action);
            menu = nullptr;
            if (item.style == Style::Dropdown) {
                menu = new QMenu(this);
                action->setMenu(menu);
                if (auto* button = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(action)))
                    button->setPopupMode(QToolButton::MenuButtonPopup);
            }
            break;
        }
        }
    }
    // The inventory button changes its caption as the listing is added, saved or updated: held at
    // the width of its longest caption it never pushes itself into the toolbar's overflow.
    if (QAction* inventory = m_actions.value(QStringLiteral("Inventory"))) {
        if (auto* button = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(inventory))) {
            const QString shown = inventory->text();
            int widest = 0;
            for (const char* caption : {"  Add to Inventory", "Update Inventory"}) {
                inventory->setText(QString::fromLatin1(caption));
                widest = std::max(widest, button->sizeHint().width());
            }
            inventory->setText(shown);
            button->setMinimumWidth(widest);
        }
    }
    followAllToolbar();
}

void postform::followToolbar(const QString& key)
{
    QAction* action = m_actions.value(key);
    const PosterModel& model = postermodel();
    if (!action || !model.toolbar().contains(key))
        return;
    action->setEnabled(model.toolbar().isEnabled(key));
    if (!model.toolbar().caption(key).isEmpty())
        action->setText(model.toolbar().caption(key));
    if (action->menu() || Toolbar1->widgetForAction(action))
        action->setToolTip(model.tooltip(key));
}

void postform::followAllToolbar()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        followToolbar(it.key());
}

// ---- load, activation, closing -------------------------------------------------------------------

void postform::Form_Load()
{
    initposter();
}

void postform::initposter()
{
    try {
        initpostgrid();
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Initializing PostGrid"), KeepDamaged::No);
    }
    try {
        initpostertoolbar();
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Initializing ToolBar"), KeepDamaged::No);
    }
    try {
        enablepostertoolbar();
        createpostdefaults();
        loadposterprefs();
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Initializing Poster"), KeepDamaged::No);
    }
}

void postform::loadposterprefs()
{
    const QString path = posterprefsfile();
    if (!QFileInfo::exists(path))
        return;
    const PosterPrefs prefs = parseposterprefs(readFileStart(path, kMaxPosterSettingsBytes));
    ListingGlobals& lg = listingg();
    lg.postcfgflag1 = prefs.flag1;
    lg.postcfgflag2 = prefs.flag2;
    applywindowplace(*this, WindowPlace{prefs.top, prefs.left, prefs.height, prefs.width});
}

void postform::saveposterprefs()
{
    const WindowGeometry place = windowplaceof(*this);
    if (!posterplacekept(place, !isMinimized() && !isMaximized()))
        return;
    try {
        const ListingGlobals& lg = listingg();
        writeFileAtomically(posterprefsfile(), posterprefsbytes(lg.postcfgflag1, lg.postcfgflag2, place));
    } catch (const TableFileError&) {
        // The file keeps the last place that could be written; the window opens there next time.
    }
}

void postform::Form_Activate()
{
    if (isMinimized())
        showNormal();
    hiderows();
    // A run from the poster keeps its toolbar off until it ends, however often the poster becomes
    // the active window meanwhile (a sign-in box, the confirm window or a message closing).
    Toolbar1->setEnabled(!webg().postinginprogress);
    followAllToolbar();
    showpostericons();
}

bool postform::Form_QueryUnload()
{
    return !webg().postinginprogress;
}

bool postform::Form_Unload()
{
    if (getnetform().Inet9->StillExecuting())
        return false;
    m_unloading = true;
    listingg().auctiontype.clear();
    listingg().listingfile.clear();
    saveposterprefs();
    // A value list waiting for the seller ends now, and writes nothing.
    List1->hide();
    Grid& grid = bm::postgrid();
    Grid::UpdateGuard guard(grid);
    grid.Clear();
    grid.setRows(0);
    return true;
}

void postform::Form_KeyDown(int keyCode)
{
    // Escape asks a running listing operation to stop; at any other time it does nothing here.
    if (keyCode == Qt::Key_Escape && webg().postinginprogress)
        g().dialogcancelled = true;
}

void postform::reject()
{
    close();
}

bool postform::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && !m_unloading)
        Form_Activate();
    return handled;
}

void postform::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (!Form_QueryUnload() || !Form_Unload()) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
    done(QDialog::Rejected);
}

void postform::keyPressEvent(QKeyEvent* event)
{
    // Escape never closes the poster.
    Form_KeyDown(event->key());
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

bool postform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            List1_KeyDown(key);
            // Escape does nothing while a list is open, and must not reach the window.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        } else if (event->type() == QEvent::Hide && m_listWait) {
            m_listWait->finish();
        }
    } else if (watched == postgrid->viewport() && event->type() == QEvent::Resize) {
        fitValueColumn();
    } else if ((watched == postgrid->viewport() || watched == postgrid->frozenColumnsView()->viewport())
               && event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The right button opens a row's tools; it does not move the cursor, whose row they act on.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The frozen labels lie over the grid: their point is taken to the grid's own viewport.
        const QPoint at = postgrid->viewport()->mapFromGlobal(
            static_cast<QWidget*>(watched)->mapToGlobal(mouse->position().toPoint()));
        int shift = 0;
        if (mouse->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (mouse->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (mouse->modifiers() & Qt::AltModifier)
            shift |= 4;
        postgrid_MouseDown(2, shift, pixelsToTwips(at.x()).count(), pixelsToTwips(at.y()).count());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void postform::fitValueColumn()
{
    Grid& grid = bm::postgrid();
    if (grid.Cols() < kPosterCols)
        return;
    // The labels stand whole in their column whatever the desktop's type, however wide its letters.
    QFont font = postgrid->font();
    font.setPointSize(10);
    int widest = 0;
    for (int row = 0; row < grid.Rows(); ++row)
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(grid.TextMatrix(row, kLabelCol)));
    if (twipsToPixels(grid.ColWidth(kLabelCol)) < widest + 12)
        grid.setColWidth(kLabelCol, pixelsToTwips(widest + 12));
    const int labels = twipsToPixels(grid.ColWidth(kLabelCol));
    const int rest = std::max(postgrid->viewport()->width() - labels, 40);
    if (twipsToPixels(grid.ColWidth(kValueCol)) != rest)
        grid.setColWidth(kValueCol, pixelsToTwips(rest));
}

// ---- the grid --------------------------------------------------------------------------------

void postform::showpostericons()
{
    Grid& grid = bm::postgrid();
    if (grid.Rows() < kPosterRows)
        return;
    grid.setCellPicture(postrow::Description, kLabelCol,
                        grid.TextMatrix(postrow::ItemSpecifics, kCodeCol).contains(QStringLiteral("att"))
                            ? picture(QStringLiteral("itemspecs"))
                            : QPixmap());
    for (const int row : {postrow::ReturnPolicy, postrow::AdvancedShipping})
        grid.setCellPicture(row, kValueCol,
                            grid.TextMatrix(row, kCodeCol).isEmpty() ? QPixmap() : picture(QStringLiteral("returns")));
}

void postform::hiderows()
{
    if (const std::optional<QStringList> lines = readhiddenrowlabels())
        bm::hiderows(bm::postgrid(), *lines);
}

void postform::placeGrid(int row, int topRow)
{
    Grid& grid = bm::postgrid();
    postgrid->setVisible(true);
    if (row >= 0 && row < grid.Rows()) {
        // Placing the cursor is not the seller moving it: the status bar keeps what it says.
        m_placing = true;
        postgrid->setCurrentIndex(grid.index(row, kValueCol));
        m_placing = false;
    }
    postgrid->setTopRow(topRow);
    postgrid->setFocus();
}

void postform::postgrid_RowChange(int oldRow, int, int newRow, int)
{
    Grid& grid = bm::postgrid();
    // A move within the row (the label and value columns share the cursor) tells nothing new.
    if (m_placing || newRow == oldRow || newRow < 0 || newRow >= grid.Rows())
        return;
    const Settings& s = settings();
    if (const std::optional<QString> help =
            posterrowhelp(grid.TextMatrix(newRow, kLabelCol), s.manualcategory != 0, s.manualimagenames != 0))
        postermodel().setStatusText(*help);
}

void postform::postgrid_AfterScroll()
{
    listingg().postgridtoprow = postgrid->TopRow();
}

// ---- the toolbar --------------------------------------------------------------------------------

void postform::Toolbar1_ButtonClick(const QString& key)
{
    // While a value list waits, the toolbar ignores every button.
    if (List1->isVisible() || !postercommands().contains(key))
        return;
    postercommands().run(key);
}

void postform::Toolbar1_ButtonMenuClick(const QString& key)
{
    Toolbar1_ButtonClick(key);
}

// ---- the one window ----------------------------------------------------------------------------

postform& loadpostform()
{
    if (!pfm::g_window)
        pfm::g_window = new postform();
    return *pfm::g_window;
}

postform* postformloaded()
{
    return pfm::g_window;
}

void unloadpostform()
{
    postform* window = pfm::g_window;
    if (!window)
        return;
    // A poster on screen closes as its close box would; its modal show then releases it.
    if (window->isVisible()) {
        window->close();
        return;
    }
    if (!window->Form_QueryUnload() || !window->Form_Unload())
        return;
    doevents();
    if (pfm::g_window == window)
        delete window;
}

void unloadcategorydata()
{
    unloadcatselectorform();
    unloadpostform();
}

void showpostform()
{
    postform& window = loadpostform();
    dialogs().exec(window);
    if (window.unloading()) {
        window.hide();
        doevents();
        delete pfm::g_window;
    }
}

} // namespace bm
