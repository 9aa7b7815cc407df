#include "buyers/feedbackrecords.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "platform/recordfile.h"
#include "platform/textdecoding.h"

#include <QDir>
#include <QFileInfo>

namespace bm {

namespace feedbackrecords_detail {

constexpr int kUserIdWidth = 40;
constexpr int kItemWidth = 20;
constexpr int kCommentWidth = kFeedbackRecordLength - kUserIdWidth - kItemWidth;

// eBay's texts as far as their field holds them: a comment is eBay's 80 characters at most, which the
// 80 bytes of its field hold whole in the Latin alphabets.
QByteArray field(const QString& text, int width)
{
    QByteArray bytes;
    writeTextField(bytes, 0, width, textFieldPrefix(text, width));
    return bytes;
}

// A field without its padding blanks, cut before its first NUL; a field an older version wrote a
// byte a character in the Windows code page reads as it was written.
QString fieldText(const QByteArray& record, int offset, int width)
{
    QByteArray bytes = record.mid(offset, width);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    const QString text = decodeUtf8OrWindows1252(bytes);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul >= 0 ? text.left(nul) : text;
}

// A field's text as this version writes it and as an earlier one did (UTF-8 cut at the field's
// bytes): a record of either is the same record.
struct FieldForms {
    QByteArray now;
    QByteArray earlier;

    FieldForms(const QString& text, int width)
        : now(field(text, width))
        , earlier(earlierTextField(text, width))
    {
    }
    bool heldBy(const QByteArray& stored) const { return stored == now || stored == earlier; }
};

// The newest record of the user ID and item number, by number; 0 for none.
int findrecord(const RecordFile& file, const QString& userid, const QString& itemnumber)
{
    const FieldForms user(userid, kUserIdWidth);
    const FieldForms item(itemnumber, kItemWidth);
    for (int n = file.count(); n >= 1; --n) {
        const QByteArray record = file.get(n);
        if (user.heldBy(record.left(kUserIdWidth)) && item.heldBy(record.mid(kUserIdWidth, kItemWidth)))
            return n;
    }
    return 0;
}

} // namespace feedbackrecords_detail

namespace fbrd = feedbackrecords_detail;

QString feedbackstate(const QString& type)
{
    const QString word = type.toLower();
    if (word == QLatin1String("positive"))
        return QStringLiteral("3");
    if (word == QLatin1String("neutral"))
        return QStringLiteral("2");
    if (word == QLatin1String("negative"))
        return QStringLiteral("1");
    return QString();
}

QString feedbackrecordpath(const QString& userid)
{
    const QString name = safefilename(userid.leftJustified(fbrd::kUserIdWidth, QLatin1Char(' ')) + QStringLiteral("xx"));
    return g().apppath + QStringLiteral("/Feedback/") + name.left(2) + QStringLiteral(".dat");
}

QByteArray feedbackrecordbytes(const QString& userid, const QString& itemnumber, const QString& comment)
{
    return fbrd::field(userid, fbrd::kUserIdWidth) + fbrd::field(itemnumber, fbrd::kItemWidth)
           + fbrd::field(comment, fbrd::kCommentWidth);
}

bool savefeedbackrecord(const QString& userid, const QString& itemnumber, const QString& comment)
{
    const QString path = feedbackrecordpath(userid);
    QDir().mkpath(QFileInfo(path).absolutePath());
    RecordFile file(path, kFeedbackRecordLength);
    if (fbrd::findrecord(file, userid, itemnumber) != 0)
        return false;
    file.put(file.count() + 1, feedbackrecordbytes(userid, itemnumber, comment));
    return true;
}

std::optional<StoredFeedback> storedfeedback(const QString& userid, const QString& itemnumber)
{
    const QString path = feedbackrecordpath(userid);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const RecordFile file(path, kFeedbackRecordLength);
    const int n = fbrd::findrecord(file, userid, itemnumber);
    if (n == 0)
        return std::nullopt;
    const QByteArray record = file.get(n);
    return StoredFeedback{fbrd::fieldText(record, 0, fbrd::kUserIdWidth),
                          fbrd::fieldText(record, fbrd::kUserIdWidth + fbrd::kItemWidth, fbrd::kCommentWidth)};
}

int applyfeedbacktofolder(Grid& folder, const QList<FeedbackEntry>& entries)
{
    const int itemCol = folder.colIndexOf(col::ItemNumber);
    const int userCol = folder.colIndexOf(col::UserID);
    const int fgsCol = folder.colIndexOf(col::FGS);
    const int frsCol = folder.colIndexOf(col::FRS);
    if (itemCol < 0 || userCol < 0 || fgsCol < 0 || frsCol < 0)
        return 0;
    int changed = 0;
    for (const FeedbackEntry& entry : entries) {
        const QString state = feedbackstate(entry.type);
        const int target = entry.rl == QLatin1String("Rcvd") ? frsCol : entry.rl == QLatin1String("Left") ? fgsCol : -1;
        if (state.isEmpty() || target < 0 || entry.itemnumber.isEmpty())
            continue;
        for (int row = 1; row < folder.Rows(); ++row) {
            if (folder.TextMatrix(row, itemCol).compare(entry.itemnumber, Qt::CaseInsensitive) != 0
                || folder.TextMatrix(row, userCol) != entry.userid)
                continue;
            if (folder.TextMatrix(row, target) != state) {
                folder.setTextMatrix(row, target, state);
                ++changed;
            }
            break;
        }
    }
    return changed;
}

} // namespace bm
