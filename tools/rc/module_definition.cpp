/*
 * Turns the text of a module definition file into a ModuleDefinition, one line at a time.
 * ReadModuleDefinition hands each line to DefParser::Line, which splits it into words and then
 * either runs a statement or passes the words to the reader of the section that is open. The open
 * section is kept from line to line, so the order of the lines matters. Finish checks that a
 * module name was given and moves the result out, so it must come last and be called once.
 */
#include "module_definition.h"

#include <cctype>
#include <sstream>

#include "resources.h"

namespace dw::rc {

namespace {

// The flag lets a quoted '=' or '@' count as plain text, and keeps a quoted word at the start of a
// line from being taken for a statement.
struct Word {
    std::string text;
    bool quoted = false;
};

// Splits a line into blank-separated words; '...' and "..." are one word; ';' starts a comment.
// '=' and '@' stand alone.
std::vector<Word> SplitWords(const std::string& line, const Location& where) {
    std::vector<Word> words;
    size_t p = 0;
    while (p < line.size()) {
        char c = line[p];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++p;
        } else if (c == ';') {
            break;
        } else if (c == '\'' || c == '"') {
            // The closing quote must be the same character as the opening one, so the other kind
            // may stand inside, as in "it's". A ';' in between is text as well, and there is no
            // escape for the quote itself.
            size_t end = line.find(c, p + 1);
            if (end == std::string::npos) throw RcError(where, "unterminated quoted text");
            words.push_back({line.substr(p + 1, end - p - 1), true});
            p = end + 1;
        } else if (c == '=' || c == '@') {
            words.push_back({std::string(1, c), false});
            ++p;
        } else {
            size_t start = p;
            // The stop characters are the ones the branches above handle, and the first character
            // is none of them, so the word has at least one character and the outer loop moves on.
            // "WndProc@3" gives WndProc, @ and 3; a '.' does not split, so USER.104 stays one
            // word.
            while (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p])) && line[p] != ';' &&
                   line[p] != '=' && line[p] != '@' && line[p] != '\'' && line[p] != '"') {
                ++p;
            }
            words.push_back({line.substr(start, p - start), false});
        }
    }
    return words;
}

// Takes digits only: a sign, a hexadecimal prefix or an empty text gives false.
bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The six-digit limit comes before the conversion, so std::stoul cannot overflow and the value
// fits 32 bits. With max 0xFFFF, "65536" passes that limit and is then refused as too large, while
// "0000001" is refused for its length.
uint32_t Number(const Word& w, uint32_t max, const Location& where, const char* what) {
    if (w.quoted || !IsNumber(w.text) || w.text.size() > 6) {
        throw RcError(where, std::string(what) + " must be a decimal number, found '" + w.text + "'");
    }
    uint32_t value = static_cast<uint32_t>(std::stoul(w.text));
    if (value > max) throw RcError(where, std::string(what) + " " + w.text + " is larger than " + std::to_string(max));
    return value;
}

bool IsName(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '?' && c != '$') return false;
    }
    return true;
}

// Tells how a line that starts with no statement keyword is read; under None such a line is an
// error.
enum class Section { None, Exports, Imports, Segments };

class DefParser {
public:
    explicit DefParser(std::string file) : file_(std::move(file)) {}

    // Reads one line. where_ is set first because the handlers below report their errors with it.
    void Line(const std::string& text, int number) {
        where_ = Location{file_, number};
        std::vector<Word> words = SplitWords(text, where_);
        if (words.empty()) return;
        // A quoted first word gives an empty keyword, which matches no statement, so the line goes
        // to the open section.
        const std::string keyword = words[0].quoted ? std::string() : UpperName(words[0].text);
        if (IsStatement(keyword)) {
            // Each statement ends the open section, even one that has no other effect; EXPORTS,
            // IMPORTS and SEGMENTS then open their own in Statement. An entry whose name is a
            // keyword, such as Data, would therefore end the section if it began a line.
            section_ = Section::None;
            Statement(keyword, words);
            return;
        }
        switch (section_) {
        case Section::Exports: Export(words); break;
        case Section::Imports: Import(words); break;
        case Section::Segments: break;
        case Section::None: throw RcError(where_, "unknown module definition statement '" + words[0].text + "'");
        }
    }

    ModuleDefinition Finish() {
        if (def_.name.empty()) throw RcError({file_, 0}, "the module definition has no NAME");
        return std::move(def_);
    }

private:
    // The comparison is exact, so the caller passes the word in upper case.
    static bool IsStatement(const std::string& k) {
        static const char* const kStatements[] = {"NAME",    "LIBRARY",  "DESCRIPTION", "EXETYPE",   "STUB",
                                                  "CODE",    "DATA",     "HEAPSIZE",    "STACKSIZE", "EXPORTS",
                                                  "IMPORTS", "SEGMENTS", "PROTMODE",    "REALMODE",  "APPLOADER"};
        for (const char* s : kStatements) {
            if (k == s) return true;
        }
        return false;
    }

