// Not a test: the lesson book as a user leaves it when the power goes. It builds the real main
// window on the test catalogue, types a candidate, saves a project to the path given as its one
// argument, types a lesson date after that, and once the autosave holds the date prints
// "AUTOSAVED <file>" and keeps running until it is killed.
#include "core/catalogue.h"
#include "ui/candidate_panel.h"
#include "ui/commit_line_edit.h"
#include "ui/lesson_table.h"
#include "ui/program_panel.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Answers the one save dialog with the given path; shows nothing.
class SavingDialogs : public korvel::ui::UserDialogs {
public:
    explicit SavingDialogs(QString path) : path_(std::move(path)) {}
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString& text) override { report(text); }
    void error(QWidget*, const QString&, const QString& text) override { report(text); }
    bool question(QWidget*, const QString&, const QString&, Answer) override { return false; }
    QString open_file(QWidget*, const QString&, const QList<korvel::ui::FileType>&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QList<korvel::ui::FileType>&,
                      const QString&) override {
        return path_;
    }
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    static void report(const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        QCoreApplication::exit(2);
    }
    QString path_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: autosave_child PROJECT.dee.json\n", stderr);
        return 1;
    }
    korvel::ui::TavrinApp window(
        korvel::CategoryCatalogue::load_file(QStringLiteral(KORVEL_SOURCE_DIR "/tests/gui/data/categories.json")),
        std::make_unique<SavingDialogs>(QString::fromLocal8Bit(argv[1])));
    window.set_autosave_delay(200);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        return 1;
    }

    QLineEdit* surname = window.candidate_panel()->field("last_name");
    surname->setFocus();
    QTest::keyClicks(surname, QStringLiteral("Papadopoulos"));
    QComboBox* categories = window.findChild<QComboBox*>(QStringLiteral("category_selector"));
    const int index = categories->findText(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    categories->setCurrentIndex(index);
    Q_EMIT categories->activated(index);
    window.findChild<QPushButton*>(QStringLiteral("save_project"))->click();

    QLineEdit* date = window.lesson_table()->date_entry(0);
    date->setFocus();
    QTest::keyClicks(date, QStringLiteral("20/05/2025"));
    QTest::keyClick(date, Qt::Key_Return);

    const QString autosave = window.autosave_path();
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [poll, autosave] {
        QFile file(autosave);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("20/05/2025")) {
            poll->stop();
            std::printf("AUTOSAVED %s\n", autosave.toUtf8().constData());
            std::fflush(stdout);
        }
    });
    poll->start(50);
    return app.exec();
}
