#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The seller's feedback comments: \Feedback\Feedback_Comments.txt (one comment a line, in list
// order) and \Feedback\Feedback_LastComment.txt (the comment of the last positive feedback).
QString feedbackcommentspath();
QString feedbacklastcommentpath();

inline constexpr int kMostFeedbackCommentChars = 80;

// The list: every line that is not blank, as written (blanks kept). A missing file is made with the
// two default comments first. Throws TableFileError when the file cannot be read or made.
QStringList loadcomments();
// Replaces the file with the list, one comment a line. Throws TableFileError.
void savecomments(const QStringList& comments);
// The first line of the last-comment file; nothing without one.
std::optional<QString> lastcomment();
// Keeps a positive feedback's comment as the last one, unless it is blank. Throws TableFileError.
void savecomment(const QString& comment);

// Why a typed comment cannot join the list: none (it may), empty, too long or listed already
// (exactly so: another letter case is another comment).
enum class CommentRefusal { None, Empty, TooLong, Listed };
CommentRefusal commentrefusal(const QStringList& comments, const QString& typed);

} // namespace bm
