#pragma once

#include "platform/celltext.h"

#include <QPointer>
#include <QString>

#include <utility>

// What the parts of the invoice window (invoiceform.cpp, invoiceformtotals.cpp, invoiceformgrids.cpp)
// share of its own helpers. Nothing but those includes it.
namespace bm::invoiceform_detail {

// Tells a committed edit from an abandoned one: the grid raises AfterEdit whenever its editor
// closes, and only a commit writes the editor's text into the cell. Most cells a new invoice shows
// carry new text: each one's text is laid out once to paint it (TextCellDelegate).
class CellDelegate : public TextCellDelegate
{
public:
    using TextCellDelegate::TextCellDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        m_committed = true;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    // Whether the edit that just ended was committed; asking forgets it.
    bool takeCommitted() { return std::exchange(m_committed, false); }
    QWidget* openEditor() const { return m_editor.data(); }
    // Ends an edit still open as a click elsewhere ends it: what was typed is committed.
    void commitOpenEdit()
    {
        if (QWidget* editor = m_editor.data(); editor && editor->isVisible()) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

private:
    mutable bool m_committed = false;
    mutable QPointer<QWidget> m_editor;
};

const QString kNoItemText = QStringLiteral("This invoice has no item to put the amount on.");

} // namespace bm::invoiceform_detail
