#include <gtest/gtest.h>
TEST(SystemSmoke, Builds) {}
