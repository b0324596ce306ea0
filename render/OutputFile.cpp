// Temporary file, fsync and rename: a failure or an interruption never leaves a partial picture
// and never damages the file it would have replaced.
#include "render/OutputFile.h"

#include "render/MessageText.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name cut to at most n bytes, not inside a UTF-8 sequence, so that a shortened temporary name
// still shows as text.
std::string CutName(const std::string& name, std::size_t n) {
    if (name.size() <= n)
        return name;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0u) == 0x80u)
        --n;
    return name.substr(0, n);
}

// What the temporary name adds to the target's stem: the leading dot and ".XXXXXX".
constexpr std::size_t kTempExtra = 8;

} // namespace

OutputFile::~OutputFile() {
    Abandon();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

bool OutputFile::Fail(const std::string& what, int error) {
    m_nErrno = error;
    m_error = error != 0 ? what + ": " + ErrnoText(error) : what;
    if (error == EFBIG)
        m_error = what + ": the file-size limit was reached (" + ErrnoText(error) + ")";
    return false;
}

std::string OutputFile::Shown() const {
    return m_bStdout ? std::string("standard output") : QuotedName(m_target);
}

bool OutputFile::Resolve(const std::string& target) {
    Abandon();
    m_target = target;
    m_error.clear();
    m_nErrno = 0;
    m_bStdout = target == "-";
    if (m_bStdout)
        return true;
    const std::size_t slash = target.rfind('/');
    m_folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    m_name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (m_name.empty() || m_name == "." || m_name == "..") {
        Fail("names a folder, not a file", 0);
        m_nErrno = EISDIR;
        return false;
    }
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (m_dirFd < 0 || ::fstat(m_dirFd, &st) != 0)
        return Fail("cannot be written: its folder " + QuotedName(m_folder) + " cannot be opened", errno);
    m_dirDev = st.st_dev;
    m_dirIno = st.st_ino;
    const long nameMax = ::fpathconf(m_dirFd, _PC_NAME_MAX);
    m_nameMax = nameMax > 0 ? nameMax : 255;
    // A new picture gets the permissions any new file would; a replaced one keeps its own.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    m_mode = 0666 & ~mask;
    if (::fstatat(m_dirFd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a regular file is replaced: renaming over a device's or a link's name would put a
        // picture where the system expects something else.
        if (!S_ISREG(st.st_mode)) {
            Fail(S_ISDIR(st.st_mode) ? "is a folder" : "exists and is not a regular file", 0);
            m_nErrno = S_ISDIR(st.st_mode) ? EISDIR : 0;
            return false;
        }
        m_mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail("cannot be looked up", errno);
    }
    return true;
}

bool OutputFile::SameFileAs(const OutputFile& other) const {
    if (m_bStdout || other.m_bStdout)
        return m_bStdout && other.m_bStdout;
    return m_dirFd >= 0 && other.m_dirFd >= 0 && m_dirDev == other.m_dirDev && m_dirIno == other.m_dirIno &&
           m_name == other.m_name;
}

bool OutputFile::Create() {
    if (m_bStdout) {
        m_fd = STDOUT_FILENO;
        return true;
    }
    if (m_dirFd < 0)
        return Fail("was not resolved", 0);
    // The temporary name must fit wherever the target's does: a long stem is cut, and mkostemp's
    // six random letters, tried until unused, keep the name unique all the same. A named file
    // rather than O_TMPFILE and linkat: not every file system offers O_TMPFILE (NFS and many FUSE
    // ones do not), and replacing a file still takes a rename from some name in its folder.
    const std::size_t room = static_cast<std::size_t>(m_nameMax) - kTempExtra;
    const std::string pattern = m_folder + "/." + CutName(m_name, room) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail("cannot be written: no file can be created in its folder", errno);
    m_temp = name.data();
    if (::fchmod(m_fd, m_mode) != 0) {
        Fail("cannot be written: its permissions cannot be set", errno);
        Abandon();
        return false;
    }
    return true;
}

bool OutputFile::Open(const std::string& target) {
    return Resolve(target) && Create();
}

bool OutputFile::Write(const void* p, std::size_t n) {
    if (m_fd < 0)
        return Fail("was not opened", 0);
    const auto* pBytes = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t done = ::write(m_fd, pBytes, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return Fail("cannot be written", errno);
        }
        pBytes += done;
        m_nSent += static_cast<std::size_t>(done);
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OutputFile::Finish() {
    if (m_bStdout || m_fd < 0)
        return m_bStdout || !m_temp.empty() || Fail("was not opened", 0);
    if (::fsync(m_fd) != 0)
        return Fail("cannot be flushed to disk", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail("cannot be closed", errno);
    return true;
}

bool OutputFile::Commit() {
    if (!Finish())
        return false;
    if (m_bStdout)
        return true;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return Fail("cannot be put in place", errno);
    m_temp.clear();
    // The rename itself lasts once the folder's entry is on disk too; a folder that cannot be
    // synced (some file systems refuse) leaves the picture complete all the same.
    const int dir = ::openat(m_dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::Abandon() {
    if (m_fd >= 0 && !m_bStdout)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}
