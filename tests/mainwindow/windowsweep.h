#pragma once

// The window sweep's parts: the forms the build lists, how a seller opens a window (menu, toolbar,
// key, tree node, a click inside the window on top) and the sweeper that reads each window that
// comes up off the screen. Each group of walks is a test of its own on the WindowSweep fixture.

#include "mainwindow/screenkit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <algorithm>
#include <vector>

namespace bm::windowsweep_test {

using namespace Qt::StringLiterals;

using namespace screen;

// Every form under src/ (its class and title), listed by the build from the forms themselves.
struct Form {
    const char* name;
    const char* title;
};
inline constexpr Form kForms[] = {
#include "windowforms.inc"
};

// The form a window was built from, or its title for a box of the platform's own (message boxes,
// the print and file dialogs).
inline QString formOf(const QWidget& window)
{
    QString name = QString::fromLatin1(window.metaObject()->className());
    if (name.startsWith(QLatin1String("bm::")))
        return name.mid(4);
    return QLatin1Char('"') + window.windowTitle() + QLatin1Char('"');
}

// What of a window a seller cannot read or reach: its frame (as the window manager placed it) off
// the screen, a control that reaches past its window's edge, or a text that its control cuts.
inline QStringList cutsOf(QWidget& window)
{
    QStringList cuts;
    const QRect screen = window.screen() ? window.screen()->geometry() : QRect();
    if (!screen.contains(window.frameGeometry()))
        cuts << QStringLiteral("its frame %1,%2 %3x%4 is not wholly on the %5x%6 screen")
                    .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                    .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                    .arg(screen.width()).arg(screen.height());
    const QRect inside = window.rect();
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window) || control->isWindow())
            continue;
        // What scrolls inside a view may lie past the view's edge: the view shows it by scrolling.
        bool scrolled = false;
        for (QWidget* up = control->parentWidget(); up && up != &window; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up)
                scrolled = true;
        }
        if (scrolled)
            continue;
        const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                             : control->objectName();
        const QRect at(control->mapTo(&window, QPoint(0, 0)), control->size());
        // An empty control (a grid with no cells yet) shows nothing that could be cut.
        if (!at.isEmpty() && !inside.contains(at))
            cuts << QStringLiteral("%1 reaches past the window's edge").arg(name);
        // A control is cut by the panel it stands in as by the window.
        else if (QWidget* panel = control->parentWidget(); panel != &window && !panel->rect().contains(control->geometry()))
            cuts << QStringLiteral("%1 reaches past the edge of %2").arg(name, panel->objectName());
        const QFontMetrics metrics(control->font());
        if (auto* label = qobject_cast<QLabel*>(control)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
                continue;
            // A wrapped text is cut where its lines need more height than the label has.
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    cuts << QStringLiteral("%1 cuts \"%2\" at its bottom").arg(name, label->text());
                continue;
            }
            const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                QString shown = line;
                shown.remove(QLatin1Char('&'));
                if (metrics.horizontalAdvance(shown) > room)
                    cuts << QStringLiteral("%1 cuts \"%2\"").arg(name, line);
            }
        } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)
                   || qobject_cast<QPushButton*>(control)) {
            auto* button = static_cast<QAbstractButton*>(control);
            QString shown = button->text();
            shown.remove(QLatin1Char('&'));
            // The text's room: a push button's face inside its frame, a check box's or radio button's
            // width beside its indicator.
            QStyleOptionButton option;
            option.initFrom(button);
            const QStyle::SubElement contents = qobject_cast<QCheckBox*>(control)     ? QStyle::SE_CheckBoxContents
                                                : qobject_cast<QRadioButton*>(control) ? QStyle::SE_RadioButtonContents
                                                                                       : QStyle::SE_PushButtonContents;
            const int room = button->style()->subElementRect(contents, &option, button).width();
            if (!shown.isEmpty() && control->sizeHint().width() > control->width()
                && metrics.horizontalAdvance(shown) + button->iconSize().width() * !button->icon().isNull() > room)
                cuts << QStringLiteral("%1 cuts \"%2\"").arg(name, shown);
        } else if (auto* view = qobject_cast<QTableView*>(control)) {
            // A figure (a count, an amount, a score) must read whole; a long text may end in "…".
            const QAbstractItemModel* model = view->model();
            const int rows = model ? qMin(model->rowCount(), 20) : 0;
            for (int c = 0; model && c < model->columnCount(); ++c) {
                if (view->isColumnHidden(c))
                    continue;
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex index = model->index(r, c);
                    const QString text = index.data().toString();
                    static const QRegularExpression figure(QStringLiteral("^[-+$]?[0-9][0-9,.]*%?$"));
                    if (!figure.match(text).hasMatch())
                        continue;
                    if (view->sizeHintForIndex(index).width() > view->columnWidth(c))
                        cuts << QStringLiteral("%1 cuts the figure \"%2\" in column %3")
                                    .arg(name, text, model->headerData(c, Qt::Horizontal).toString());
                }
            }
        }
    }
    return cuts;
}

