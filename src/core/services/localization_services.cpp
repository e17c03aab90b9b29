/*
 * Serves localised text through whichever ILocalization is registered at the moment of the call,
 * with fallbacks when there is none. A key given as text is parsed to a number first; a formatted
 * fetch looks the line up and then fills its placeholders in one left-to-right pass. No state is
 * kept here.
 */
#include "core/services/localization_services.hpp"

#include <charconv>

#include "engine/log.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
ILocalization* L() {
    return engine::GetService<ILocalization>();
}
}  // namespace

std::string Localization::QuickFetch(int32_t key) {
    if (key == 0) return {};
    ILocalization* l = L();
    return l ? l->FetchWordByKey(key) : std::string();
}

bool Localization::ParseKey(std::string_view key, int32_t& value) {
    const char* end = key.data() + key.size();
    auto [ptr, ec] = std::from_chars(key.data(), end, value);
    // from_chars stops at the first character it can't use, so "12a" yields 12 without an error
    // and only the ptr test refuses it. A number too large for int32_t is refused through ec.
    if (key.empty() || ec != std::errc() || ptr != end) {
        engine::Debug::LogError("The word key \"" + std::string(key) + "\" is no integer");
        return false;
    }
    return true;
}

std::string Localization::QuickFetch(std::string_view key) {
    int32_t value = 0;
    return ParseKey(key, value) ? QuickFetch(value) : std::string();
}

bool Localization::FormatComposite(std::string_view format, std::span<const std::string> args,
                                   std::string& out) {
    out.clear();
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '{') {
            if (i + 1 < format.size() && format[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            // With the arguments "Ana" and "3", the text "{1:0} of {{x}}" has the inner part "1:0"
            // here, is cut to index 1 and gives "3 of {x}".
            const size_t close = format.find('}', i + 1);
            if (close == std::string_view::npos) return false;
            std::string_view inner = format.substr(i + 1, close - i - 1);
            // An alignment or format part after the index is passed over.
            const size_t cut = inner.find_first_of(",:");
            std::string_view index = inner.substr(0, cut);
            size_t n = 0;
            auto [ptr, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
            if (index.empty() || ec != std::errc() || ptr != index.data() + index.size()) return false;
            if (n >= args.size()) return false;
            // The argument is copied in whole and not scanned again, so braces inside it stay as
            // they are.
            out += args[n];
            i = close;
        } else if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            return false;
        } else {
            out += c;
        }
    }
    return true;
}

std::string Localization::QuickFetchFormatted(int32_t key, std::span<const std::string> args) {
    std::string line = QuickFetch(key);
    std::string out;
    // A failed format may leave out partly filled, so the fetched line is returned instead.
    if (!FormatComposite(line, args, out)) return line;
    return out;
}

engine::SystemLanguage Localization::CurrentLanguage() {
    ILocalization* l = L();
    return l ? l->currentLanguage() : engine::Application::systemLanguage();
}

void Localization::Initialize() {
    if (ILocalization* l = L()) l->Initialize();
}

}  // namespace quelmark
