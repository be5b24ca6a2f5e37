#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace dravik::test {

// Runs Fn on the next modal dialog or message box once it is shown (polling the event loop), so
// a widget test can drive a dialog that the code under test opens with exec(). After TimeoutMs
// without a dialog it gives up and sets *Missed (when given).
inline void onNextModal(std::function<void(QWidget* Modal)> Fn, bool* Missed = nullptr, int TimeoutMs = 5000)
{
    struct Poll {
        std::function<void(QWidget*)> fn;
        bool* missed;
        int timeoutMs;
        QElapsedTimer clock;
        static void run(std::shared_ptr<Poll> p)
        {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                p->fn(modal);
                return;
            }
            if (p->clock.elapsed() > p->timeoutMs) {
                if (p->missed)
                    *p->missed = true;
                return;
            }
            QTimer::singleShot(20, [p] { run(p); });
        }
    };
    auto p = std::make_shared<Poll>();
    p->fn = std::move(Fn);
    p->missed = Missed;
    p->timeoutMs = TimeoutMs;
    p->clock.start();
    QTimer::singleShot(20, [p] { Poll::run(p); });
}

} // namespace dravik::test
