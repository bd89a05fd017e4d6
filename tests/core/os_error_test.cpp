/*
 * Checks that os_error_text gives the English message for an errno value followed by its number,
 * for an unknown number too and under a German locale.
 */
#include "core/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

TEST(OsError, DescribesErrorsInEnglishWithTheirNumber) {
  test::TempEnv env;
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  // An unknown number still gets a text, with the number in both parts.
  EXPECT_EQ(os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

TEST(OsError, IgnoresTheProcessLocale) {
  test::TempEnv env;
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellamorth::core
