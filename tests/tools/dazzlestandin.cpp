// A stand-in for the outside postage-label program: a window titled "DAZzle" that, when it is typed
// Ctrl+Down, Down, Down and Enter, "prints" a label and records it in its postage log as that
// program does: a 50-byte header, then one 864-byte record per label whose last 23 bytes hold the
// label's delivery-confirmation number (NUL-padded). Arguments: the log's path and the number the
// next label gets (each further label counts on from it). It writes "ready" once its window shows.

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class StandIn : public QLabel
{
public:
    StandIn(QString log, qulonglong number)
        : m_log(std::move(log))
        , m_number(number)
    {
        setWindowTitle(QStringLiteral("DAZzle"));
        setText(QStringLiteral("Postage labels"));
        resize(300, 120);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        const int key = event->key();
        if (key == Qt::Key_Control)
            return;
        m_keys += ctrl && key == Qt::Key_Down ? QStringLiteral("^D")
                  : key == Qt::Key_Down       ? QStringLiteral("D")
                  : key == Qt::Key_Return     ? QStringLiteral("E")
                                              : QStringLiteral("?");
        if (m_keys.endsWith(QStringLiteral("^DDDE"))) {
            m_keys.clear();
            printlabel();
        }
    }

private:
    void printlabel()
    {
        QFile file(m_log);
        const bool fresh = !file.exists();
        if (!file.open(QIODevice::Append))
            return;
        if (fresh)
            file.write(QByteArray(50, 'H'));
        QByteArray record(864, 'r');
        const QByteArray number = QByteArray::number(m_number++);
        record.replace(864 - 23, 23, number + QByteArray(23 - number.size(), '\0'));
        file.write(record);
    }

    QString m_log;
    qulonglong m_number;
    QString m_keys;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    StandIn window(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toULongLong());
    window.show();
    QTimer::singleShot(200, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
