/*
 * Checks how service addresses are built and screened. ServiceAddresses joins page names onto a
 * product site and a company site, and settings may replace either site. It also judges whether a
 * URL's scheme is allowed and whether the URL is one of its own pages. The fixture keeps a
 * SettingsSandbox alive for each test while settings are written through SettingsStore.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "SettingsSandbox.h"
#include "service/ServiceAddresses.h"
#include "state/SettingsStore.h"

using namespace dravik::service;
using dravik::state::SettingsStore;

namespace {

class Addresses : public ::testing::Test {
protected:
    dravik::test::SettingsSandbox sandbox_;
};

} // namespace

TEST_F(Addresses, DefaultsAreHttpsPagesOfOurTwoSites)
{
    // With no settings, pages are joined onto the https default sites. NewsItemPage puts the
    // identifier in the path and adds three tracking query items, and plain http starts out
    // disallowed.
    EXPECT_EQ(ServiceAddresses::ProductPage("updates.txt"), QUrl("https://dravik.example/updates.txt"));
    EXPECT_EQ(ServiceAddresses::DownloadPage(), QUrl("https://dravik.example/download2.php"));
    EXPECT_EQ(ServiceAddresses::SupportPage(), QUrl("https://dravik.example/support.php"));
    EXPECT_EQ(ServiceAddresses::CompanyPage("news/news.dat"), QUrl("https://zelmar.example/news/news.dat"));
    const QUrl item = ServiceAddresses::NewsItemPage(8);
    EXPECT_EQ(item.adjusted(QUrl::RemoveQuery), QUrl("https://zelmar.example/news/8.php"));
    const QUrlQuery q(item);
    EXPECT_EQ(q.queryItemValue("utm_source"), "softnews");
    EXPECT_EQ(q.queryItemValue("utm_medium"), "dravik");
    EXPECT_EQ(q.queryItemValue("utm_campaign"), "full");
    EXPECT_FALSE(ServiceAddresses::PlainHttpAllowed());
}

TEST_F(Addresses, SettingsChooseTheSitesButNotAnyAddress)
{
    struct Case {
        QString setting;
        QString page;
    };
    // A setting replaces the site only as an absolute address without query or credentials; its
    // path and port are kept, and the page goes under the path. Other schemes and unparsable text
    // fall back to the default.
    const Case cases[] = {
        {"https://updates.dravik.example/sub", "https://updates.dravik.example/sub/updates.txt"},
        {"https://dravik.example:8443/", "https://dravik.example:8443/updates.txt"},
        {"ftp://dravik.example/", "https://dravik.example/updates.txt"},
        {"not an address", "https://dravik.example/updates.txt"},
        {"https://dravik.example/?q=1", "https://dravik.example/updates.txt"},
        {"https://user:pw@dravik.example/", "https://dravik.example/updates.txt"},
        {"file:///etc/", "https://dravik.example/updates.txt"},
        // Kept, so that it is refused when used, rather than silently trusted or upgraded.
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/updates.txt"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SettingsStore::RegWriteString(values::kProductSite, c.setting));
        EXPECT_EQ(ServiceAddresses::ProductPage("updates.txt"), QUrl(c.page)) << c.setting.toStdString();
    }
}

TEST_F(Addresses, PlainHttpOnlyWhenAllowedAndOnlyOurOwnPagesOpen)
{
    // A page on a plain http site is neither allowed nor counted as own until kAllowPlainHttp is
    // 1; then it is both.
    ASSERT_TRUE(SettingsStore::RegWriteString(values::kProductSite, "http://127.0.0.1:8080/"));
    const QUrl local("http://127.0.0.1:8080/support.php");
    EXPECT_FALSE(ServiceAddresses::SchemeAllowed(local));
    EXPECT_FALSE(ServiceAddresses::IsOwnPage(local));
    ASSERT_TRUE(SettingsStore::RegWriteInteger(values::kAllowPlainHttp, 1));
    EXPECT_TRUE(ServiceAddresses::SchemeAllowed(local));
    EXPECT_TRUE(ServiceAddresses::IsOwnPage(local));

    struct Case {
        QString url;
        bool own;
    };
    // Own means the same scheme, host and port as a site, with the host compared without case but
    // in full, so a longer host that merely begins with the site's host fails.
    const Case cases[] = {
        {"https://zelmar.example/news/8.php?utm_source=softnews", true},
        {"https://ZELMAR.example/anything", true},
        {"http://127.0.0.1:8081/support.php", false}, // another port
        {"https://127.0.0.1:8080/support.php", false}, // another scheme
        {"https://evil.example/", false},
        {"https://zelmar.example.evil.example/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceAddresses::IsOwnPage(QUrl(c.url)), c.own) << c.url.toStdString();
}
