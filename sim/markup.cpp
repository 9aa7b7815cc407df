/*
 * Builds matching pairs: leaf and part describe a value's markers as a table row, and leafText and
 * partText write a page text with placeholders for the same key. Markers 1 and 2 are the outer
 * pair, 3 and 4 the inner.
 */
#include "sim/markup.h"

namespace bm::sim {

VarsRow withSample(VarsRow row, const QString& sample)
{
    row.sample = sample;
    return row;
}

VarsRow leaf(const QString& key, const QString& sample)
{
    return withSample(VarsRow::markerGroup(key, QStringLiteral("<SPAN class=\"%1\">").arg(key),
                                           QStringLiteral("</SPAN>"), QStringLiteral("<I>"), QStringLiteral("</I>")),
                      sample);
}

QString leafText(const QString& key, const QString& value)
{
    if (value.isEmpty())
        return QString();
    return QStringLiteral("{%1:1}{%1:3}%2{%1:4}{%1:2}").arg(key, value.toHtmlEscaped());
}

VarsRow part(const QString& key, const QString& sample)
{
    return withSample(VarsRow::markerGroup(key, QStringLiteral("<DIV class=\"%1\">").arg(key),
                                           QStringLiteral("<!--/%1-->").arg(key), QStringLiteral("<!--%1-->").arg(key),
                                           QStringLiteral("<!--%1 end-->").arg(key)),
                      sample);
}

QString partText(const QString& key, const QString& content)
{
    // The content goes in unescaped because it may hold leaves. Marker 2 is a comment, so the
    // closing tag follows it here.
    return QStringLiteral("{%1:1}{%1:3}%2{%1:4}{%1:2}</DIV>\n").arg(key, content);
}

} // namespace bm::sim
