#include "Services/EnvironmentManager.h"
#include "Services/WebAddresses.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Quillscope;

namespace {

TEST(AppEnvironment, RawValues)
{
    EXPECT_EQ(AppEnvironment::fromRawValue("production"), AppEnvironment::production);
    EXPECT_EQ(AppEnvironment::fromRawValue("staging"), AppEnvironment::staging);
    for (const char* other : { "Production", "STAGING", "", "prod", "production " })
        EXPECT_FALSE(AppEnvironment::fromRawValue(other).has_value()) << other;
    EXPECT_EQ(AppEnvironment::staging.rawValue(), "staging");
    EXPECT_TRUE(AppEnvironment::staging.isStaging());
    EXPECT_FALSE(AppEnvironment::production.isStaging());
    EXPECT_TRUE(AppEnvironment::production.isProduction());
    std::unordered_set<AppEnvironment> set { AppEnvironment::staging, AppEnvironment::production, AppEnvironment::staging };
    EXPECT_EQ(set.size(), 2u);
}

TEST(EnvironmentManager, AFreshProcessRunsInProductionAsTheApp)
{
    EXPECT_EQ(EnvironmentManager::shared().environment, AppEnvironment::production);
    EXPECT_FALSE(EnvironmentManager::shared().isExtensionApp);
    EnvironmentManager::shared().environment = AppEnvironment::staging;
    EXPECT_EQ(EnvironmentManager::shared().environment, AppEnvironment::staging);
}

TEST(WebAddresses, PrivacyPolicyAndTermsOfUse)
{
    for (auto* url : { &privacyPolicyURL(), &termsOfUseURL() }) {
        EXPECT_EQ(url->scheme(), "https");
        EXPECT_EQ(url->host(), MakerWebsiteHost);
        EXPECT_FALSE(url->port());
        EXPECT_FALSE(url->query());
        EXPECT_FALSE(url->fragment());
    }
    EXPECT_EQ(privacyPolicyURL().path(), "/privacypolicy");
    EXPECT_EQ(termsOfUseURL().path(), "/termsofuse");
    EXPECT_EQ(&privacyPolicyURL(), &privacyPolicyURL());
}

} // namespace
