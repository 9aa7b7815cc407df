/*
 * Keeps the seller's feedback comments and the last one used in two text files, one comment a
 * line. Reading and writing go through filelines and writelines, which share the line format.
 * commentrefusal touches no file: it judges a typed comment against a list the caller already
 * holds.
 */
#include "buyers/feedbackcomments.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFile>
#include <QFileInfo>

namespace bm {
namespace feedbackcomments_detail {

// A file that ends in a line break gives an empty last element: "a\r\nb\r\n" becomes "a", "b" and
// "". Callers have to expect it.
QStringList filelines(const QString& path)
{
    QString text = decodeUtf8OrWindows1252(readWholeFile(path));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

void writelines(const QString& path, const QStringList& lines)
{
    makePrivateFolder(QFileInfo(path).absolutePath());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    writeFileAtomically(path, bytes);
}

} // namespace feedbackcomments_detail

namespace fcd = feedbackcomments_detail;

QString feedbackcommentspath()
{
    return g().apppath + QStringLiteral("/Feedback/Feedback_Comments.txt");
}

QString feedbacklastcommentpath()
{
    return g().apppath + QStringLiteral("/Feedback/Feedback_LastComment.txt");
}

QStringList loadcomments()
{
    // Only a missing file gets the defaults; one that exists but is empty stays so and gives an
    // empty list.
    if (!QFile::exists(feedbackcommentspath()))
        savecomments({QStringLiteral("Prompt Email & Payment! A+"),
                      QStringLiteral("Excellent eBayer. A Credit to the eBay Community! A+++")});
    QStringList comments;
    for (const QString& line : fcd::filelines(feedbackcommentspath())) {
        if (!trimBlanks(line).isEmpty())
            comments << line;
    }
    return comments;
}

void savecomments(const QStringList& comments)
{
    fcd::writelines(feedbackcommentspath(), comments);
}

std::optional<QString> lastcomment()
{
    if (!QFile::exists(feedbacklastcommentpath()))
        return std::nullopt;
    try {
        // An empty file gives an empty comment here, not "nothing"; a file that cannot be read
        // counts as a missing one.
        return fcd::filelines(feedbacklastcommentpath()).value(0);
    } catch (const TableFileError&) {
        return std::nullopt;
    }
}

void savecomment(const QString& comment)
{
    if (trimBlanks(comment).isEmpty())
        return;
    // One line: a line break typed into the box would start a second.
    QString line = comment;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    fcd::writelines(feedbacklastcommentpath(), {line});
}

CommentRefusal commentrefusal(const QStringList& comments, const QString& typed)
{
    const QString text = trimBlanks(typed);
    if (text.isEmpty())
        return CommentRefusal::Empty;
    // Measured after trimming, so blanks at the ends do not count: 80 characters pass, 81 are
    // refused.
    if (text.size() > kMostFeedbackCommentChars)
        return CommentRefusal::TooLong;
    if (comments.contains(text))
        return CommentRefusal::Listed;
    return CommentRefusal::None;
}

} // namespace bm
