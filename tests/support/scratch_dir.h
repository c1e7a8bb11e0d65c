#pragma once

// A scratch folder for a test: a fresh folder under the system's temporary directory, removed
// again with everything in it when the test is done. Names are bytes, as on the file system.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>

namespace testsupport
{

class ScratchDir
{
public:
    // The folder is called `prefix` and six random characters after a dash.
    explicit ScratchDir(const std::string &prefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchDir()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    // False when the folder could not be made, which a test checks before it uses the folder.
    bool made() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    // A name (or a relative path) inside the folder.
    std::string path(const std::string &name) const { return m_path + "/" + name; }

    // Writes `text` into the file `name` inside the folder, replacing what it held, and gives it
    // the permissions `mode`; gives the file's path.
    std::string write(const std::string &name, const std::string &text, mode_t mode = 0644) const
    {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << text;
        ::chmod(file.c_str(), mode);
        return file;
    }

private:
    std::string m_path;
};

} // namespace testsupport
