// Scripted stand-ins for the desktop services, for tests: they record what was asked and
// answer from queues that the test fills. Install them with ScopedFakes.
#pragma once

#include "platform/services.h"

#include <QList>
#include <deque>
#include <vector>

namespace platform::fakes {

class FakeAlerts : public Alerts {
public:
    std::vector<Alert> shown;
    std::deque<int> answers; // button indexes; 0 when empty
    int beeps = 0;
    int runAlert(const Alert& alert) override {
        shown.push_back(alert);
        if (answers.empty())
            return 0;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void beep() override { ++beeps; }
};

class FakePanels : public FilePanels {
public:
    std::vector<FilePanel> shown;
    std::deque<std::optional<QString>> answers; // nullopt = cancel; cancel when empty
    std::optional<QString> next(const FilePanel& p) {
        shown.push_back(p);
        if (answers.empty())
            return std::nullopt;
        // The answer's text is moved out rather than the optional copied, which GCC's -O2 takes
        // for a read of an uninitialised value.
        const bool cancelled = !answers.front().has_value();
        QString path = cancelled ? QString() : std::move(*answers.front());
        answers.pop_front();
        if (cancelled)
            return std::nullopt;
        return path;
    }
    std::optional<QString> savePath(const FilePanel& p) override { return next(p); }
    std::optional<QString> openPath(const FilePanel& p) override { return next(p); }
    QStringList openPaths(const FilePanel& p) override {
        auto a = next(p);
        return a ? QStringList{*a} : QStringList{};
    }
    std::optional<QString> folderPath(const FilePanel& p) override { return next(p); }
};

class FakeWorkspace : public Workspace {
public:
    QStringList openedFiles;
    QList<QUrl> openedUrls;
    bool answer = true;
    bool openFile(const QString& path) override {
        openedFiles << path;
        return answer;
    }
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return answer;
    }
};

class FakeNotifier : public Notifier {
public:
    QList<QPair<QString, QString>> notes;
    void notify(const QString& title, const QString& body) override { notes.append({title, body}); }
};

class FakeClock : public Clock {
public:
    QDateTime time = QDateTime(QDate(2024, 1, 15), QTime(12, 0));
    QDateTime now() const override { return time; }
};

class FakeLog : public Log {
public:
    QStringList lines;
    void write(const QString& line) override { lines << line; }
};

// Installs a full set of fakes for the life of the object.
struct ScopedFakes {
    FakeAlerts alerts;
    FakePanels panels;
    FakeWorkspace workspace;
    FakeNotifier notifier;
    FakeClock clock;
    FakeLog log;
    ScopedFakes() {
        Services::setLog(&log);
        Services::setAlerts(&alerts);
        Services::setPanels(&panels);
        Services::setWorkspace(&workspace);
        Services::setNotifier(&notifier);
        Services::setClock(&clock);
    }
    ~ScopedFakes() {
        Services::setLog(nullptr);
        Services::setAlerts(nullptr);
        Services::setPanels(nullptr);
        Services::setWorkspace(nullptr);
        Services::setNotifier(nullptr);
        Services::setClock(nullptr);
    }
    ScopedFakes(const ScopedFakes&) = delete;
    ScopedFakes& operator=(const ScopedFakes&) = delete;
};

} // namespace platform::fakes
