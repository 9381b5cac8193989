// The lesson book's window with a project of four protocols open: written by --write, opened
// through "Άνοιγμα έργου" as the user does, every program shown once, then typing in the time
// fields timed key by key. Run under /usr/bin/time -v for the peak memory.
//
//   bench_window_open --write PROJECT    writes the four-protocol project
//   bench_window_open PROJECT            opens it, reports the time per key press, leaves
#include "core/catalogue.h"
#include "core/project_assembly.h"
#include "core/project_file.h"
#include "ui/app_style.h"
#include "ui/lesson_table.h"
#include "ui/qt_greek_texts.h"
#include "ui/smart_time_entry.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

class OpenDialogs : public korvel::ui::UserDialogs {
public:
    explicit OpenDialogs(QString path) : path_(std::move(path)) {}
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool question(QWidget*, const QString&, const QString&, Answer) override { return true; }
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
    QString path_;
};

korvel::CategoryCatalogue catalogue() {
    return korvel::CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR));
}

// Four protocols with every row dated, timed and taught, as a finished project looks.
int write_project(const QString& path) {
    const korvel::CategoryCatalogue categories = catalogue();
    const char* protocols[][3] = {{"111/2024", "B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
                                  {"222/2024", "A1", "ΜΟΤΟ"},
                                  {"333/2024", "C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
                                  {"444/2024", "D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"}};
    korvel::WindowState state;
    state.candidate.last_name = "ΠΑΠΑΔΟΠΟΥΛΟΣ";
    state.candidate.first_name = "ΓΕΩΡΓΙΟΣ";
    QDate day(2024, 9, 2);
    for (const auto& p : protocols) {
        std::vector<korvel::TheoryLesson> lessons;
        const auto rows = korvel::generate_lesson_rows(categories, p[2], {}, "1021 / Ιωάννου Ιωάννης / ΕΦΚΑ");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            korvel::TheoryLesson lesson = rows[i].lesson;
            if (i % 4 == 0) {
                day = day.addDays(1);
            }
            lesson.date = day.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
            const int start = 8 * 60 + static_cast<int>(i % 4) * 60;
            lesson.start = QTime(0, 0).addSecs(start * 60).toString(QStringLiteral("HH:mm")).toStdString();
            lesson.end = QTime(0, 0).addSecs((start + 45) * 60).toString(QStringLiteral("HH:mm")).toStdString();
            lessons.push_back(lesson);
        }
        state.theory_programs.push_back(korvel::TheoryProgram::make(p[0], p[1], std::string(p[0]) + " " + p[1], p[2],
                                                                    "1021 / Ιωάννου Ιωάννης / ΕΦΚΑ", true, lessons));
    }
    korvel::save_project(path, korvel::assemble_project(state));
    std::printf("wrote %s\n", qPrintable(path));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--write") {
        return write_project(QString::fromLocal8Bit(argv[2]));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window_open [--write] PROJECT\n");
        return 2;
    }
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);
    korvel::ui::TavrinApp window(catalogue(), std::make_unique<OpenDialogs>(QString::fromLocal8Bit(argv[1])));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the window was not shown\n", stderr);
        return 1;
    }
    window.load_project_action();
    if (window.program_count() != 4) {
        std::fprintf(stderr, "the project did not open: %s\n", qPrintable(window.status_text()));
        return 1;
    }
    for (int i = 3; i >= 0; --i) {
        window.on_program_selected(i);
        QCoreApplication::processEvents();
    }

    // Typing into the time fields: each key press, with the partial tidying it triggers and the
    // declaration-button refresh it schedules, timed until the event loop is idle again.
    korvel::ui::LessonTable* table = window.lesson_table();
    const int presses = 400;
    QElapsedTimer timer;
    qint64 worst = 0;
    qint64 total = 0;
    for (int n = 0; n < presses; ++n) {
        korvel::ui::SmartTimeEntry* field = table->start_entry((n / 4) % table->row_count());
        if (n % 4 == 0) {
            field->clear();
            field->setFocus();
        }
        timer.start();
        QTest::keyClick(field, static_cast<Qt::Key>(Qt::Key_0 + (n % 4 == 1 ? 8 : 0)));
        QCoreApplication::processEvents();
        const qint64 elapsed = timer.nsecsElapsed();
        total += elapsed;
        worst = std::max(worst, elapsed);
    }
    std::printf("programs %d, rows shown %d, key press mean %.3f ms, worst %.3f ms\n", window.program_count(),
                table->row_count(), total / 1e6 / presses, worst / 1e6);
    return 0;
}
