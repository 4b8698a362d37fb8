/*
 * Checks that a lock file has one holder at a time, that destroying the holder frees it, and that
 * a path which cannot be opened is reported differently from a lock already held.
 */
#include "instance_lock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using vesk::instance_lock;
namespace fs = std::filesystem;

TEST(instance_lock, one_holder_at_a_time_and_free_again_after_it) {
    const fs::path file = fs::temp_directory_path() / ("vesk-lock-" + std::to_string(getpid()));
    fs::remove(file);
    auto first = std::make_unique<instance_lock>(file.string());
    EXPECT_TRUE(first->held());
    EXPECT_TRUE(first->error().empty());

    // A second open of the file is a second holder, as another process would be.
    const instance_lock second(file.string());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.taken_by_another());
    EXPECT_EQ(second.error(), "another copy is running on this data folder");

    // The holder must be destroyed before the third open, which would otherwise be refused like
    // the second. The refused lock is still alive here, so it must not keep the file locked
    // either.
    first.reset();
    const instance_lock third(file.string());
    EXPECT_TRUE(third.held());
    fs::remove(file);
}

TEST(instance_lock, an_unusable_path_is_not_taken_by_another) {
    const instance_lock lock("/nonexistent-folder-of-vesk/instance.lock");
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.taken_by_another());
    EXPECT_EQ(lock.error().rfind("cannot open ", 0), 0u) << lock.error();
}
