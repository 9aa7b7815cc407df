#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bm::test {

// Starts one of the servers of scripts/ (a real FTP or SMTP server) with the system's python3, which
// has the servers' libraries installed by scripts/setup, and reads the port it prints once it
// listens (it says nothing else first). Answers the port, or 0 with `error` saying what went wrong.
int startScriptServer(QProcess& process, const QString& script, const QStringList& arguments, const QString& what,
                      QString& error);

} // namespace bm::test
