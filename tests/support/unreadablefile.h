#pragma once

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bm::test {

// Makes a file unreadable for the life of the object, as a permission problem makes it: its mode
// becomes 0. A process running as root reads every file whatever its mode, so the calling thread
// also gives up, for as long, its power to pass over file permissions (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH, taken back at the end): the open fails with "permission denied" for real.
class UnreadableFile
{
public:
    explicit UnreadableFile(const QString& path)
        : m_file(path)
        , m_permissions(m_file.permissions())
    {
        m_file.setPermissions(QFileDevice::Permissions());
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_caps) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_caps[0], m_caps[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~UnreadableFile()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_caps);
        m_file.setPermissions(m_permissions);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    QFile m_file;
    QFileDevice::Permissions m_permissions;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_caps[2]{};
    bool m_lowered = false;
};

} // namespace bm::test
