// Not a test: a second lesson book on the same computer, for the tests of a project shared by two
// programs (shared_project_test.cpp). It builds the real main window on the test catalogue, opens
// the project named by its one argument with "Άνοιγμα έργου", prints "OPEN" once the project is
// open, and then obeys lines on its standard input:
//   "type FIELD TEXT"  types TEXT at the end of the candidate field FIELD
//   "save"             presses "Αποθήκευση έργου" and prints "SAVED"
//   "close"            closes the window as the user does, which ends the program
// Every message box it meets is printed as "MESSAGE <title>: <text>" and answered "no" or
// cancelled, so the test sees what this program was told.
#include "core/catalogue.h"
#include "ui/candidate_panel.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ChildDialogs : public korvel::ui::UserDialogs {
public:
    explicit ChildDialogs(QString path) : path_(std::move(path)) {}
    void information(QWidget*, const QString& title, const QString& text) override { report(title, text); }
    void warning(QWidget*, const QString& title, const QString& text) override { report(title, text); }
    void error(QWidget*, const QString& title, const QString& text) override { report(title, text); }
    bool question(QWidget*, const QString& title, const QString& text, Answer) override {
        report(title, text);
        return false;
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList&, int) override {
        report(title, text);
        return -1;
    }
    QString open_file(QWidget*, const QString&, const QList<korvel::ui::FileType>&) override { return path_; }
    QString save_file(QWidget*, const QString&, const QString&, const QList<korvel::ui::FileType>&,
                      const QString&) override {
        return {};
    }
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    static void report(const QString& title, const QString& text) {
        print(QStringLiteral("MESSAGE %1: %2").arg(title, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
    QString path_;
};

void obey(korvel::ui::TavrinApp& window, const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '));
    if (words.value(0) == QStringLiteral("type") && words.size() >= 3) {
        QLineEdit* field = window.candidate_panel()->field(words[1].toUtf8().constData());
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, words.mid(2).join(QLatin1Char(' ')));
    } else if (words.value(0) == QStringLiteral("save")) {
        window.findChild<QPushButton*>(QStringLiteral("save_project"))->click();
        print(QStringLiteral("SAVED"));
    } else if (words.value(0) == QStringLiteral("close")) {
        window.close();
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: project_lock_child PROJECT.dee.json\n", stderr);
        return 1;
    }
    korvel::ui::TavrinApp window(
        korvel::CategoryCatalogue::load_file(QStringLiteral(KORVEL_SOURCE_DIR "/tests/gui/data/categories.json")),
        std::make_unique<ChildDialogs>(QString::fromLocal8Bit(argv[1])));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        return 1;
    }
    window.findChild<QPushButton*>(QStringLiteral("open_project"))->click();
    if (window.project_path().isEmpty()) {
        return 1;
    }
    print(QStringLiteral("OPEN"));

    // Lines are read on a thread of their own and obeyed on the GUI thread; the end of the input
    // (the test went away) closes the window.
    std::thread([&window] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                &window, [&window, text = QString::fromStdString(line).trimmed()] { obey(window, text); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &window, [&window] { window.close(); }, Qt::QueuedConnection);
    }).detach();
    return app.exec();
}
