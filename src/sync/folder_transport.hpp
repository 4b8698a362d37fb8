#pragma once
// A sync target that is a folder on this computer, kept in step with other
// computers by a file-sync tool. POSIX only; every call blocks (sync worker).
// Links inside the folder are never followed, writes are atomic (a temporary
// file the listing ignores, flushed, then renamed) and a create-only write
// never replaces a file, even one that appeared meanwhile.

#include "transport.hpp"

#include <string>
#include <sys/stat.h>

namespace vesk::sync {

// A file's version as the folder knows it: size, modification time in
// nanoseconds and inode; a rename over the file always changes the inode.
std::string folder_etag(const struct stat& info);

class folder_transport final : public transport {
  public:
    explicit folder_transport(std::string root) : m_root(std::move(root)) {}

    // Whether the folder exists and is a directory ("format" otherwise).
    noresult check() const;

    result<std::vector<entry>> list(const std::string& dir) override;
    result<file_text> read(const std::string& name) override;
    result<std::string> write(const write_request& request) override;
    noresult remove(const std::string& name, const std::optional<std::string>& if_match) override;

  private:
    std::string m_root;
};

} // namespace vesk::sync
