#pragma once

// A main window on a test catalogue, its own data folder, a fixed clock and scripted dialogs.
// The school name is set beforehand so the first-run prompt stays away unless a test wants it.

#include "core/catalogue.h"
#include "scripted_dialogs.h"
#include "storage/settings_store.h"
#include "ui/candidate_panel.h"
#include "ui/clock.h"
#include "ui/lesson_table.h"
#include "ui/program_panel.h"
#include "ui/scrollable_frame.h"
#include "ui/smart_time_entry.h"
#include "ui/tavrin_app.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace korvel::testing {

inline QString test_catalogue_path() {
    return QStringLiteral(KORVEL_SOURCE_DIR "/tests/gui/data/categories.json");
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_dir_.isValid());
        qputenv("XDG_DATA_HOME", data_dir_.path().toUtf8());
        ui::set_clock([] { return QDateTime(QDate(2025, 5, 14), QTime(9, 30)); });
        if (school_name_.has_value()) {
            Settings settings;
            settings.school.school_name = *school_name_;
            settings.instructors = {"12 / Ιωάννου Ιωάννης / ΙΚΑ", "34 / Παππάς Νίκος / ΕΦΚΑ"};
            save_settings(settings);
        }
        start_window();
    }

    void TearDown() override {
        window_.reset();
        ui::set_clock({});
        qunsetenv("XDG_DATA_HOME");
    }

    // `script` answers what the window asks while it starts (a recovery offer).
    void start_window(const std::function<void(ScriptedDialogs&)>& script = {}) {
        window_.reset();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs_ = dialogs.get();
        if (script) {
            script(*dialogs_);
        }
        window_ =
            std::make_unique<ui::TavrinApp>(CategoryCatalogue::load_file(test_catalogue_path()), std::move(dialogs));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    template <typename T>
    T* find(const QString& name) const {
        T* widget = window_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    ui::LessonTable* table() const { return window_->lesson_table(); }
    QLineEdit* field(const char* key) const { return window_->candidate_panel()->field(key); }

    // A choice in the category selector, as the user makes it.
    void choose_category(const QString& name) {
        QComboBox* categories = find<QComboBox>(QStringLiteral("category_selector"));
        const int index = categories->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        categories->setCurrentIndex(index);
        Q_EMIT categories->activated(index);
    }

    void choose_program(int index) {
        QComboBox* programs = find<QComboBox>(QStringLiteral("program_selector"));
        programs->setCurrentIndex(index);
        Q_EMIT programs->activated(index);
    }

    // The date picker of a row, opened by its button and answered with a day and hours.
    void pick_date(int row, int day, int hours) {
        QTest::mouseClick(table()->picker_button(row), Qt::LeftButton);
        QWidget* picker = window_->findChild<QWidget*>(QStringLiteral("date_picker"));
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->isVisible());
        picker->findChild<QAbstractButton*>(QStringLiteral("hours_%1").arg(hours))->click();
        picker->findChild<QPushButton*>(QStringLiteral("day_%1").arg(day))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void choose_instructor(const QString& name) {
        QComboBox* instructors = window_->program_panel()->instructor_selector();
        const int index = instructors->findText(name);
        ASSERT_GE(index, 0);
        instructors->setCurrentIndex(index);
        Q_EMIT instructors->activated(index);
    }

    // One lesson day: the picker puts the date on `hours` rows, the first start fills the day.
    void fill_day(int first_row, int day, int hours) {
        pick_date(first_row, day, hours);
        ui::SmartTimeEntry* start = table()->start_entry(first_row);
        start->setFocus();
        QTest::keyClicks(start, QStringLiteral("0800"));
        QTest::keyClick(start, Qt::Key_Return);
    }

    QString date_of(int row) const { return table()->date_entry(row)->text(); }
    QString start_of(int row) const { return table()->start_entry(row)->text(); }
    QString end_of(int row) const { return table()->end_entry(row)->text(); }

    QTemporaryDir data_dir_;
    std::optional<std::string> school_name_ = "Σχολή Οδηγών Δοκιμή";
    ScriptedDialogs* dialogs_ = nullptr;
    std::unique_ptr<ui::TavrinApp> window_;
};

} // namespace korvel::testing