// How the seller opens a window: a menu item, a toolbar button, a key, a node of the folder tree,
// each with the X server's own mouse and keyboard. A walk is a few acts, each done at a person's pace
// once its place shows (it answers false until then); the window the last act opens may run its own
// loop, which the sweep's timer then runs inside.
using Act = std::function<bool(mainform&)>;
struct Walk {
    QString name;
    std::vector<Act> acts;
};

inline Walk menu(const char* key)
{
    const QString name = QString::fromLatin1(key);
    // The menus down to the item, found from the bar down (a menu may be shown elsewhere as well): its
    // top menu opened from the bar, each submenu from the menu above.
    const auto chain = [name](mainform& window) {
        QAction* item = window.commandsBinder().menuAction(name);
        std::vector<QMenu*> menus;
        const std::function<bool(const QList<QAction*>&)> down = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (action == item)
                    return true;
                if (QMenu* sub = action->menu()) {
                    menus.push_back(sub);
                    if (down(sub->actions()))
                        return true;
                    menus.pop_back();
                }
            }
            return false;
        };
        auto* bar = window.findChild<QMenuBar*>();
        if (!item || !bar || !down(bar->actions()))
            menus.clear();
        return std::make_pair(item, menus);
    };
    Walk walk{QStringLiteral("menu ") + name, {}};
    walk.acts.push_back([name, chain](mainform& window) {
        const auto [item, menus] = chain(window);
        auto* bar = window.findChild<QMenuBar*>();
        if (!item || !item->isEnabled() || menus.empty() || !bar) {
            ADD_FAILURE() << "no enabled item " << name.toStdString() << " in the menu bar";
            return true;
        }
        clickOn(*bar, bar->actionGeometry(menus.front()->menuAction()).center());
        return true;
    });
    for (size_t level = 0; level < 4; ++level) {
        walk.acts.push_back([chain, level](mainform& window) {
            const auto [item, menus] = chain(window);
            if (level >= menus.size())
                return true;
            QMenu* menu = menus[level];
            if (!menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) {
                // A click the bar took as focus only, as a person's would be: the seller clicks again.
                auto* bar = window.findChild<QMenuBar*>();
                if (level == 0 && bar && !QApplication::activePopupWidget() && lastInput().elapsed() > 3000)
                    clickOn(*bar, bar->actionGeometry(menu->menuAction()).center());
                return false;
            }
            clickOn(*menu, menu->actionGeometry(level + 1 < menus.size() ? menus[level + 1]->menuAction() : item).center());
            return true;
        });
    }
    return walk;
}

inline Walk button(const char* key)
{
    const QString name = QString::fromLatin1(key);
    return {QStringLiteral("toolbar ") + name,
            {[name](mainform& window) {
                auto* bar = window.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
                QAction* action = bar ? window.commandsBinder().toolbarAction(name) : nullptr;
                QWidget* widget = action ? bar->widgetForAction(action) : nullptr;
                if (!widget)
                    ADD_FAILURE() << "no toolbar button " << name.toStdString();
                else
                    clickOn(*widget, QPoint(widget->width() / 3, widget->height() / 2));
                return true;
            }}};
}

