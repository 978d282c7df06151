#include "core/desktop/single_instance_rule.h"

#include <gtest/gtest.h>

#include <regex>

namespace orvela::desktop {
namespace {

TEST(SingleInstanceRuleTest, OneNamePerSettingsFolder) {
    const std::string name = instance_server_name("/home/a/.orvela");
    EXPECT_TRUE(std::regex_match(name, std::regex("orvela-[0-9a-f]{16}"))) << name;
    // The same folder however it is written; another folder another name.
    EXPECT_EQ(instance_server_name("/home/a/.orvela/"), name);
    EXPECT_EQ(instance_server_name("/home/a/x/../.orvela"), name);
    EXPECT_NE(instance_server_name("/home/b/.orvela"), name);
    EXPECT_NE(instance_server_name("/home/a/.orvela2"), name);
}

}  // namespace
}  // namespace orvela::desktop
