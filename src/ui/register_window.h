#pragma once

// "Υποψήφιοι": every project file of the school's folder at a glance, with the double bookings
// across them in "Συγκρούσεις", and under them what the check could not settle: a candidate held
// by two files (a duplicate to resolve) and the files that could not be checked. The list comes from the school
// register (school_register.h), which reads the folder on its own thread: the window never waits for it and shows its
// progress in a line of its own.
//
// The register is read again whenever the window becomes active and when the lesson book saves a
// project, not by watching the folder: the school's folder is often a shared folder, and network
// file systems do not report changes made by another computer, while watching every subfolder
// of a local one costs a watch per folder. A re-read of an unchanged folder only compares sizes
// and times.

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace korvel::ui {

class RegisterModel;
class SchoolRegister;
struct RegisterSnapshot;

class RegisterWindow : public QWidget {
    Q_OBJECT
public:
    // `open_project` opens a project file in the lesson book (asking first when the open project
    // has unsaved changes).
    RegisterWindow(SchoolRegister& school_register, std::function<void(const QString&)> open_project, QWidget* parent);
    ~RegisterWindow() override;

    QLineEdit* search_field() const { return search_; }
    QTableView* table() const { return table_; }
    QTableWidget* conflicts_table() const { return conflicts_; }
    // Under "Συγκρούσεις": duplicates to resolve and files that could not be checked.
    QListWidget* conflict_notes() const { return notes_; }
    QTabWidget* tabs() const { return tabs_; }
    QString progress_text() const;
    // The project file of a row as the list shows it (after search and sort).
    QString path_at(int row) const;
    int visible_rows() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void show_snapshot();
    void show_notes(const RegisterSnapshot* snapshot);
    void open_row(const QModelIndex& index);
    void update_progress(const QString& text);

    SchoolRegister& register_;
    std::function<void(const QString&)> open_project_;
    RegisterModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QLabel* folder_line_ = nullptr;
    QLabel* progress_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* table_ = nullptr;
    QTableWidget* conflicts_ = nullptr;
    QListWidget* notes_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};

} // namespace korvel::ui
