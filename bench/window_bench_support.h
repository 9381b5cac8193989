#pragma once

// What the window benchmarks share: dialogs that answer without a person, the processor time of
// the process, and waiting for the first paint of a widget after an action.

#include "ui/user_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

namespace korvel::bench {

// Every file dialog answers with the one path; messages go to stderr so that a failed step
// shows why.
class AnsweringDialogs : public ui::UserDialogs {
public:
    explicit AnsweringDialogs(QString path) : path_(std::move(path)) {}
    void set_path(QString path) { path_ = std::move(path); }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool question(QWidget*, const QString&, const QString&, Answer) override { return true; }
    QString open_file(QWidget*, const QString&, const QList<ui::FileType>&) override { return path_; }
    QString save_file(QWidget*, const QString&, const QString&, const QList<ui::FileType>&, const QString&) override {
        return {};
    }
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    QString path_;
};

// Processor time (user and system) of the whole process, in milliseconds.
inline double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double wall_ms = 0;
    double cpu_ms = 0;
    bool painted = false;
};

// Runs `action`, then the event loop until a widget that `is_target` accepts has been painted
// and the rest of that frame is done: what a user sees as "shown". Gives up after ten seconds.
inline Timing time_until_painted(const std::function<void()>& action, const std::function<bool(QWidget*)>& is_target) {
    class PaintWatch : public QObject {
    public:
        PaintWatch(std::function<bool(QWidget*)> target, QEventLoop& loop) : target_(std::move(target)), loop_(loop) {}
        bool seen = false;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
                target_(static_cast<QWidget*>(watched))) {
                seen = true;
                // Every widget of a frame is painted while one event is handled: the next turn
                // of the loop comes after the whole frame.
                QTimer::singleShot(0, &loop_, &QEventLoop::quit);
            }
            return false;
        }

    private:
        std::function<bool(QWidget*)> target_;
        QEventLoop& loop_;
    };

    QEventLoop loop;
    PaintWatch watch(is_target, loop);
    qApp->installEventFilter(&watch);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double cpu_start = process_cpu_ms();
    wall.start();
    action();
    if (!watch.seen) {
        guard.start(10000);
        loop.exec();
    } else {
        QCoreApplication::processEvents();
    }
    Timing timing;
    timing.wall_ms = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    timing.cpu_ms = process_cpu_ms() - cpu_start;
    timing.painted = watch.seen;
    qApp->removeEventFilter(&watch);
    return timing;
}

// True for `widget` and everything inside it.
inline bool inside(const QWidget* widget, const QWidget* container) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == container) {
            return true;
        }
    }
    return false;
}

} // namespace korvel::bench