inline Walk key(const char* which)
{
    const QString name = QString::fromLatin1(which);
    return {QStringLiteral("key ") + name, {[name](mainform&) {
                pressKey(name);
                return true;
            }}};
}

inline Walk node(const char* caption)
{
    const QString name = QString::fromUtf8(caption);
    const auto item = [name](mainform& window) -> QTreeWidgetItem* {
        auto& tree = test::control<QTreeWidget>(window, "treeview");
        const QList<QTreeWidgetItem*> found = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found[0] : nullptr;
    };
    return {QStringLiteral("tree node ") + name,
            {[name, item](mainform& window) {
                 QTreeWidgetItem* node = item(window);
                 if (!node) {
                     ADD_FAILURE() << "no tree node " << name.toStdString();
                     return true;
                 }
                 auto& tree = test::control<QTreeWidget>(window, "treeview");
                 tree.expandItem(node->parent());
                 tree.scrollToItem(node);
                 return true;
             },
             [item](mainform& window) {
                 auto& tree = test::control<QTreeWidget>(window, "treeview");
                 QTreeWidgetItem* node = item(window);
                 // The branch is laid out once the loop has run: its node then stands where the click goes.
                 if (!node || !tree.viewport()->rect().contains(tree.visualItemRect(node)))
                     return !node;
                 clickOn(*tree.viewport(), tree.visualItemRect(node).center());
                 return true;
             }}};
}

// The window of that form (or box title) on top, once the sweep has read it.
inline QWidget* topWindow(const QString& form)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal)
        return formOf(*modal) == form && !QApplication::activePopupWidget() ? modal : nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && formOf(*window) == form)
            return window;
    }
    return nullptr;
}

// A click on the named control of the window on top.
inline Act clickIn(const char* form, const char* control, std::function<QPoint(QWidget&)> at = {})
{
    return [form = QString::fromUtf8(form), control = QString::fromLatin1(control), at](mainform&) {
        QWidget* window = topWindow(form);
        QWidget* target = window ? window->findChild<QWidget*>(control) : nullptr;
        if (!target || !target->isVisible())
            return false;
        clickOn(*target, at ? at(*target) : target->rect().center());
        return true;
    };
}

// The answer of that button in the message box of that title on top.
inline Act answerBox(const char* title, QMessageBox::StandardButton which)
{
    return [title = QString::fromUtf8(title), which](mainform&) {
        auto* box = qobject_cast<QMessageBox*>(topWindow(QLatin1Char('"') + title + QLatin1Char('"')));
        QAbstractButton* button = box ? box->button(which) : nullptr;
        if (!button)
            return false;
        clickOn(*button);
        return true;
    };
}

// The arrow of a drop-down (a list box, a toolbar button with a menu).
inline QPoint comboArrow(QWidget& combo)
{
    return {combo.width() - 6, combo.height() / 2};
}

// A click on a button of the window's toolbar, or on the arrow of its drop-down.
inline Act toolIn(const char* form, const char* key, bool arrow = false)
{
    return [form = QString::fromUtf8(form), key = QString::fromLatin1(key), arrow](mainform&) {
        QWidget* window = topWindow(form);
        auto* bar = window ? window->findChild<QToolBar*>(QStringLiteral("Toolbar1")) : nullptr;
        for (QAction* action : bar ? bar->actions() : QList<QAction*>()) {
            if (action->objectName() == key && action->isEnabled()) {
                QWidget* button = bar->widgetForAction(action);
                clickOn(*button, arrow ? comboArrow(*button) : QPoint(button->width() / 3, button->height() / 2));
                return true;
            }
        }
        return false;
    };
}

// The entry of that text in the list or menu that has popped up.
inline Act pickPopup(const char* text)
{
    return [text = QString::fromUtf8(text)](mainform&) {
        QWidget* popup = QApplication::activePopupWidget();
        // Clicked once it shows where it stands: a click before would land beside it and close it.
        if (!popup || !popup->windowHandle() || !popup->windowHandle()->isExposed())
            return false;
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    clickOn(*menu, menu->actionGeometry(action).center());
                    return true;
                }
            }
            return false;
        }
        auto* view = popup ? popup->findChild<QAbstractItemView*>() : nullptr;
        if (!view)
            return false;
        const QModelIndexList found =
            view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        clickOn(*view->viewport(), view->visualRect(found.first()).center());
        return true;
    };
}

