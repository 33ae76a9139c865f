#include <Calcetta/Calcetta.h>

#include <gtest/gtest.h>

TEST(Placeholder, Builds) {}
