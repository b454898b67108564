/*
 * Turns a script and the files it includes into one list of tokens with macros replaced.
 * ProcessFile splits a file into logical lines, sends those that start with '#' to Directive, and
 * tokenizes and expands the others while the enclosing conditionals are active. An #include leads
 * from Directive back into ProcessFile, so the included tokens land in tokens_ at that point.
 * Macros, open conditionals and the stack of open files are shared by all the files of a run.
 * Lines are handled in order, so a macro affects the lines after its definition.
 */
#include "preprocessor.h"

#include <cctype>
#include <iterator>

#include "builtin_symbols.h"
#include "token_cursor.h"

namespace dw::rc {

namespace {

// The number is that of the first physical line when several were joined.
struct LogicalLine {
    std::string text;
    int line;
};

// Splits a file into logical lines: backslash-newline joins lines, comments become blanks.
// A block comment may span lines; the text after it stays on the line where it ends.
std::vector<LogicalLine> SplitLines(const std::string& content, const std::string& file) {
    std::vector<std::string> physical;
    {
        std::string current;
        for (char c : content) {
            if (c == '\n') {
                physical.push_back(current);
                current.clear();
            } else if (c != '\r') {
                current += c;
            }
        }
        // A last line without a newline still counts, while a newline at the very end adds no
        // empty line.
        if (!current.empty()) physical.push_back(current);
    }

    std::vector<LogicalLine> lines;
    // Kept across lines because a block comment may span them; the string state below starts
    // afresh on each logical line.
    bool inBlock = false;
    int blockStart = 0;
    for (size_t i = 0; i < physical.size(); ++i) {
        int lineNumber = static_cast<int>(i) + 1;
        std::string raw = physical[i];
        while (!raw.empty() && raw.back() == '\\' && i + 1 < physical.size()) {
            raw.pop_back();
            raw += physical[++i];
        }
        std::string out;
        bool inString = false;
        for (size_t p = 0; p < raw.size(); ++p) {
            char c = raw[p];
            if (inBlock) {
                if (c == '*' && p + 1 < raw.size() && raw[p + 1] == '/') {
                    inBlock = false;
                    ++p;
                    out += ' ';
                }
                continue;
            }
            if (inString) {
                out += c;
                // Copies the backslash and the character after it together, so an escaped quote
                // does not end the string.
                if (c == '\\' && p + 1 < raw.size()) {
                    out += raw[++p];
                } else if (c == '"') {
                    inString = false;
                }
                continue;
            }
            // Strings are recognised before comments, so the slashes in "a//b" stay text.
            if (c == '"') {
                inString = true;
                out += c;
            } else if (c == '/' && p + 1 < raw.size() && raw[p + 1] == '/') {
                break;
            } else if (c == '/' && p + 1 < raw.size() && raw[p + 1] == '*') {
                inBlock = true;
                blockStart = lineNumber;
                ++p;
            } else {
                out += c;
            }
        }
        lines.push_back({out, lineNumber});
    }
    // Reported where the comment opens, since the place where it should have closed is unknown.
    if (inBlock) throw RcError({file, blockStart}, "unterminated comment");
    return lines;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// Makes each built-in symbol an ordinary macro of one number token. #ifdef therefore sees it, and
// a script can replace it with #define or remove it with #undef.
Preprocessor::Preprocessor() {
    for (const BuiltinSymbol& symbol : BuiltinSymbols()) {
        Token value;
        value.kind = TokenKind::Number;
        value.value = symbol.value;
        value.spelling = value.text = std::to_string(symbol.value);
        macros_[symbol.name] = Macro{{value}, false};
    }
}

void Preprocessor::Run(const std::filesystem::path& path) {
    ProcessFile(path, Location{path.string(), 0});
    if (!conditionals_.empty()) {
        throw RcError(conditionals_.back().where, "#if without #endif");
    }
}

void Preprocessor::ProcessFile(const std::filesystem::path& path, const Location& includedFrom) {
    // The check runs before this file is pushed, so up to 17 files, the script included, can be
    // open at once.
    if (includeStack_.size() > 16) throw RcError(includedFrom, "#include nested too deeply");
    std::string content = ReadInputFile(path.string(), includedFrom);
    std::string file = path.string();
    includeStack_.push_back(path);
    // Conditionals already open in the including file are not counted as left open by this one.
    size_t depthAtStart = conditionals_.size();
    std::vector<LogicalLine> lines = SplitLines(content, file);
    for (const LogicalLine& line : lines) {
        Location where{file, line.line};
        std::string trimmed = Trim(line.text);
        // Blanks may stand before the '#', and the second Trim allows them after it.
        if (!trimmed.empty() && trimmed[0] == '#') {
            Directive(Trim(trimmed.substr(1)), where, path.parent_path());
            continue;
        }
        // Skipped lines are not tokenized, so text in them that could not be read as tokens does
        // no harm.
        if (!Active()) continue;
        std::vector<Token> tokens = Tokenize(line.text, where);
        std::vector<Token> expanded = Expand(tokens);
        // Tested before the insertion, so tokens_ does not grow past the limit.
        if (tokens_.size() + expanded.size() > kMaxScriptTokens) {
            throw RcError(where, "the script grows past " + std::to_string(kMaxScriptTokens) + " tokens");
        }
        tokens_.insert(tokens_.end(), std::make_move_iterator(expanded.begin()),
                       std::make_move_iterator(expanded.end()));
    }
    if (conditionals_.size() > depthAtStart) {
        throw RcError(conditionals_.back().where, "#if without #endif");
    }
    includeStack_.pop_back();
    // The stack is empty again only when the script itself ends, so end_ lies in the script and
    // not in an included file.
    if (includeStack_.empty()) end_ = Location{file, lines.empty() ? 1 : lines.back().line};
}

void Preprocessor::Directive(const std::string& text, const Location& where, const std::filesystem::path& dir) {
    size_t nameEnd = 0;
    while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
    std::string name = text.substr(0, nameEnd);
    std::string rest = Trim(text.substr(nameEnd));

    // Conditionals are tracked even inside inactive regions.
    if (name == "ifdef" || name == "ifndef") {
        std::vector<Token> tokens = Tokenize(rest, where);
        if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier) {
            throw RcError(where, "#" + name + " needs one identifier");
        }
        bool defined = macros_.count(tokens[0].text) != 0;
        bool value = name == "ifdef" ? defined : !defined;
        bool parent = Active();
        // Records whether the surrounding text is active, whether this branch is, and whether a
        // branch has been taken. Under an inactive parent the last value does not matter, because
        // #elif and #else test the parent as well.
        conditionals_.push_back({parent, parent && value, value, false, where});
        return;
    }
    if (name == "if") {
        bool parent = Active();
        // Under an inactive parent the condition is neither tokenized nor evaluated, so a
        // malformed one there raises no error.
        bool value = parent && EvaluateCondition(Tokenize(rest, where), where);
        conditionals_.push_back({parent, parent && value, value, false, where});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conditionals_.empty()) throw RcError(where, "#" + name + " without #if");
        Conditional& c = conditionals_.back();
        if (name == "endif") {
            conditionals_.pop_back();
            return;
        }
        if (c.sawElse) throw RcError(where, "#" + name + " after #else");
        if (name == "else") {
            c.sawElse = true;
            // With "#if 0", "#elif 1", "#else", the #elif sets taken, so the #else stays inactive.
            c.active = c.parentActive && !c.taken;
            c.taken = true;
            return;
        }
        // Once a branch has been taken, later #elif conditions are not evaluated.
        bool value = !c.taken && c.parentActive && EvaluateCondition(Tokenize(rest, where), where);
        c.active = value;
        c.taken = c.taken || value;
        return;
    }
    // From here on, a directive in an inactive region is ignored, an unknown one included.
    if (!Active()) return;

