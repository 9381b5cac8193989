// The yardstick for the lesson book's start-up: a bare Qt main window with one label, built
// with the same flags, that reports its first paint the same way and leaves.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

class BareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* event) override {
        QMainWindow::paintEvent(event);
        if (!reported_) {
            reported_ = true;
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "KORVEL_FIRST_PAINT_CPU_MS %.2f\n",
                             1000.0 * double(std::clock()) / CLOCKS_PER_SEC);
                std::fprintf(
                    stderr, "KORVEL_FIRST_PAINT_CLOCK_MS %.3f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                        .count());
                std::fputs("KORVEL_FIRST_PAINT\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
    }

private:
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.setStyleSheet(QStringLiteral("QMainWindow { background: #edf1f5; }"));
    window.setCentralWidget(new QLabel(QStringLiteral("Βιβλίο μαθημάτων")));
    window.resize(1100, 700);
    window.show();
    return app.exec();
}
