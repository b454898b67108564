// The C-style preprocessor in front of the resource script: #include of local headers,
// object-like #define and #undef, #ifdef/#ifndef/#if/#elif/#else/#endif, comments and line
// continuations. It turns a script into one stream of macro-expanded tokens.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "token.h"

namespace dw::rc {

class Preprocessor {
public:
    Preprocessor();  // starts with the built-in symbols defined

    // Reads `path` and everything it includes; the tokens are appended to Tokens().
    void Run(const std::filesystem::path& path);
    const std::vector<Token>& Tokens() const { return tokens_; }
    // Where the main file ends, for "unexpected end of file" reports.
    const Location& End() const { return end_; }

private:
    struct Macro {
        std::vector<Token> body;
        bool functionLike = false;
    };
    struct Conditional {
        bool parentActive;
        bool active;
        bool taken;  // some branch of this #if chain was already active
        bool sawElse;
        Location where;
    };

    void ProcessFile(const std::filesystem::path& path, const Location& includedFrom);
    void Directive(const std::string& text, const Location& where, const std::filesystem::path& dir);
    void Define(std::vector<Token> tokens, const Location& where);
    bool EvaluateCondition(std::vector<Token> tokens, const Location& where);
    // Macro expansion is bounded: a macro used within a macro's body nests one level deeper,
    // and macros may not grow one line past kMaxExpandedTokens tokens.
    static constexpr int kMaxMacroDepth = 256;
    static constexpr size_t kMaxExpandedTokens = 1 << 16;
    // And the whole script, all lines expanded, may not grow past kMaxScriptTokens tokens.
    static constexpr size_t kMaxScriptTokens = 1 << 19;
    std::vector<Token> Expand(const std::vector<Token>& tokens) const;
    void ExpandInto(const std::vector<Token>& tokens, std::set<std::string>& active, const Token* origin, int depth,
                    std::vector<Token>& out) const;
    bool Active() const { return conditionals_.empty() || conditionals_.back().active; }

    std::map<std::string, Macro> macros_;
    std::vector<Conditional> conditionals_;
    std::vector<std::filesystem::path> includeStack_;
    std::vector<Token> tokens_;
    Location end_;
};

}  // namespace dw::rc