    if (name == "define") {
        Define(Tokenize(rest, where), where);
    } else if (name == "undef") {
        std::vector<Token> tokens = Tokenize(rest, where);
        if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier) {
            throw RcError(where, "#undef needs one identifier");
        }
        // Removing a name that is not defined is no error.
        macros_.erase(tokens[0].text);
    } else if (name == "include") {
        if (rest.size() >= 2 && rest.front() == '<' && rest.back() == '>') {
            // A system header such as <windows.h>: its styles and ids are built in.
            return;
        }
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
            throw RcError(where, "#include needs a \"file\" or <file> name");
        }
        // Relative names start from the directory of the including file, not from the working
        // directory.
        std::filesystem::path target = dir / rest.substr(1, rest.size() - 2);
        // Canonical paths are compared so that different spellings of one file match. Only files
        // still open are checked, so the same file may be included twice in succession.
        for (const auto& open : includeStack_) {
            if (std::filesystem::weakly_canonical(open) == std::filesystem::weakly_canonical(target)) {
                throw RcError(where, "'" + target.string() + "' includes itself");
            }
        }
        ProcessFile(target, where);
    } else if (name == "pragma") {
        // #pragma once and friends change nothing for a resource script.
    } else if (name == "error") {
        throw RcError(where, "#error " + rest);
    } else if (name.empty() && rest.empty()) {
        // A lone '#' is a null directive.
    } else {
        throw RcError(where, "unknown directive #" + (name.empty() ? rest : name));
    }
}

