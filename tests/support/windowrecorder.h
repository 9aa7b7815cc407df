#pragma once

#include "core/windowstate.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace bm::test {

// What the window-state models went through while it lived: every status-line text and every
// progress value, in order. A value set again unchanged is no change and is not recorded.
class WindowRecorder
{
public:
    WindowRecorder()
    {
        WindowState& ws = windowstate();
        QObject::connect(&ws.status, &StatusLineModel::textChanged, &m_context,
                         [this](const QString& text) { statusTexts.append(text); });
        QObject::connect(&ws.progress, &ProgressModel::changed, &m_context, [this] {
            const int value = windowstate().progress.value();
            if (m_lastValue != value)
                progressValues.push_back(value);
            m_lastValue = value;
        });
    }
    WindowRecorder(const WindowRecorder&) = delete;
    WindowRecorder& operator=(const WindowRecorder&) = delete;

    QStringList statusTexts;
    std::vector<int> progressValues;

private:
    QObject m_context; // the connections end with the recorder
    int m_lastValue = windowstate().progress.value();
};

} // namespace bm::test
