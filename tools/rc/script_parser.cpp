/*
 * Turns a resource script into a list of resources with their encoded bytes. CompileScript first
 * preprocesses the whole script, then gives the tokens and the end location to a ScriptParser,
 * which reads them front to back through one shared cursor. A statement is either a string table
 * or a key followed by a type, and the type decides how the data is read. The results pass through
 * Add, which keeps script order and refuses duplicates. Errors are thrown, so a failed parse
 * returns no partial list.
 */
#include "script_parser.h"

#include "dialog_parser.h"
#include "picture_files.h"
#include "preprocessor.h"
#include "token_cursor.h"

namespace dw::rc {

namespace {

// Words that may stand between a resource's type and its data; 16-bit Windows kept them as
// memory flags. They change nothing here.
bool IsLoadOption(const Token& t) {
    static const char* const kOptions[] = {"PRELOAD",     "LOADONCALL", "FIXED", "MOVEABLE",
                                           "DISCARDABLE", "PURE",       "IMPURE"};
    for (const char* option : kOptions) {
        if (t.IsKeyword(option)) return true;
    }
    return false;
}

// Zero is refused because ResourceKey uses id 0 to mark a named key. The message shows the value
// as signed 32 bits: an id written -1 arrives from ParseExpression as 4294967295 and is reported
// as -1.
uint16_t CheckedId(int64_t value, const Location& where, const char* what) {
    if (value < 1 || value > 0xFFFF) {
        throw RcError(where, std::string(what) + " " + std::to_string(static_cast<int32_t>(value)) +
                                 " is out of range (1 to 65535)");
    }
    return static_cast<uint16_t>(value);
}

class ScriptParser {
public:
    explicit ScriptParser(TokenCursor cursor) : cursor_(std::move(cursor)) {}

    std::vector<Resource> Run() {
        while (!cursor_.AtEnd()) Statement();
        // The list is moved out, so Run serves one call per parser.
        return std::move(resources_);
    }

private:
    void Statement() {
        // This test comes before Key() because a string table has no key; Key() would take the
        // word as a resource name. A quoted "STRINGTABLE" is still usable as a name, since
        // IsKeyword matches identifiers only.
        if (cursor_.PeekKeyword("STRINGTABLE")) {
            cursor_.Next();
            StringTable();
            return;
        }
        // Taken before the key is consumed, so a duplicate is reported at the start of its
        // statement.
        const Location where = cursor_.Here();
        ResourceKey key = Key();
        if (cursor_.AtEnd()) cursor_.Fail("expected a resource type after " + key.Describe());
        const Token& type = cursor_.Peek();
        if (type.IsKeyword("BITMAP")) {
            cursor_.Next();
            SkipLoadOptions();
            auto [path, fileWhere] = FileName();
            Add(ResourceType::Bitmap, key, ReadBitmapFile(path, fileWhere), where, path.string());
        } else if (type.IsKeyword("ICON")) {
            cursor_.Next();
            SkipLoadOptions();
            auto [path, fileWhere] = FileName();
            Add(ResourceType::Icon, key, ReadIconFile(path, fileWhere), where, path.string());
        } else if (type.IsKeyword("DIALOG")) {
            cursor_.Next();
            SkipLoadOptions();
            DialogTemplate dialog = ParseDialog(cursor_, where);
            Add(ResourceType::Dialog, key, EncodeDialog(dialog), where, {});
        } else if (type.kind == TokenKind::Identifier) {
            throw RcError(type.where, "unsupported resource type '" + type.text + "'");
        } else {
            cursor_.Fail("expected a resource type after " + key.Describe());
        }
    }

    ResourceKey Key() {
        const Token& t = cursor_.Peek();
        ResourceKey key;
        // Macros are already expanded here, so an identifier is one that no #define replaced. With
        // MAIN defined as 101, "MAIN ICON" gives id 101; without the definition it gives a
        // resource named MAIN, not an error.
        if (t.kind == TokenKind::Identifier) {
            key.name = cursor_.Next().text;
        } else if (t.kind == TokenKind::String) {
            key.name = cursor_.Next().text;
            // Next() only advances a position in the cursor's vector, so `t` still refers to the
            // string just consumed. An empty name would leave the key with neither id nor name.
            if (key.name.empty()) throw RcError(t.where, "empty resource name");
        } else if (StartsExpression(cursor_)) {
            const Location where = t.where;
            key.id = CheckedId(ParseExpression(cursor_), where, "resource id");
        } else {
            cursor_.Fail("expected a resource name or id");
        }
        return key;
    }

