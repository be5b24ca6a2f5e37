#pragma once

// Helpers shared by the tests of the service dialogs.

#include <functional>
#include <utility>

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "LocalHttpServer.h"
#include "SettingsSandbox.h"
#include "Utf16Text.h"
#include "service/ModalDialogs.h"
#include "service/ServiceAddresses.h"
#include "state/SettingsStore.h"

namespace dravik::test {

// Points both sites at the local server and allows plain http for it.
inline void useLocalSites(const LocalHttpServer& server)
{
    using state::SettingsStore;
    SettingsStore::RegWriteString(service::values::kProductSite, server.base() + QStringLiteral("product/"));
    SettingsStore::RegWriteString(service::values::kCompanySite, server.base() + QStringLiteral("company/"));
    SettingsStore::RegWriteInteger(service::values::kAllowPlainHttp, 1);
}

// A scratch settings key whose two sites are a fresh local server.
struct LocalSites {
    SettingsSandbox sandbox;
    LocalHttpServer server;
    LocalSites() { useLocalSites(server); }
};

// While it lives, modal dialogs do not block: each one is handed to Answer (which may look at it,
// click its buttons and return a result code), and its object name is recorded.
class ModalRecorder {
public:
    explicit ModalRecorder(std::function<int(QDialog&)> Answer = {}) : m_answer(std::move(Answer))
    {
        m_previous = app::SetModalRunner([this](QDialog& d) {
            m_shown.append(d.objectName());
            return m_answer ? m_answer(d) : int(QDialog::Rejected);
        });
    }
    ~ModalRecorder() { app::SetModalRunner(std::move(m_previous)); }
    ModalRecorder(const ModalRecorder&) = delete;
    ModalRecorder& operator=(const ModalRecorder&) = delete;

    void setAnswer(std::function<int(QDialog&)> Answer) { m_answer = std::move(Answer); }
    const QStringList& shown() const { return m_shown; }

private:
    std::function<int(QDialog&)> m_answer;
    app::ModalRunner m_previous;
    QStringList m_shown;
};

// While it lives, pages are recorded instead of opened in a browser.
class PageRecorder {
public:
    PageRecorder()
    {
        m_previous = app::SetPageOpener([this](const QUrl& u) { m_opened.append(u); });
    }
    ~PageRecorder() { app::SetPageOpener(std::move(m_previous)); }
    PageRecorder(const PageRecorder&) = delete;
    PageRecorder& operator=(const PageRecorder&) = delete;

    const QList<QUrl>& opened() const { return m_opened; }

private:
    app::PageOpener m_previous;
    QList<QUrl> m_opened;
};

} // namespace dravik::test
