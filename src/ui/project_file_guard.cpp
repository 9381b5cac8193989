/*
 * Keeps two programs from silently overwriting each other's project file, with a lock on the file
 * and a remembered state of it on disk. Opening starts with a claim, which gathers lock, state and
 * read-only mark while the guard's own data stays untouched; adopt then makes the claim the
 * guard's own. Before a save, check_before_saving looks for foreign changes and claim_for_saving
 * gets the lock of the target; after the write, saved records the state that later checks compare
 * with. A lock that cannot be taken does not refuse the opening: the claim carries the reason.
 */
#include "ui/project_file_guard.h"

#include "storage/storage_error.h"
#include "storage/this_computer.h"
#include "ui/clock.h"
#include "ui/user_dialogs.h"

#include <QFileInfo>

namespace korvel::ui {
namespace {

namespace fs = std::filesystem;

// Goes over as wide text on Windows and as marked UTF-8 elsewhere, so that a Greek file name does
// not pass through the Windows code page.
fs::path fs_path(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    const QByteArray utf8 = path.toUtf8();
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The window's "now", so that tests that set the clock set the age of the locks too.
LockClock::time_point lock_now() {
    return LockClock::time_point(
        std::chrono::duration_cast<LockClock::duration>(std::chrono::milliseconds(now().toMSecsSinceEpoch())));
}

LockHolder self() {
    return this_lock_holder(lock_now());
}

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

// One file under two spellings ("./a/../έργο.dee.json", a link) is still one file.
QString file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A file that does not exist has no canonical path; it is then compared by its absolute one.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool same_file(const QString& a, const QString& b) {
    // With no project open the stored path is empty and must match nothing; two empty paths would
    // otherwise compare as equal.
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
#ifdef _WIN32
    return file_key(a).compare(file_key(b), Qt::CaseInsensitive) == 0;
#else
    return file_key(a) == file_key(b);
#endif
}

LockInspection inspect(const QString& path) {
    return inspect_project_lock(fs_path(path), self(), lock_now());
}

const QString READ_ONLY = QStringLiteral("Άνοιγμα μόνο για ανάγνωση");
const QString OPEN_ANYWAY = QStringLiteral("Άνοιγμα παρ' όλα αυτά");
const QString OVERWRITE = QStringLiteral("Αντικατάσταση");
const QString SAVE_AS = QStringLiteral("Αποθήκευση με άλλο όνομα");

// How often a lock that appears between the look and the write is looked at again.
constexpr int LOCK_ATTEMPTS = 5;

} // namespace

QString lock_holder_text(const LockHolder& holder) {
    const QString user =
        holder.user.empty() ? QStringLiteral("άγνωστο χρήστη") : QStringLiteral("τον χρήστη «%1»").arg(qt(holder.user));
    const bool here = !holder.host.empty() && qt(holder.host).compare(qt(computer_name()), Qt::CaseInsensitive) == 0;
    const QString where = here ? QStringLiteral("σε άλλο παράθυρο αυτού του υπολογιστή («%1»)").arg(qt(holder.host))
                               : QStringLiteral("στον υπολογιστή «%1»").arg(qt(holder.host));
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(holder.since.time_since_epoch()).count();
    const QString since =
        QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // All three go in with one arg call, which does not search the inserted text for markers
    // again: a user called «%2» stays as written.
    return QStringLiteral("από %1 %2 από τις %3").arg(user, where, since);
}

// Comes back empty only when the user backs out of the question. Otherwise the claim holds a lock,
// a read-only mark or a lock_problem, or none of them when this guard already holds the lock.
std::optional<ProjectFileClaim> ProjectFileGuard::claim_for_opening(QWidget* parent, const QString& path,
                                                                    const QString& title) {
    ProjectFileClaim claim;
    claim.path = path;
    // Each round looks afresh, so the user is asked again if the lock is held by then. After five
    // lost races the claim comes back without a lock but with a lock_problem.
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        // Taken before the file is read: a writer that comes in between is then seen at the save.
        claim.state = file_state(path);
        if (holds_lock_of(path)) {
            return claim; // opening again the project open here
        }
        const LockInspection found = inspect(path);
        if (found.state == LockState::HELD) {
            const QString text =
                QStringLiteral("Το έργο «%1» είναι ήδη ανοιχτό %2.\n\nΜόνο για ανάγνωση: το βλέπετε, και το "
                               "αποθηκεύετε μόνο με άλλο όνομα. Παρ' όλα αυτά: το ανοίγετε κανονικά, και αν το "
                               "αποθηκεύσετε και οι δύο, όποιος αποθηκεύσει δεύτερος θα ερωτηθεί αν θα "
                               "αντικαταστήσει τις αλλαγές του άλλου.")
                    .arg(file_name(path), lock_holder_text(found.holder));
            const int answer = dialogs_.choose(parent, title, text, {READ_ONLY, OPEN_ANYWAY}, 0);
            if (answer < 0) {
                return std::nullopt;
            }
            if (answer == 0) {
                claim.read_only = true;
                claim.holder = found.holder;
                return claim;
            }
        }
        try {
            // The last argument is true when the look found anything but a free lock. With a held
            // one this line is reached only after «open anyway».
            claim.lock = ProjectLock::acquire(fs_path(path), self(), found.state != LockState::FREE);
        } catch (const StorageError& error) {
            claim.lock_problem = QString::fromUtf8(error.what());
            return claim;
        }
        if (claim.lock) {
            return claim;
        }
        // Someone locked the project between the look and the write: look again.
    }
    claim.lock_problem = QStringLiteral("Το αρχείο κλειδώματος του έργου αλλάζει συνεχώς από άλλο πρόγραμμα.");
    return claim;
}

// Claims without questions: a held lock means read-only at once, and acquiring is tried only once.
ProjectFileClaim ProjectFileGuard::claim_quietly(const QString& path) {
    ProjectFileClaim claim;
    claim.path = path;
    claim.state = file_state(path);
    if (holds_lock_of(path)) {
        return claim;
    }
    const LockInspection found = inspect(path);
    if (found.state == LockState::HELD) {
        claim.read_only = true;
        claim.holder = found.holder;
        return claim;
    }
    try {
        claim.lock = ProjectLock::acquire(fs_path(path), self(), true);
    } catch (const StorageError& error) {
        claim.lock_problem = QString::fromUtf8(error.what());
    }
    return claim;
}

// A new lock replaces the old one; no lock but the same file keeps the one held; anything else
// lets it go. With A locked and B opened read-only, the claim has no lock and B is not lock_path_,
// so A's lock is released.
void ProjectFileGuard::adopt(ProjectFileClaim claim) {
    if (claim.lock) {
        lock_ = std::move(claim.lock); // the lock of the project open before goes
        lock_path_ = claim.path;
    } else if (!holds_lock_of(claim.path)) {
        lock_.reset();
        lock_path_.clear();
    }
    path_ = claim.path;
    state_ = claim.state;
    read_only_ = claim.read_only;
    read_only_holder_ = claim.holder;
}

ProjectFileGuard::SaveDecision ProjectFileGuard::check_before_saving(QWidget* parent, const QString& path,
                                                                     const QString& title) {
    // Saving to another file: the remembered state says nothing about that one, and its lock is
    // left to claim_for_saving.
    if (!is_open_file(path)) {
        return SaveDecision::WRITE;
    }
    if (read_only_) {
        const QString text = QStringLiteral("Το έργο άνοιξε μόνο για ανάγνωση, επειδή ήταν ήδη ανοιχτό %1, και δεν "
                                            "αποθηκεύεται στο ίδιο αρχείο.\n\nΝα αποθηκευτεί με άλλο όνομα;")
                                 .arg(lock_holder_text(read_only_holder_));
        return dialogs_.question(parent, title, text, UserDialogs::Answer::Yes) ? SaveDecision::SAVE_AS
                                                                                : SaveDecision::CANCEL;
    }
    if (!state_) {
        return SaveDecision::WRITE;
    }
    const FileState current = file_state(path);
    if (!file_changed(*state_, current)) {
        return SaveDecision::WRITE;
    }
    const QString text =
        current.exists
            ? QStringLiteral("Το αρχείο «%1» άλλαξε στον δίσκο από άλλο πρόγραμμα ή άλλον υπολογιστή μετά το άνοιγμα ή "
                             "την τελευταία αποθήκευση του έργου (τελευταία αλλαγή: %2).\n\nΜε «%3» οι αλλαγές "
                             "εκείνες χάνονται.")
                  .arg(file_name(path), current.modified.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), OVERWRITE)
            : QStringLiteral("Το αρχείο «%1» διαγράφηκε ή μετακινήθηκε μετά το άνοιγμα ή την τελευταία αποθήκευση "
                             "του έργου.\n\nΜε «%2» γράφεται ξανά στη θέση του.")
                  .arg(file_name(path), OVERWRITE);
    switch (dialogs_.choose(parent, title, text, {OVERWRITE, SAVE_AS}, 1)) {
    case 0:
        return SaveDecision::WRITE;
    case 1:
        return SaveDecision::SAVE_AS;
    default:
        return SaveDecision::CANCEL;
    }
}

