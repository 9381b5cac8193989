/*
 * Compiles a regular expression once with PCRE2 and runs it over UTF-8 text, copying the group
 * offsets into a result object. The constructor does all the writing to the compiled code and each
 * match brings its own scratch data, so one pattern can serve several threads. A result holds a
 * view of the subject, not a copy, so captured() needs the subject still alive.
 */
#include "dee/text_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace korvel::dee_detail {

struct TextPattern::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

TextPattern::TextPattern(const std::string& pattern, Case letter_case) : compiled_(std::make_unique<Compiled>()) {
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (letter_case == Case::Insensitive) {
        options |= PCRE2_CASELESS;
    }
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                    &error_offset, nullptr);
    if (compiled_->code == nullptr) {
        // The patterns are the reader's own: a failure here is a programming error.
        throw std::logic_error("invalid pattern: " + pattern);
    }
}

// Defined here, where Compiled is complete: the unique_ptr cannot delete the type that the header
// only declares.
TextPattern::~TextPattern() = default;

TextMatch TextPattern::match(std::string_view subject, std::size_t from) const {
    TextMatch result;
    result.subject_ = subject;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    // PCRE2 skips its own UTF-8 check here, so malformed text, or a `from` inside a character, is
    // undefined behaviour. Errors come back negative, like no match, and leave the result
    // unmatched.
    const int found = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                                  PCRE2_NO_UTF_CHECK, data, nullptr);
    if (found > 0) {
        // Counts the pattern's groups plus the whole match, including groups that took no part,
        // whose offsets are PCRE2_UNSET.
        const uint32_t pairs = pcre2_get_ovector_count(data);
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        result.offsets_.assign(vector, vector + 2 * pairs);
    }
    pcre2_match_data_free(data);
    return result;
}

std::size_t TextMatch::start(int group) const {
    const std::size_t index = 2 * static_cast<std::size_t>(group);
    return index < offsets_.size() && offsets_[index] != PCRE2_UNSET ? offsets_[index] : std::string_view::npos;
}

std::size_t TextMatch::end(int group) const {
    const std::size_t index = 2 * static_cast<std::size_t>(group) + 1;
    return index < offsets_.size() && offsets_[index - 1] != PCRE2_UNSET ? offsets_[index] : std::string_view::npos;
}

std::string TextMatch::captured(int group) const {
    const std::size_t first = start(group);
    return first == std::string_view::npos ? std::string() : std::string(subject_.substr(first, end(group) - first));
}

} // namespace korvel::dee_detail