// The first entry of a list.
inline QPoint firstItem(QWidget& list)
{
    auto& view = static_cast<QListWidget&>(list);
    return view.item(0) ? view.viewport()->mapTo(&view, view.visualItemRect(view.item(0)).center()) : view.rect().center();
}

// The walk with the two sales selected again first (a walk before may have left another selection).
inline Walk select(Walk walk)
{
    walk.acts.insert(walk.acts.begin(), [](mainform&) {
        fromgrid().setSelectedRows({1, 2});
        return true;
    });
    return walk;
}

inline Walk then(Walk walk, std::initializer_list<Act> acts)
{
    walk.acts.insert(walk.acts.end(), acts);
    return walk;
}

// Walks the table: opens each walk's window, reads every window that comes up one second after it
// maps, checks that it fits, and gets past it (back out of a question, close a window) until none is
// left, then takes the next walk.
class Sweeper : public QObject
{
public:
    Sweeper(mainform& window, std::vector<Walk> walks)
        : m_window(window)
        , m_walks(std::move(walks))
    {
        m_ticks.setInterval(20);
        connect(&m_ticks, &QTimer::timeout, this, &Sweeper::tick);
        m_ticks.start();
        m_sinceAct.start();
        qApp->installEventFilter(this);
    }

    bool done() const { return m_next >= m_walks.size() && !m_walking; }
    QStringList failures;
    QSet<QString> forms;  // the forms (or boxes' titles) read off the screen
    int windowsRead = 0;

private:
    QWidget* openWindow() const
    {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // A window of the modal one's own (the poster's preview) stands over it and takes clicks.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window != modal && window->isVisible() && window->parentWidget()
                    && window->parentWidget()->window() == modal && !window->isModal()
                    && window->windowType() == Qt::Window)
                    return window;
            }
            return modal;
        }
        // Modeless windows may stand side by side (a progress window beside the window that started
        // it): one not read yet comes first, else the window on top could hide it from the sweep.
        QWidget* first = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &m_window && window->isVisible() && !(window->windowType() == Qt::ToolTip)
                && !(window->windowType() == Qt::Popup)) {
                if (!m_read.contains(window))
                    return window;
                first = first ? first : window;
            }
        }
        return first;
    }

    // Gets past the window the way that changes nothing: a box's answer that backs out, a window
    // closed as its title bar's button closes it.
    static void getPast(QWidget& window)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&window)) {
            for (auto which : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
                if (QAbstractButton* answer = box->button(which))
                    return answer->click();
            }
            return box->reject();
        }
        window.close();
    }

    // A window shown again (or another built where a closed one stood) is read again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            m_read.remove(static_cast<QWidget*>(watched));
        return false;
    }

    static bool paced()
    {
        return !lastInput().isValid()
               || lastInput().elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    }

    void tick()
    {
        QWidget* window = openWindow();
        if (window) {
            m_seenOne = true;
            m_sinceLast.restart();
            if (!m_read.contains(window))
                return read(*window);
        }
        if (m_act < m_acts.size()) {
            // At a person's pace: two clicks on one spot closer than a double click's interval would be one double click.
            if (paced() && m_acts[m_act](m_window)) {
                ++m_act;
                m_sinceAct.restart();
                m_sinceOpen.restart();
            } else if (m_sinceAct.elapsed() > 30000) {
                failures << QStringLiteral("%1: step %2 found nowhere to act").arg(m_walks[m_next - 1].name).arg(m_act + 1);
                m_acts.clear();
            }
            return;
        }
        if (QWidget* popup = QApplication::activePopupWidget()) {
            // Not before the seller's last click or key on it has arrived: closed first, it takes none.
            if (paced())
                popup->close();
            return;
        }
        // Once the seller's last input is handled, and from the event loop: closing a window may run
        // a loop of its own (a question, a save that yields), which the sweep's timer must not hold.
        if (window) {
            if (paced() && (m_closing != window || m_closingSince.elapsed() > 5000)) {
                m_closing = window;
                m_closingSince.start();
                QTimer::singleShot(0, window, [window] { getPast(*window); });
            }
            return;
        }
        if (!m_walking)
            return startNext();
        if (!m_seenOne && m_sinceOpen.elapsed() > 30000) {
            failures << m_walks[m_next - 1].name + QStringLiteral(" opened no window");
            m_walking = false;
        } else if (m_seenOne && m_sinceLast.elapsed() > 300) {
            m_walking = false;
        }
    }

    // Read as the seller sees it, a second after the window came up: a window that painted once and
    // was then left black would pass a reading taken at once.
    void read(QWidget& window)
    {
        if (&window != m_current) {
            m_current = &window;
            m_shown.restart();
        }
        if (m_shown.elapsed() < 1000)
            return;
        const QString form = formOf(window);
        const QString where = m_walks[m_next - 1].name + QStringLiteral(": ") + form;
        if (shownShare(window) < kPainted) {
            // A bound for a loaded machine, not a measure: a window shows painted within moments.
            if (m_shown.elapsed() < 60000)
                return;
            failures << where + QStringLiteral(" stays black on the screen");
        }
        for (const QString& cut : cutsOf(window))
            failures << where + QStringLiteral(": ") + cut;
        forms.insert(form);
        ++windowsRead;
        m_read.insert(&window);
        m_current = nullptr;
        // The seller's next step counts from the window read: the time the screen took to show it is
        // the read's bound, not the step's.
        m_sinceAct.restart();
        if (++m_inWalk > 12) {
            failures << where + QStringLiteral(" keeps coming back");
            m_acts.clear();
        }
    }

    void startNext()
    {
        if (m_next >= m_walks.size())
            return;
        const Walk& walk = m_walks[m_next++];
        m_walking = true;
        m_seenOne = false;
        m_inWalk = 0;
        m_acts = walk.acts;
        m_act = 0;
        m_sinceAct.restart();
        m_read.clear();
    }

    mainform& m_window;
    std::vector<Walk> m_walks;
    size_t m_next = 0;
    bool m_walking = false;
    std::vector<Act> m_acts;
    size_t m_act = 0;
    QElapsedTimer m_sinceAct;
    bool m_seenOne = false;
    int m_inWalk = 0;
    QWidget* m_current = nullptr;
    QSet<QWidget*> m_read; // the windows of this walk read off the screen
    QPointer<QWidget> m_closing; // the window the seller is getting past
    QElapsedTimer m_closingSince;
    QTimer m_ticks;
    QElapsedTimer m_sinceOpen;
    QElapsedTimer m_sinceLast;
    QElapsedTimer m_shown;
};