// Empty means the save must not go on, and the user has been told why. Unlike in
// claim_for_opening, a held lock is never overridden here; a project opened «anyway» with its lock
// acquired passes at holds_lock_of.
std::optional<ProjectFileClaim> ProjectFileGuard::claim_for_saving(QWidget* parent, const QString& path,
                                                                   const QString& title) {
    ProjectFileClaim claim;
    claim.path = path;
    if (read_only_ && is_open_file(path)) {
        dialogs_.warning(parent, title,
                         QStringLiteral("Το έργο άνοιξε μόνο για ανάγνωση και δεν αποθηκεύεται στο αρχείο από το "
                                        "οποίο άνοιξε. Επιλέξτε άλλο όνομα."));
        return std::nullopt;
    }
    if (holds_lock_of(path)) {
        return claim;
    }
    const LockInspection found = inspect(path);
    if (found.state != LockState::HELD) {
        try {
            claim.lock = ProjectLock::acquire(fs_path(path), self(), found.state != LockState::FREE);
        } catch (const StorageError& error) {
            claim.lock_problem = QString::fromUtf8(error.what()); // the save itself then says what is wrong
            return claim;
        }
        if (claim.lock) {
            return claim;
        }
    }
    // If the lock was not held at the first look, somebody else got it before acquire did: look
    // again to name that holder.
    const LockInspection holder = found.state == LockState::HELD ? found : inspect(path);
    dialogs_.warning(parent, title,
                     QStringLiteral("Το αρχείο «%1» είναι ανοιχτό %2 και δεν αντικαθίσταται. Επιλέξτε άλλο όνομα.")
                         .arg(file_name(path), lock_holder_text(holder.holder)));
    return std::nullopt;
}

