// Temporary file, fsync and rename: a failure or an interruption never leaves a partial picture
// and never damages the file it would have replaced.
#include "render/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool OutputFile::Fail(const char* what) {
    m_nErrno = errno;
    m_error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::Open(const std::string& target) {
    Abandon();
    m_target = target;
    m_error.clear();
    m_nErrno = 0;
    if (NameOf(target).empty()) {
        m_nErrno = EISDIR;
        m_error = "names a folder, not a file";
        return false;
    }
    // Only a regular file is replaced: renaming over a device's or a link's name would put a
    // picture where the system expects something else.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_nErrno = S_ISDIR(st.st_mode) ? EISDIR : 0;
        m_error = S_ISDIR(st.st_mode) ? "is a folder" : "exists and is not a regular file";
        return false;
    }
    std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0)
        return Fail("cannot create a file in its folder");
    m_temp = name.data();
    // mkstemp makes the file private; a picture gets the permissions any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(m_fd, 0666 & ~mask) != 0) {
        Fail("cannot set its permissions");
        Abandon();
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* p, std::size_t n) {
    const auto* pBytes = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t done = ::write(m_fd, pBytes, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return Fail("cannot be written");
        }
        pBytes += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OutputFile::Commit() {
    if (m_fd < 0) {
        m_error = "was not opened";
        return false;
    }
    if (::fsync(m_fd) != 0)
        return Fail("cannot be flushed to disk");
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail("cannot be closed");
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return Fail("cannot be put in place");
    m_temp.clear();
    // The rename itself lasts once the folder's entry is on disk too; a folder that cannot be
    // synced (some file systems refuse) leaves the picture complete all the same.
    const int dir = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}
