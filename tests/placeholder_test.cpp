// placeholder: delete once real tests exist.
#include <gtest/gtest.h>

TEST(Placeholder, BuildWorks) { EXPECT_EQ(1 + 1, 2); }
