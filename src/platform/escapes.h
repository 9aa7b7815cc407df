#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Text put into another language, escaped for exactly that context: a web address, HTML, or
// comma-separated text. Each form writes the bytes its readers (eBay's forms, the FTP and postal
// sites, saved pages, spreadsheets) have always received, so none of them may be swapped for
// another without changing what a peer or a stored file reads.

namespace bm {

// Web addresses.
// The encoding eBay's addresses and form bodies have always carried: blanks (U+0020 only) trimmed
// from both ends of `text` (the variable too), then each of  " # @ ! & $ ` ~ ^ ( ) + [ ] { } * ? % ;
// < > | \ '  and the blank as "%" with two upper-case hex digits, and CR LF as "%0D%0A". Everything
// else stays as it is: "/", ":", "=", ",", a lone line break and letters beyond ASCII.
QString urlencode(QString& text);
QString urlencode(const QString& text);
// An address part this program builds itself (a picture's name, an FTP path, a tracking number, a
// query value): the text's UTF-8, every byte but letters, digits, "-", ".", "_", "~" and those in
// `keep` written as "%" with two upper-case hex digits.
QString percentEncoded(const QString& text, const QByteArray& keep = {});

// HTML.
// Text between tags, or inside a double-quoted attribute: & < > " as &amp; &lt; &gt; &quot;.
QString htmlText(const QString& text);
// Text for an attribute of either quote, and so for anywhere in a page: the apostrophe also as &#39;.
QString htmlAttribute(const QString& text);

// Comma-separated text.
// One cell appended to `out`: in double quotes, with its quotes doubled, when it holds a comma, a
// double quote, a line break or a blank at either end (some spreadsheets trim an unquoted one);
// as it is otherwise.
void appendCommaCell(QByteArray& out, QByteArrayView cell);
QString commaCell(const QString& cell);
// One line for files whose readers expect every value quoted: each value in double quotes with its
// quotes doubled, nothing else changed, the line ended by CR LF.
QString quotedCommaLine(const QStringList& values);

} // namespace bm