    void Statement(const std::string& keyword, const std::vector<Word>& words) {
        if (keyword == "NAME") {
            if (words.size() < 2 || !IsName(words[1].text)) throw RcError(where_, "NAME needs a module name");
            // An empty name serves as "not given yet". That works because IsName refuses an empty
            // text, so a stored name has at least one character.
            if (!def_.name.empty()) throw RcError(where_, "NAME given twice");
            def_.name = UpperName(words[1].text);
        } else if (keyword == "LIBRARY") {
            throw RcError(where_, "LIBRARY: only program modules are supported");
        } else if (keyword == "DESCRIPTION") {
            if (words.size() != 2 || !words[1].quoted) throw RcError(where_, "DESCRIPTION needs one quoted text");
            def_.description = words[1].text;
        } else if (keyword == "HEAPSIZE") {
            if (words.size() != 2) throw RcError(where_, "HEAPSIZE needs one number");
            // Number has limited the value to 0xFFFF, so the cast loses nothing.
            def_.heapSize = static_cast<uint16_t>(Number(words[1], 0xFFFF, where_, "HEAPSIZE"));
        } else if (keyword == "STACKSIZE") {
            if (words.size() != 2) throw RcError(where_, "STACKSIZE needs one number");
            def_.stackSize = static_cast<uint16_t>(Number(words[1], 0xFFFF, where_, "STACKSIZE"));
        } else if (keyword == "EXPORTS" || keyword == "IMPORTS") {
            section_ = keyword == "EXPORTS" ? Section::Exports : Section::Imports;
            // The first entry may share the line with the keyword. It goes straight to the entry
            // reader without a keyword check, so "EXPORTS Data" exports Data.
            if (words.size() > 1) {
                std::vector<Word> rest(words.begin() + 1, words.end());
                section_ == Section::Exports ? Export(rest) : Import(rest);
            }
        } else if (keyword == "SEGMENTS") {
            section_ = Section::Segments;
        }
        // EXETYPE, STUB, CODE, DATA and the mode statements describe the 16-bit executable
        // file only.
    }

    // name [@ordinal] [RESIDENTNAME] [NODATA] [parameter words]
    void Export(const std::vector<Word>& words) {
        if (words[0].quoted || !IsName(words[0].text)) {
            throw RcError(where_, "expected an exported procedure name, found '" + words[0].text + "'");
        }
        ModuleExport e;
        e.name = words[0].text;
        size_t i = 1;
        // SplitWords has made '@' a word of its own, so "@3" and "@ 3" read the same.
        if (i < words.size() && words[i].text == "@" && !words[i].quoted) {
            if (i + 1 >= words.size()) throw RcError(where_, "'@' needs an ordinal");
            e.ordinal = static_cast<uint16_t>(Number(words[i + 1], 0xFFFF, where_, "ordinal"));
            if (e.ordinal == 0) throw RcError(where_, "ordinal 0 is not allowed");
            i += 2;
        }
        // The options are checked for spelling but not stored, so they have no effect on the
        // result.
        for (; i < words.size(); ++i) {
            const std::string option = UpperName(words[i].text);
            if (option != "RESIDENTNAME" && option != "NODATA" && !IsNumber(option)) {
                throw RcError(where_, "unexpected '" + words[i].text + "' in the export of " + e.name);
            }
        }
        // Names that differ only in letter case clash, so Foo and FOO cannot both be exported.
        // Ordinal 0 means none was given and is left out of the comparison, or a second export
        // without an ordinal would be refused.
        for (const ModuleExport& other : def_.exports) {
            if (UpperName(other.name) == UpperName(e.name)) throw RcError(where_, e.name + " is exported twice");
            if (e.ordinal != 0 && other.ordinal == e.ordinal) {
                throw RcError(where_, "ordinal " + std::to_string(e.ordinal) + " is used twice");
            }
        }
        def_.exports.push_back(e);
    }

    // [name =] MODULE.entry, where entry is an ordinal or a name
    void Import(const std::vector<Word>& words) {
        ModuleImport imp;
        std::string target;
        if (words.size() == 3 && words[1].text == "=" && !words[1].quoted) {
            if (!IsName(words[0].text)) throw RcError(where_, "bad import name '" + words[0].text + "'");
            imp.name = words[0].text;
            target = words[2].text;
        } else if (words.size() == 1) {
            target = words[0].text;
        } else {
            throw RcError(where_, "expected 'name = MODULE.entry' in IMPORTS");
        }
        // Splits at the first dot: "KERNEL.5" gives the module KERNEL and the entry 5. A second
        // dot lands in the entry, which then is neither a number nor a name and is refused.
        const size_t dot = target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
            throw RcError(where_, "expected MODULE.entry, found '" + target + "'");
        }
        imp.module = UpperName(target.substr(0, dot));
        const std::string entry = target.substr(dot + 1);
        if (IsNumber(entry)) {
            imp.ordinal = static_cast<uint16_t>(Number(Word{entry, false}, 0xFFFF, where_, "ordinal"));
            if (imp.ordinal == 0) throw RcError(where_, "ordinal 0 is not allowed");
            if (imp.name.empty()) throw RcError(where_, "an import by ordinal needs a name: 'name = " + target + "'");
        } else if (IsName(entry)) {
            imp.entry = entry;
            // Without "name =" the program calls the procedure by the library's own entry name.
            if (imp.name.empty()) imp.name = entry;
        } else {
            throw RcError(where_, "bad entry '" + entry + "' in IMPORTS");
        }
        // Only the program's names must differ; the same MODULE.entry may be imported under two
        // names.
        for (const ModuleImport& other : def_.imports) {
            if (UpperName(other.name) == UpperName(imp.name)) throw RcError(where_, imp.name + " is imported twice");
        }
        def_.imports.push_back(imp);
    }

    std::string file_;
    Location where_;
    // Outlives a single line, since the entries of a section follow on lines of their own.
    Section section_ = Section::None;
    ModuleDefinition def_;
};

}  // namespace

ModuleDefinition ReadModuleDefinition(const std::filesystem::path& path) {
    std::istringstream in(ReadInputFile(path.string(), {path.string(), 0}));
    DefParser parser(path.string());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // std::getline removes the newline but leaves the carriage return of a CRLF line end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parser.Line(line, number);
    }
    return parser.Finish();
}

}  // namespace dw::rc