// Makes the tests of check_before_saving in the same order, but answers with a text instead of a
// dialog. Empty means none of them objects; the lock is not looked at.
QString ProjectFileGuard::unasked_save_obstacle(const QString& path) {
    if (!is_open_file(path)) {
        return {};
    }
    if (read_only_) {
        return QStringLiteral("Το έργο άνοιξε μόνο για ανάγνωση.");
    }
    if (state_ && file_changed(*state_, file_state(path))) {
        return QStringLiteral("Το αρχείο του έργου άλλαξε στον δίσκο από άλλο πρόγραμμα ή άλλον υπολογιστή. "
                              "Πατήστε «Αποθήκευση έργου» για να επιλέξετε τι θα γίνει.");
    }
    return {};
}

void ProjectFileGuard::saved(const QString& path, const QByteArray& bytes, std::optional<ProjectFileClaim> claim) {
    if (claim) {
        // Comes first because adopt copies the claim's state, which claim_for_saving leaves empty;
        // the lines below then set the real one.
        adopt(std::move(*claim));
    }
    path_ = path;
    // Takes the bytes just written, so that the next check starts from this save and not from the
    // state at opening.
    state_ = written_file_state(path, bytes);
    read_only_ = false;
    read_only_holder_ = {};
}

// With path_ empty no path counts as the open file, so check_before_saving answers WRITE without a
// question until the next adopt or saved.
void ProjectFileGuard::close_project() {
    lock_.reset();
    lock_path_.clear();
    path_.clear();
    state_.reset();
    read_only_ = false;
    read_only_holder_ = {};
}

// Goes by lock_path_, not path_: a project opened read-only or with a lock_problem has a path but
// no lock.
bool ProjectFileGuard::holds_lock_of(const QString& path) const {
    return lock_.has_value() && same_file(lock_path_, path);
}

bool ProjectFileGuard::is_open_file(const QString& path) const {
    return same_file(path_, path);
}

} // namespace korvel::ui
