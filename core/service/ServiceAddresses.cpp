/*
 * Builds the addresses of the two web sites from settings with fixed defaults, and checks whether
 * a given address belongs to them. Every page is resolved against a base that baseFromSetting
 * makes end with a slash.
 */
#include "service/ServiceAddresses.h"

#include "service/ServiceText.h"
#include "state/SettingsStore.h"

namespace dravik::service {

using state::SettingsStore;

namespace {

QUrl baseFromSetting(const QString& name, const QString& fallback)
{
    const QString text = SettingsStore::RegReadString(name).trimmed();
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // In StrictMode, malformed text makes the URL invalid, and the isValid test then sends it to
    // the fallback.
    const bool usable = !text.isEmpty() && url.isValid() && (scheme == u"https" || scheme == u"http")
        && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
    if (!usable)
        url = QUrl(fallback);
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

bool sameSite(const QUrl& url, const QUrl& base)
{
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0
        && url.port(url.scheme() == u"http" ? 80 : 443) == base.port(base.scheme() == u"http" ? 80 : 443);
}

} // namespace

bool ServiceAddresses::PlainHttpAllowed()
{
    return SettingsStore::RegReadInteger(values::kAllowPlainHttp, 0) == 1;
}

QUrl ServiceAddresses::ProductSite()
{
    return baseFromSetting(values::kProductSite, kDefaultProductSite);
}

QUrl ServiceAddresses::CompanySite()
{
    return baseFromSetting(values::kCompanySite, kDefaultCompanySite);
}

QUrl ServiceAddresses::ProductPage(const QString& Path)
{
    return ProductSite().resolved(QUrl(Path));
}

QUrl ServiceAddresses::CompanyPage(const QString& Path, const QUrlQuery& Query)
{
    QUrl url = CompanySite().resolved(QUrl(Path));
    // An empty query leaves any query written in Path untouched; a non-empty one replaces it.
    if (!Query.isEmpty())
        url.setQuery(Query);
    return url;
}

bool ServiceAddresses::SchemeAllowed(const QUrl& Url)
{
    const QString scheme = Url.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && PlainHttpAllowed());
}

bool ServiceAddresses::IsOwnPage(const QUrl& Url)
{
    if (!Url.isValid() || !SchemeAllowed(Url) || !Url.userInfo().isEmpty())
        return false;
    return sameSite(Url, ProductSite()) || sameSite(Url, CompanySite());
}

QUrl ServiceAddresses::NewsItemPage(int NewsId)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("utm_source"), QStringLiteral("softnews"));
    query.addQueryItem(QStringLiteral("utm_medium"), ProductName.toLower());
    query.addQueryItem(QStringLiteral("utm_campaign"), QStringLiteral("full"));
    return CompanyPage(QStringLiteral("news/%1.php").arg(NewsId), query);
}

} // namespace dravik::service