    void SkipLoadOptions() {
        while (!cursor_.AtEnd() && IsLoadOption(cursor_.Peek())) cursor_.Next();
    }

    // A quoted file name, or one written bare: the tokens that follow each other on one
    // line without blanks ("pictures/ctl3d.bmp").
    std::pair<std::filesystem::path, Location> FileName() {
        if (cursor_.AtEnd()) cursor_.Fail("expected a file name");
        const Token first = cursor_.Next();
        std::string name;
        if (first.kind == TokenKind::String) {
            name = first.text;
        } else {
            name = first.spelling;
            // "pictures/ctl3d.bmp" arrives as five tokens: pictures, /, ctl3d, . and bmp. Their
            // spellings are joined until a blank, another line or file, or a quoted string
            // follows. The file is compared too because line numbers alone can coincide across an
            // include.
            while (!cursor_.AtEnd() && !cursor_.Peek().spaceBefore && cursor_.Peek().where.line == first.where.line &&
                   cursor_.Peek().where.file == first.where.file && cursor_.Peek().kind != TokenKind::String) {
                name += cursor_.Next().spelling;
            }
        }
        if (name.empty()) throw RcError(first.where, "empty file name");
        std::filesystem::path path(name);
        // The base is the file where the name's first token stands: "a.bmp" named in res/x.rc
        // becomes res/a.bmp, whatever the working directory.
        if (path.is_relative()) path = std::filesystem::path(first.where.file).parent_path() / path;
        return {path, first.where};
    }

    void StringTable() {
        SkipLoadOptions();
        const bool brace = cursor_.PeekPunct("{");
        if (!brace && !cursor_.PeekKeyword("BEGIN")) cursor_.Fail("expected BEGIN or { after STRINGTABLE");
        cursor_.Next();
        for (;;) {
            // The closing word must match the opening one: { ends with }, and BEGIN ends with END.
            // Testing it before anything else lets an empty table pass.
            if (brace ? cursor_.AcceptPunct("}") : cursor_.AcceptKeyword("END")) return;
            if (cursor_.AtEnd()) cursor_.Fail(brace ? "expected '}'" : "expected END");
            const Location where = cursor_.Here();
            if (!StartsExpression(cursor_)) cursor_.Fail("expected a string id");
            ResourceKey key;
            key.id = CheckedId(ParseExpression(cursor_), where, "string id");
            // The comma is optional, so the result is ignored: both 1 "a" and 1, "a" are accepted.
            cursor_.AcceptPunct(",");
            std::string text = cursor_.ExpectString("for the string table entry");
            // The size counts decoded bytes after adjacent literals are joined, not characters as
            // typed; exactly 255 passes.
            if (text.size() > 255) {
                throw RcError(where, "string " + std::to_string(key.id) + " is " + std::to_string(text.size()) +
                                         " bytes; at most 255 fit");
            }
            Add(ResourceType::String, key, std::vector<unsigned char>(text.begin(), text.end()), where, {});
        }
    }

    void Add(ResourceType type, const ResourceKey& key, std::vector<unsigned char> data, const Location& where,
             std::string sourceFile) {
        // Type and key must both match, so bitmap 1 and icon 1 may coexist. Strings are checked
        // across the whole script, so repeating an id in a second STRINGTABLE is also an error.
        for (const Resource& r : resources_) {
            if (r.type == type && r.key.SameAs(key)) {
                throw RcError(where, std::string(TypeName(type)) + " " + key.Describe() + " is already defined at " +
                                         r.where.file + ":" + std::to_string(r.where.line));
            }
        }
        resources_.push_back(Resource{type, key, std::move(data), std::move(sourceFile), where});
    }

    TokenCursor cursor_;
    std::vector<Resource> resources_;
};

}  // namespace

std::vector<Resource> CompileScript(const std::filesystem::path& path) {
    Preprocessor pre;
    pre.Run(path);
    return ScriptParser(TokenCursor(pre.Tokens(), pre.End())).Run();
}

}  // namespace dw::rc
