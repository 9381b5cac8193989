#pragma once

// A regular expression over UTF-8 text (PCRE2, the engine Qt's QRegularExpression wraps, with the
// options the reader always used: Unicode properties for \s and the like, and optionally without
// regard to case).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::dee_detail {

class TextMatch {
public:
    bool matched() const { return !offsets_.empty(); }
    // Byte offsets of a group in the subject; npos for a group that took no part.
    std::size_t start(int group) const;
    std::size_t end(int group) const;
    std::string captured(int group) const;

private:
    friend class TextPattern;
    std::string_view subject_;
    std::vector<std::size_t> offsets_;
};

class TextPattern {
public:
    enum class Case { Sensitive, Insensitive };
    TextPattern(const std::string& pattern, Case letter_case);
    ~TextPattern();
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    // The first match in `subject`, which must be valid UTF-8 and outlive the result.
    TextMatch match(std::string_view subject, std::size_t from = 0) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

} // namespace korvel::dee_detail
