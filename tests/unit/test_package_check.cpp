// The package check on a program that carries no digest table (this test program):
// a missing table is a damaged package, never an intact one, for the whole check and
// for one resource alone.
#include <gtest/gtest.h>

#include "engine/package_check.h"

TEST(PackageCheck, WithoutItsTableTheProgramIsDamaged) {
  PackageVerdict whole = {};
  CheckWholePackage(whole);
  EXPECT_EQ(whole.state, PackageState::kDamaged);
  EXPECT_STREQ(whole.resource.c_str(), "digest table");

  // The fixture payload 7003 is there; without a table it is not to be used either.
  PackageVerdict one = CheckPackageResource(L"IDV", 7003);
  EXPECT_EQ(one.state, PackageState::kDamaged);
  EXPECT_STREQ(one.resource.c_str(), "digest table");
}
