#pragma once

#include "buyers/feedbackleft.h"
#include "platform/grid.h"

#include "ui_feedbackform.h"
#include "ui_feedbackselectorform.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace bm {

// "Feedback Data": the feedback entries a feedback download read, one grid keyed by its headers
// ("Item #", "UserID", "Rating", "Type", "Response", "Followup", "Date", "R/L", "Comment", "Old",
// "Email", "Requested", "Processed"; the zero-width ones hidden). Not modal; it cannot be closed
// while a feedback run is in progress (webg().feedbackidle false).
class feedbackform : public QWidget, private Ui::feedbackform
{
    Q_OBJECT

public:
    explicit feedbackform(QWidget* parent = nullptr);
    ~feedbackform() override;

    Grid& grid() { return m_grid; }
    void initializefeedbackgrid();
    // The status bar's first panel.
    void setstatus(const QString& text);
    QString status() const;
    // The grid back to its header row.
    void clearentries();
    // One entry, its cells by column key.
    void addentry(const QList<std::pair<QString, QString>>& cells);
    // Each shown column widened to its header and its texts where its set width is too narrow for
    // them in the window's font, never narrowed; then the window widened to show every column whole,
    // or on a screen too narrow for that as wide as the screen allows with the comments wrapped.
    void fitcolumns();
    // Shows the window; one not shown yet opens centred over the window active now (the main
    // window), inside that screen.
    void showovermain();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fitWindowToColumns();

    Grid m_grid;
};

// The one window, made at its first use; unloadfeedbackform closes it and empties it.
feedbackform& getfeedbackform();

bool feedbackformloaded();
void unloadfeedbackform();

// "Feedback Selector": the type and the comment of feedback to leave, with the seller's list of
// comments (added with Add, removed with DEL on a chosen entry) and the "Randomize Feedback" choice.
class feedbackselectorform : public QDialog, private Ui::feedbackselectorform
{
    Q_OBJECT

public:
    explicit feedbackselectorform(QWidget* parent = nullptr);
    ~feedbackselectorform() override;

    void initialize();
    void loadcomments();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    // DEL in the combo box while one of its entries is chosen.
    void deletecomment();

    QString feedbacktype() const { return m_type; }       // "positive", "neutral" or "negative"
    QString feedbackcomment() const { return m_comment; } // the box's text as typed
    bool randomize() const;
    QStringList comments() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void keepcomments(const QStringList& comments);

    QString m_type;
    QString m_comment;
};

// Shows the selector modally; nothing when the seller cancelled or closed it.
std::optional<FeedbackChoice> choosefeedback();

} // namespace bm
