#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace dravik::service {

// Values of the settings key that name the two web servers; a missing or unusable value gives the
// default. Both are base addresses ending with "/".
namespace values {
inline const QString kProductSite = QStringLiteral("ServiceProductSite"); // updates, download, support
inline const QString kCompanySite = QStringLiteral("ServiceCompanySite"); // news and its pages
// Integer 1 lets the two sites use plain http (the tests' local server); anything else: https only.
inline const QString kAllowPlainHttp = QStringLiteral("ServiceAllowPlainHttp");
} // namespace values

inline const QString kDefaultProductSite = QStringLiteral("https://dravik.example/");
inline const QString kDefaultCompanySite = QStringLiteral("https://zelmar.example/");

// Where the program's web requests and the pages it opens go. Only these two sites are ever
// contacted or opened, and only over https unless plain http is allowed by the setting above.
class ServiceAddresses {
public:
    static bool PlainHttpAllowed();
    // The configured base address, or the default when the value is missing, not an absolute
    // http(s) address with a host, or carries a query or fragment. An http base while plain http
    // is not allowed stays as it is, so requests to it are refused rather than silently upgraded.
    static QUrl ProductSite();
    static QUrl CompanySite();

    // A page of either site: Path is relative to the base ("updates.txt", "news/news.dat").
    static QUrl ProductPage(const QString& Path);
    static QUrl CompanyPage(const QString& Path, const QUrlQuery& Query = {});

    // The scheme may be used: https, or http when allowed.
    static bool SchemeAllowed(const QUrl& Url);
    // An address on one of the two sites (same scheme, host and port as its base) with an allowed scheme.
    static bool IsOwnPage(const QUrl& Url);

    // Pages opened from the dialogs and the menu.
    static QUrl DownloadPage() { return ProductPage(QStringLiteral("download2.php")); }
    static QUrl SupportPage() { return ProductPage(QStringLiteral("support.php")); }
    static QUrl ReviewPage() { return ProductPage(QStringLiteral("review.php")); }
    // The two social-network pages, reached through the product site so the dialogs only open our own pages.
    static QUrl SocialPage(int Network) { return ProductPage(QStringLiteral("social%1.php").arg(Network)); }
    // The news item's page, with the campaign query of the news.
    static QUrl NewsItemPage(int NewsId);
};

} // namespace dravik::service
