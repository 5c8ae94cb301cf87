#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quiltor::test {

// A new folder of the system's temporary folder whose name starts with prefix and ends in letters
// of its own, so that tests of two checkouts running at once never share one.
inline std::filesystem::path UniqueTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error("no temporary folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

// A test that works in a folder of its own, made before and removed after.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            UniqueTempDir(std::string("quiltor-") + test->test_suite_name() + "-" + test->name());
    }
    void TearDown() override {
        std::error_code ignored;
        // Whatever a test made read-only is made writable again, so that it can go.
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes a file in the folder; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

// A test whose folder is TMPDIR while it runs, and TMPDIR as it was after.
class TempDirAsTmpdirTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (const char* before = std::getenv("TMPDIR")) {
            before_ = before;
        }
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        before_ ? ::setenv("TMPDIR", before_->c_str(), 1) : ::unsetenv("TMPDIR");
        TempDirTest::TearDown();
    }

private:
    std::optional<std::string> before_;
};

} // namespace quiltor::test
