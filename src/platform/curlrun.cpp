/*
 * Steps a transfer through libcurl's multi interface so that events are handled between steps; a
 * debug callback gathers the server's lines, which lastrefusal searches afterwards.
 */
#include "platform/curlrun.h"

#include "platform/eventloop.h"

namespace bm {
namespace curlrun_detail {

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // For FTP and SMTP, libcurl passes the server's replies as incoming headers; sent commands and
    // file data are skipped.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* replies = static_cast<QStringList*>(user);
    const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            replies->append(trimmed);
    }
    return 0;
}

} // namespace curlrun_detail

CURLcode runcurltransfer(CURLM* multi, CURL* easy)
{
    curl_multi_add_handle(multi, easy);
    int running = 1;
    CURLcode result = CURLE_OK;
    while (running > 0) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0) {
            // Waits at most 20 ms, so doevents() still gets its turn while the server is silent.
            curl_multi_poll(multi, nullptr, 0, 20, nullptr);
            doevents();
        }
    }
    // Read before the handle is removed, since removal discards its pending messages.
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            result = msg->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    return result;
}

void keepserverreplies(CURL* easy, QStringList* replies)
{
    // libcurl keeps the bare pointer, so `replies` must outlive the transfers; without VERBOSE the
    // callback is never called.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, curlrun_detail::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, replies);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
}

QString lastrefusal(const QStringList& replies)
{
    // Searched from the end: "550 No", "221 Bye" gives "550 No".
    for (qsizetype i = replies.size() - 1; i >= 0; --i) {
        const QString& reply = replies.at(i);
        if (reply.size() >= 3 && (reply.at(0) == QLatin1Char('4') || reply.at(0) == QLatin1Char('5'))
            && reply.at(1).isDigit() && reply.at(2).isDigit())
            return reply;
    }
    return QString();
}

} // namespace bm
