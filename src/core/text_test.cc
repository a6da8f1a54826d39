#include "core/text.h"

#include <gtest/gtest.h>

namespace folio {
namespace {

TEST(TextTest, Placeholder) { EXPECT_EQ(AT("B", "ABC"), 2u); }

}  // namespace
}  // namespace folio
