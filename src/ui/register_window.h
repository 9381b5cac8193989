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

#include "ui/window_memory.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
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

    // The size and column widths the window was left with, and where to keep them when they
    // change (a second after the last change, and when the window closes).
    void remember_layout(const WindowMemory& memory, std::function<void(const WindowMemory&)> remember);
    WindowMemory layout_memory() const;

    QLineEdit* search_field() const { return search_; }
    QTableView* table() const { return table_; }
    QTableWidget* conflicts_table() const { return conflicts_; }
    // Under "Συγκρούσεις": duplicates to resolve and files that could not be checked.
    QListWidget* conflict_notes() const { return notes_; }
    QTabWidget* tabs() const { return tabs_; }
    QCheckBox* pending_only() const { return pending_only_; }
    QString progress_text() const;
    // The project file of a row as the list shows it (after search and sort).
    QString path_at(int row) const;
    int visible_rows() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void show_snapshot();
    // Every column as wide as its header and its content (Qt measures the first thousand rows),
    // then the widths the user set.
    void fit_columns();
    void column_resized(int column, int old_width, int new_width);
    void layout_changed();
    void save_layout();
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
    QCheckBox* pending_only_ = nullptr;
    WindowMemory memory_;
    WindowMemory saved_memory_;
    std::function<void(const WindowMemory&)> remember_;
    QTimer save_timer_;
    bool fitting_ = false;
};

} // namespace korvel::ui
