#pragma once

// Folders that cannot be read, on any machine. Root reads a folder of mode 000 anyway: the
// capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH override file permissions. These drop
// them, so that a test run as root meets "permission denied" as an office user would; for any
// other user the mode alone does it and they change nothing. Linux only.

#include <QDir>
#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvel::test {

inline constexpr unsigned PERMISSION_OVERRIDES = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// For a child process, between fork and exec (QProcess::setChildProcessModifier): the program it
// runs can never regain them.
inline void drop_permission_overrides_for_exec() {
    if (::geteuid() == 0) {
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
}

// For the calling thread alone (capabilities are a thread's own) and the threads it starts from
// then on; the thread should end afterwards. True when file permissions now hold for it.
inline bool drop_permission_overrides_on_this_thread() {
    if (::geteuid() != 0) {
        return true;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective &= ~PERMISSION_OVERRIDES;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A folder of mode 000 while it lives (its contents are left alone); the mode is given back so
// that the temporary folder holding it can be removed.
class LockedFolder {
public:
    explicit LockedFolder(QString path) : path_(std::move(path)) {
        QDir().mkpath(path_);
        QFile::setPermissions(path_, QFileDevice::Permissions());
    }
    ~LockedFolder() {
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace korvel::test
