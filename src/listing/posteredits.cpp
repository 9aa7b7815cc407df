#include "listing/posteredits.h"

#include "core/resourcetable.h"

#include <QHash>

#include <stdexcept>

namespace bm {

namespace posteredits_detail {

PosterEditor::Kind kindOf(const QString& text)
{
    using Kind = PosterEditor::Kind;
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("typed"), Kind::Typed},         {QStringLiteral("check"), Kind::Check},
        {QStringLiteral("list"), Kind::List},           {QStringLiteral("description"), Kind::Description},
        {QStringLiteral("category"), Kind::Category},   {QStringLiteral("later"), Kind::Later},
    };
    const auto it = kinds.find(text);
    if (it == kinds.end())
        throw std::runtime_error("the poster's edit table names an unknown editor: " + text.toStdString());
    return *it;
}

} // namespace posteredits_detail

PosterEditor postereditor(const QString& label)
{
    static const QHash<QString, PosterEditor> editors = [] {
        QHash<QString, PosterEditor> out;
        for (const QStringList& cells : readResourceTable(QStringLiteral(":/listing/posteredits.tsv"), 3,
                                                          QStringLiteral("poster's edit table")))
            out.insert(cells[0], PosterEditor{posteredits_detail::kindOf(cells[1]),
                                              cells[2] == QLatin1String("-") ? QString() : cells[2]});
        return out;
    }();
    return editors.value(label);
}

} // namespace bm