void Preprocessor::Define(std::vector<Token> tokens, const Location& where) {
    if (tokens.empty() || tokens[0].kind != TokenKind::Identifier) {
        throw RcError(where, "#define needs a name");
    }
    std::string name = tokens[0].text;
    Macro macro;
    // NAME( with no blank between is a function-like macro.
    macro.functionLike = tokens.size() > 1 && tokens[1].IsPunct("(") && !tokens[1].spaceBefore;
    // The body is stored unexpanded, so macros named in it take the value they have where this one
    // is used. "#define X" gives an empty body. A second definition replaces the first without an
    // error. A function-like macro is stored too and is refused where it is used, so a definition
    // alone does no harm.
    macro.body.assign(tokens.begin() + 1, tokens.end());
    macros_[name] = std::move(macro);
}

// Works out an #if or #elif condition: defined is resolved first, then macros are expanded,
// leftover names become 0, and the result is parsed as an expression.
bool Preprocessor::EvaluateCondition(std::vector<Token> tokens, const Location& where) {
    // Replace defined(X) and defined X before expansion, as C does.
    std::vector<Token> resolved;
    // This must precede expansion; otherwise X in defined(X) would be replaced by its value and
    // the name lost.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Identifier && tokens[i].text == "defined") {
            bool paren = i + 1 < tokens.size() && tokens[i + 1].IsPunct("(");
            size_t nameAt = i + (paren ? 2 : 1);
            if (nameAt >= tokens.size() || tokens[nameAt].kind != TokenKind::Identifier ||
                (paren && (nameAt + 1 >= tokens.size() || !tokens[nameAt + 1].IsPunct(")")))) {
                throw RcError(where, "malformed defined()");
            }
            // Copied from the defined token so that its location is kept for error messages.
            Token value = tokens[i];
            value.kind = TokenKind::Number;
            value.value = macros_.count(tokens[nameAt].text) ? 1 : 0;
            value.spelling = value.text = std::to_string(value.value);
            resolved.push_back(value);
            // Moves to the last token used, and the loop steps past it: for "defined(X)" at 0, i
            // becomes 3 and the next token read is 4.
            i = nameAt + (paren ? 1 : 0);
        } else {
            resolved.push_back(tokens[i]);
        }
    }
    std::vector<Token> expanded = Expand(resolved);
    // As in C, an identifier left after expansion counts as 0.
    for (Token& t : expanded) {
        if (t.kind == TokenKind::Identifier) {
            t.kind = TokenKind::Number;
            t.value = 0;
        }
    }
    // Also reached when the condition consists of macros with empty bodies.
    if (expanded.empty()) throw RcError(where, "#if without a condition");
    TokenCursor cursor(std::move(expanded), where);
    int64_t value = ParseExpression(cursor);
    if (!cursor.AtEnd()) cursor.Fail("unexpected text after the #if condition");
    return value != 0;
}

std::vector<Token> Preprocessor::Expand(const std::vector<Token>& tokens) const {
    std::vector<Token> out;
    std::set<std::string> active;
    ExpandInto(tokens, active, nullptr, 0, out);
    return out;
}

// Appends the tokens to out, replacing macros recursively. active holds the macros being expanded
// on the current path, and origin is the token of the script line that started it, or null for the
// line's own tokens.
void Preprocessor::ExpandInto(const std::vector<Token>& tokens, std::set<std::string>& active, const Token* origin,
                              int depth, std::vector<Token>& out) const {
    for (const Token& t : tokens) {
        // Tokens that come from a macro are reported where the outermost macro was used.
        const Token& use = origin ? *origin : t;
        auto it = t.kind == TokenKind::Identifier ? macros_.find(t.text) : macros_.end();
        // A macro met again inside its own expansion is left as a plain name, which ends cycles:
        // with A defined as B and B as A, A expands to B, then to A, and stops.
        if (it == macros_.end() || active.count(t.text)) {
            // The line's own tokens are bounded by the file's size; those macros add are counted.
            if (origin && out.size() >= kMaxExpandedTokens) {
                throw RcError(use.where, "macro expansion gives more than " + std::to_string(kMaxExpandedTokens) +
                                             " tokens on one line");
            }
            out.push_back(t);
            if (origin) out.back().where = origin->where;
            continue;
        }
        // The name alone is enough to fail, with or without a parenthesis after it. A test with
        // defined(X) does not get here, since it has already become a number.
        if (it->second.functionLike) {
            throw RcError(use.where, "function-like macro '" + t.text + "' is not supported");
        }
        if (depth >= kMaxMacroDepth) {
            throw RcError(use.where, "macros nested more than " + std::to_string(kMaxMacroDepth) + " deep");
        }
        const size_t first = out.size();
        active.insert(t.text);
        ExpandInto(it->second.body, active, &use, depth + 1, out);
        // Removed again so that a later use on the same line expands too: in "A A" both are
        // replaced.
        active.erase(t.text);
        // The first token takes over the spacing of the macro name it replaces. An empty expansion
        // adds no token, and out[first] would then not exist.
        if (out.size() > first) out[first].spaceBefore = t.spaceBefore;
    }
}

}  // namespace dw::rc
