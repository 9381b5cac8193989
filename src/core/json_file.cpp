/*
 * Reads JSON files within bounds on size and nesting, and writes files through a temporary one.
 * Reading goes in stages: the bytes are fetched up to a limit, checked for a byte order mark and
 * for valid UTF-8, and then parsed by a builder that counts depth. The first stage that fails sets
 * the result's problem, and the later ones do not run. Failures of the file system come back as
 * problem codes or text instead of exceptions, so callers must look at the result before using the
 * value.
 */
#include "core/json_file.h"

#include "core/system_error_text.h"
#include "core/temporary_file.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel {

namespace {

// The system's reason in Greek: the user reads it in the program's own messages.
QString system_text(int error) {
    return QString::fromStdString(errno_text(error));
}

// Builds the value as the library's own parser does, but stops at the first value nested
// deeper than MAX_JSON_DEPTH and keeps where a syntax or number error was found. The library's
// parser itself keeps its nesting on the heap; only the finished value is walked recursively
// (copies, dumps), which is what the depth bound protects.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    // `false` turns exceptions off in the base class, so a syntax error ends the parse with a
    // false result.
    explicit BoundedBuilder(Json& root) : Base(root, false) {}

    // sax_parse is a template over the handler's type, so these members replace the base's without
    // being virtual. Once `deeper` returns false, the base does not see the new level and the
    // parser stops.
    bool start_object(std::size_t elements) { return deeper() && Base::start_object(elements); }
    bool start_array(std::size_t elements) { return deeper() && Base::start_array(elements); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last_token, const Exception& error) {
        error_byte_ = position;
        return Base::parse_error(position, last_token, error);
    }

    bool too_deep() const { return too_deep_; }
    std::size_t error_byte() const { return error_byte_; }

private:
    bool deeper() {
        // A depth of exactly MAX_JSON_DEPTH still passes. The end functions take the count back,
        // so siblings do not add up: [[],[]] reaches 2, not 3.
        if (++depth_ > MAX_JSON_DEPTH) {
            too_deep_ = true;
            return false;
        }
        return true;
    }

    int depth_ = 0;
    bool too_deep_ = false;
    std::size_t error_byte_ = 0;
};

#ifndef _WIN32
FileBytes read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    FileBytes result;
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = system_text(errno);
        return result;
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so type, size and content belong to the same
    // file even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = system_text(errno);
    } else if (!S_ISREG(status.st_mode)) {
        result.problem = JsonFileRead::NOT_A_FILE;
    } else if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
        result.problem = JsonFileRead::TOO_LARGE;
    } else {
        // The extra byte lets a file of the reported size end with an empty read without enlarging
        // the buffer: 10 bytes go into 11. A file that reports size 0 still gets one byte to read
        // into.
        result.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t done = 0;
        for (;;) {
            if (done == result.bytes.size()) {
                if (done > max_bytes) { // grew past the bound while being read
                    result.problem = JsonFileRead::TOO_LARGE;
                    break;
                }
                // Growth stops one byte past the bound, which is enough to prove the file too
                // large. `done` is at least 1 and at most max_bytes here, so the buffer does grow.
                result.bytes.resize(std::min<std::uintmax_t>(done * 2, max_bytes + 1));
            }
            const ssize_t got = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
            // A signal interrupted the read before any data came, so it is repeated at the same
            // place.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                result.problem = JsonFileRead::UNREADABLE;
                result.detail = system_text(errno);
                break;
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        result.bytes.resize(done);
    }
    ::close(fd);
    // Bytes read before a failure are dropped, so a problem does not come with partial content.
    if (result.problem != JsonFileRead::NONE) {
        result.bytes.clear();
    }
    return result;
}
#else
FileBytes read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    FileBytes result;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = QString::fromStdString(system_error_text(error));
        return result;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.problem = JsonFileRead::NOT_A_FILE;
        return result;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = QString::fromStdString(system_error_text(error));
        return result;
    }
    if (size > max_bytes) {
        result.problem = JsonFileRead::TOO_LARGE;
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = system_text(errno);
        return result;
    }
    // Asks for one byte more than allowed, so a file that grew after the size check shows itself
    // by a count above max_bytes.
    result.bytes.resize(static_cast<std::size_t>(max_bytes) + 1);
    in.read(result.bytes.data(), static_cast<std::streamsize>(result.bytes.size()));
    result.bytes.resize(static_cast<std::size_t>(in.gcount()));
    // Reaching the end early sets the stream's eof and fail bits but not bad, so a short file is
    // no error here.
    if (in.bad()) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = system_text(errno);
        result.bytes.clear();
    } else if (result.bytes.size() > max_bytes) {
        result.problem = JsonFileRead::TOO_LARGE;
        result.bytes.clear();
    }
    return result;
}
#endif

std::filesystem::path native_path(const QString& path) {
#ifdef _WIN32
    // The wide form keeps names, Greek ones included, that a narrow string in the system's code
    // page might not hold.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

FileBytes read_bounded_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    return read_regular_file(path, max_bytes);
}

JsonFileRead parse_json_text(std::string_view text) {
    JsonFileRead result;
    BoundedBuilder builder(result.value);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception&) { // the builder reports through parse_error; kept as a guard
        parsed = false;
    }
    if (!parsed) {
        // Stopping for depth does not go through parse_error, so the detail is then "0" and not a
        // position.
        result.problem = builder.too_deep() ? JsonFileRead::TOO_DEEP : JsonFileRead::NOT_JSON;
        result.detail = QString::number(builder.error_byte());
        // The builder writes straight into result.value, so a failed parse may have left half a
        // value there.
        result.value = nullptr;
    }
    return result;
}

JsonFileRead read_json_file(const std::filesystem::path& path) {
    FileBytes file = read_bounded_file(path);
    if (file.problem != JsonFileRead::NONE) {
        JsonFileRead result;
        result.problem = file.problem;
        result.detail = file.detail;
        return result;
    }
    return parse_json_file_bytes(file.bytes);
}

JsonFileRead parse_json_file_bytes(std::string_view bytes) {
    // Must come first: the decoder and the JSON parser both skip a leading mark and would accept
    // the file.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        JsonFileRead result;
        result.problem = JsonFileRead::BYTE_ORDER_MARK;
        return result;
    }
    // Stateless makes a sequence cut off at the end an error, instead of a beginning that another
    // call might complete.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError has an answer only after it.
    // The decoded text is not used further; the parser gets the original bytes.
    [[maybe_unused]] const QString decoded =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        JsonFileRead result;
        result.problem = JsonFileRead::NOT_UTF8;
        return result;
    }
    return parse_json_text(bytes);
}

JsonFileRead read_json_file(const QString& path) {
    return read_json_file(native_path(path));
}

QByteArray json_file_text(const Json& value) {
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString write_file_atomically(const QString& path, const QByteArray& bytes) {
    try {
        // publish comes last, so a write that throws does not reach it. An empty text means
        // success; exceptions other than std::system_error go on to the caller.
        TemporaryFile temporary(native_path(path));
        temporary.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        temporary.publish();
    } catch (const std::system_error& error) {
        return QString::fromStdString(system_error_text(error.code()));
    }
    return {};
}

} // namespace korvel
