// A file written under a temporary name beside its target and put in place only when complete,
// or the standard output when the target is "-".
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Finds the target's folder and checks that the target may be replaced, creating nothing;
    // false with the reason in Failure().
    bool Resolve(const std::string& target);
    // Whether both resolved targets are the same file: the same folder (by device and inode,
    // however it is spelled) and the same name, whether the file exists yet or not.
    bool SameFileAs(const OutputFile& other) const;
    // Creates the temporary file in the target's folder, as small as the target's name needs.
    bool Create();
    // Resolve and Create in one.
    bool Open(const std::string& target);

    // Writes all n bytes; false with the reason in Failure() (the file stays to be abandoned).
    bool Write(const void* p, std::size_t n);
    // Flushes the data to disk and closes the file; the target is not touched yet.
    bool Finish();
    // Finishes if need be and renames the file over the target.
    bool Commit();
    // Closes and removes the temporary file, if any; the target is left as it was.
    void Abandon();

    bool ToStandardOutput() const { return m_bStdout; }
    // Whether a byte has gone out where it cannot be taken back (the standard output).
    bool HasSentBytes() const { return m_bStdout && m_nSent > 0; }
    // The target as messages name it: quoted and escaped, or "standard output".
    std::string Shown() const;
    // The line a failure reports: the target, then the reason.
    std::string Failure() const { return Shown() + " " + m_error; }
    // The errno of the last failure (EISDIR for a folder's name), 0 if it had none.
    int FailureErrno() const { return m_nErrno; }

private:
    bool Fail(const std::string& what, int error);

    bool m_bStdout = false;
    int m_fd = -1;
    int m_dirFd = -1; // the target's folder, held to compare folders and to sync the rename
    dev_t m_dirDev = 0;
    ino_t m_dirIno = 0;
    mode_t m_mode = 0; // the permission bits the written file gets
    long m_nameMax = 255;
    std::size_t m_nSent = 0;
    std::string m_target;
    std::string m_folder;
    std::string m_name;
    std::string m_temp;
    std::string m_error;
    int m_nErrno = 0;
};
