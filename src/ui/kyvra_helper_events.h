#pragma once

// What the helper window's own files share: the queue of events from the worker and a few text
// conversions. Private to the window.

#include "helper/helper_records.h"
#include "helper/helper_settings.h"
#include "helper/webdriver/session.h"
#include "ui/user_dialogs.h"

#include <QDir>
#include <QList>
#include <QString>

#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::ui {

inline constexpr int PUMP_INTERVAL_MS = 100;

inline constexpr const char* UPLOAD_ONLY_ACTION = "upload_only";

// Where the credentials are protected: by Windows, or elsewhere by the user account's own key file.
#ifdef _WIN32
inline const QString REMEMBER_CREDENTIALS_TEXT = QStringLiteral("Αποθήκευση με κρυπτογράφηση Windows");
inline const QString CREDENTIALS_NOTE_TEXT =
    QStringLiteral("Οι κωδικοί δεν εμφανίζονται στο αρχείο καταγραφής. Αν επιλεγεί αποθήκευση, "
                   "κρυπτογραφούνται για τον τρέχοντα λογαριασμό Windows.");
inline const QString CREDENTIALS_SAVED_TEXT =
    QStringLiteral("Οι κωδικοί αποθηκεύτηκαν κρυπτογραφημένοι για τον τρέχοντα χρήστη Windows.");
#else
inline const QString REMEMBER_CREDENTIALS_TEXT = QStringLiteral("Αποθήκευση με κρυπτογράφηση λογαριασμού χρήστη");
inline const QString CREDENTIALS_NOTE_TEXT =
    QStringLiteral("Οι κωδικοί δεν εμφανίζονται στο αρχείο καταγραφής. Αν επιλεγεί αποθήκευση, "
                   "κρυπτογραφούνται για τον τρέχοντα λογαριασμό χρήστη.");
inline const QString CREDENTIALS_SAVED_TEXT =
    QStringLiteral("Οι κωδικοί αποθηκεύτηκαν κρυπτογραφημένοι για τον τρέχοντα λογαριασμό χρήστη.");
#endif

inline QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString path_text(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(text_of(helper::path_utf8(path)));
}

inline const QList<FileType>& pdf_file_types() {
    static const QList<FileType> types{{QStringLiteral("Αρχεία PDF"), QStringLiteral("*.pdf")},
                                       {QStringLiteral("Όλα τα αρχεία"), QStringLiteral("*.*")}};
    return types;
}

// One event from the worker to the window.
struct HelperEvent {
    enum class Kind { Status, Prompt, Complete, Error };
    Kind kind = Kind::Status;
    std::string text;
    std::shared_ptr<helper::UiPrompt> prompt;
    std::shared_ptr<const helper::AutomationResult> result;
    std::exception_ptr failure;
    std::shared_ptr<webdriver::Session> session;

    static HelperEvent status(std::string text) {
        HelperEvent event;
        event.text = std::move(text);
        return event;
    }
    static HelperEvent question(std::shared_ptr<helper::UiPrompt> prompt) {
        HelperEvent event;
        event.kind = Kind::Prompt;
        event.prompt = std::move(prompt);
        return event;
    }
};

// The only road from a worker to its window: unbounded, so putting never blocks the worker. It
// outlives the window when a run is still under way, and then answers for the window: questions
// get no answer and a finished run's browser session is let go (which quits it).
struct HelperEventQueue {
    std::mutex mutex;
    std::deque<HelperEvent> events;
    bool window_gone = false;

    // False when the window is gone and the event was dropped.
    bool put(HelperEvent event) {
        std::unique_lock lock(mutex);
        if (window_gone) {
            lock.unlock();
            if (event.prompt) {
                event.prompt->respond(std::nullopt);
            }
            return false;
        }
        events.push_back(std::move(event));
        return true;
    }

    std::optional<HelperEvent> take() {
        std::lock_guard lock(mutex);
        if (events.empty()) {
            return std::nullopt;
        }
        HelperEvent event = std::move(events.front());
        events.pop_front();
        return event;
    }

    // The window is going: no further events are kept, and questions still waiting are answered
    // with no answer so that their worker goes on.
    void close() {
        std::deque<HelperEvent> left;
        {
            std::lock_guard lock(mutex);
            window_gone = true;
            left.swap(events);
        }
        for (HelperEvent& event : left) {
            if (event.prompt) {
                event.prompt->respond(std::nullopt);
            }
        }
    }
};

} // namespace korvel::ui
