// The tests' scratch folder: made fresh, removed with its contents, and a
// failure of the test (not an empty path) when it cannot be made.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;

// TMPDIR set for the life of the object, the old value back after.
struct TmpdirSetting {
    std::optional<std::string> old;
    explicit TmpdirSetting(const char* value) {
        if (const char* v = getenv("TMPDIR")) old = v;
        setenv("TMPDIR", value, 1);
    }
    ~TmpdirSetting() {
        if (old)
            setenv("TMPDIR", old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
};

TEST(ScratchFolder, FreshAndRemovedWithItsContents) {
    fs::path kept;
    {
        griv_test::TempDir a, b;
        ASSERT_FALSE(a.path.empty());
        EXPECT_TRUE(fs::is_directory(a.path));
        EXPECT_TRUE(fs::is_empty(a.path));
        EXPECT_NE(a.path, b.path);
        griv_test::spit(a.path / "f.txt", "x");
        fs::create_directory(a.path / "sub");
        griv_test::spit(a.path / "sub" / "g.txt", "y");
        kept = a.path;
    }
    EXPECT_FALSE(fs::exists(kept));
}

// /proc takes no new folder, not even from root: the constructor throws
// rather than leave the path empty.
TEST(ScratchFolder, ThrowsWhenTheFolderCannotBeMade) {
    ASSERT_TRUE(fs::is_directory("/proc"));
    const TmpdirSetting in_proc("/proc");
    EXPECT_THROW(griv_test::TempDir{}, std::runtime_error);
}

}  // namespace
