// A file written under a temporary name beside its target and put in place only when complete.
#pragma once

#include <cstddef>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file in the target's folder; false with the reason in Failure().
    bool Open(const std::string& target);
    // Writes all n bytes; false with the reason in Failure() (the file stays to be abandoned).
    bool Write(const void* p, std::size_t n);
    // Flushes the data to disk, closes the file and renames it over the target.
    bool Commit();
    // Closes and removes the temporary file, if any; the target is left as it was.
    void Abandon();

    const std::string& Target() const { return m_target; }
    // The line a failure reports: the target in quotes, then the reason.
    std::string Failure() const { return "'" + m_target + "' " + m_error; }
    // The system's error number of the last failure (EISDIR for a folder's name), 0 for none.
    int ErrorNumber() const { return m_nErrno; }

private:
    bool Fail(const char* what);

    int m_fd = -1;
    std::string m_target;
    std::string m_temp;
    std::string m_error;
    int m_nErrno = 0;
};
