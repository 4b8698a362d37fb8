#pragma once
// Files for host tests: a fresh folder per test, a folder's names, a file's text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vesk::test {

// An empty folder named after the running test (removed first if left over).
inline std::filesystem::path fresh_test_folder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto root = std::filesystem::temp_directory_path() /
                      (prefix + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

// The names in `folder`, sorted; none when it does not exist.
inline std::vector<std::string> file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace vesk::test