class WindowSweep : public WindowsOnScreen
{
};

// The forms the sweep should have read and has not, of those a test owns (the main window aside),
// and those read that are still listed as having no walk yet.
inline QStringList unreadForms(const QSet<QString>& read, const std::function<bool(const QString&)>& owns,
                               const QStringList& noWalkYet)
{
    QStringList unopened;
    for (const Form& form : kForms) {
        const QString name = QString::fromLatin1(form.name);
        const bool pending = noWalkYet.contains(name);
        if (name != QLatin1String("mainform") && owns(name) && read.contains(name) == pending)
            unopened << QStringLiteral("%1 (\"%2\")%3").arg(name, QString::fromUtf8(form.title),
                                                          pending ? QStringLiteral(" is read now: take it off the list")
                                                                  : QString());
    }
    return unopened;
}

// The forms of the walks in windowsweep_a_test.cpp: that test reads every one of them, the sweep's
// first test every other form.
QStringList groupAForms();
// The forms of the walks in windowsweep_b_test.cpp, likewise.
QStringList groupBForms();
// The forms of the walks in windowsweep_c_test.cpp, likewise.
QStringList groupCForms();
// The forms of the walks in windowsweep_g_test.cpp, likewise.
QStringList groupGForms();

} // namespace bm::windowsweep_test
