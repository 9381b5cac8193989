// Renders the main window with a realistic two-protocol project, the date picker and the two
// settings dialogs to PNG files, for looking at the layout as the school's staff will see it.
// Usage: korvel_screenshots OUTPUT_FOLDER [WIDTH HEIGHT]
#include "core/c_locale.h"
#include "core/catalogue.h"
#include "fixtures/dee_fixture.h"
#include "storage/settings_store.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/lesson_table.h"
#include "ui/qt_greek_texts.h"
#include "ui/smart_time_entry.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Answers the open dialog with one path and lets every message pass.
class AutoDialogs : public korvel::ui::UserDialogs {
public:
    QString next_path;
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool question(QWidget*, const QString&, const QString&, Answer) override { return true; }
    QString open_file(QWidget*, const QString&, const QList<korvel::ui::FileType>&) override { return next_path; }
    QString save_file(QWidget*, const QString&, const QString&, const QList<korvel::ui::FileType>&,
                      const QString&) override {
        return {};
    }
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

bool save(QWidget* widget, const QString& folder, const char* name) {
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

void type_day(korvel::ui::TavrinApp& window, int row, const char* start) {
    korvel::ui::LessonTable* table = window.lesson_table();
    table->start_entry(row)->setText(QString::fromLatin1(start));
    table->on_start_time_committed(row);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object has just set the locale from the environment; numbers stay C.
    korvel::use_c_numeric_locale();
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvel_screenshots OUTPUT_FOLDER [WIDTH HEIGHT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QSize size = argc >= 4 ? QSize(atoi(argv[2]), atoi(argv[3])) : QSize(1500, 900);

    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);
    korvel::ui::set_clock([] { return QDateTime(QDate(2024, 9, 10), QTime(9, 0)); });

    korvel::Settings settings;
    settings.school.school_name = "ΣΧΟΛΗ ΟΔΗΓΩΝ ΠΑΠΑΔΑΚΗ";
    settings.school.school_address = "Λεωφ. Κηφισίας 120, Αθήνα";
    settings.school.study_director = "Ελένη Παπαδάκη";
    settings.instructors = {"1021 / Ιωάννου Ιωάννης / ΕΦΚΑ", "1187 / Παππά Κατερίνα / ΕΦΚΑ"};
    korvel::save_settings(settings);

    const QString card = data.filePath(QStringLiteral("dee_b_a1.pdf"));
    korvel::fixtures::write_dee_pdf(card.toStdString(), korvel::fixtures::dee_b_a1());

    auto dialogs = std::make_unique<AutoDialogs>();
    AutoDialogs* auto_dialogs = dialogs.get();
    korvel::ui::TavrinApp window(korvel::CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR)), std::move(dialogs));
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("Το κύριο παράθυρο δεν εμφανίστηκε.\n", stderr);
        return 1;
    }
    auto_dialogs->next_path = card;
    window.open_pdf();

    // A week of lessons on the first program, as the staff would type them.
    korvel::ui::LessonTable* table = window.lesson_table();
    const char* days[] = {"11/09/2024", "12/09/2024", "13/09/2024"};
    for (int day = 0; day < 3 && day * 4 < table->row_count(); ++day) {
        for (int i = 0; i < 4 && day * 4 + i < table->row_count(); ++i) {
            table->date_entry(day * 4 + i)->setText(QString::fromLatin1(days[day]));
        }
        table->recalculate_kinds_by_date();
        type_day(window, day * 4, day == 1 ? "1700" : "0830");
    }
    table->instructor_selector(0)->setCurrentIndex(0);
    Q_EMIT table->instructor_selector(0)->activated(0);
    QTest::qWait(200);
    window.place_divider();
    bool ok = save(&window, out, "main_window.png");

    window.toggle_theory_help();
    QTest::qWait(50);
    ok = save(&window, out, "main_window_help.png") && ok;
    window.toggle_theory_help();

    window.toggle_theory_focus();
    QTest::qWait(50);
    ok = save(&window, out, "main_window_focus.png") && ok;
    window.exit_theory_focus();

    QTest::mouseClick(table->picker_button(12), Qt::LeftButton);
    if (QWidget* picker = window.findChild<QWidget*>(QStringLiteral("date_picker"))) {
        QTest::qWait(50);
        ok = save(picker, out, "date_picker.png") && ok;
        picker->close();
    }

    window.findChild<QPushButton*>(QStringLiteral("edit_school_settings"))->click();
    if (QWidget* dialog = window.findChild<QWidget*>(QStringLiteral("school_settings_dialog"))) {
        QTest::qWait(50);
        ok = save(dialog, out, "school_settings.png") && ok;
        dialog->close();
    }
    window.findChild<QPushButton*>(QStringLiteral("edit_instructors"))->click();
    if (QWidget* dialog = window.findChild<QWidget*>(QStringLiteral("instructor_dialog"))) {
        QTest::qWait(50);
        ok = save(dialog, out, "instructors.png") && ok;
        dialog->close();
    }
    return ok ? 0 : 1;
}
