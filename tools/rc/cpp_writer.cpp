#include "cpp_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace dw::rc {

std::string CppStringLiteral(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);  // three digits: never runs on
            out += octal;
        }
    }
    return out + "\"";
}

namespace {

void WriteBytes(std::ostringstream& out, const std::vector<unsigned char>& data) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0) out << "\n    ";
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", data[i]);
        out << hex;
    }
    out << "\n";
}

// Orders byte strings by length, then by content. Only equality matters here (which blobs are
// the same), and comparing lengths first lets memcmp run over two buffers of one known size,
// where std::vector's own ordering makes GCC 12 at -O3 warn of a bound it cannot prove.
struct ShorterOrBytesBefore {
    bool operator()(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) const {
        if (a.size() != b.size()) return a.size() < b.size();
        return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
};

}  // namespace

std::string WriteResourceSource(const std::vector<Resource>& resources, const ModuleDefinition& def,
                                const std::string& origin) {
    std::ostringstream out;
    out << "// The program's resources and module definition, compiled by dwrc from\n"
        << "// " << origin << ". Generated; do not edit.\n\n"
        << "#include \"platform/kernel/module_resources.h\"\n\n"
        << "namespace {\n\n";

    // Identical data (the same picture under two names) is stored once.
    std::map<std::vector<unsigned char>, size_t, ShorterOrBytesBefore> blobs;
    std::vector<size_t> blobOf;
    for (const Resource& r : resources) {
        auto [it, added] = blobs.emplace(r.data, blobs.size());
        if (added && !r.data.empty()) {
            out << "// " << TypeName(r.type) << " " << r.key.Describe();
            if (!r.sourceFile.empty()) out << " from " << std::filesystem::path(r.sourceFile).filename().string();
            out << "\nconst unsigned char kData" << it->second << "[" << r.data.size() << "] = {";
            WriteBytes(out, r.data);
            out << "};\n\n";
        }
        blobOf.push_back(it->second);
    }

    if (!resources.empty()) {
        out << "const dw::kernel::DwResource kEntries[] = {\n";
        for (size_t i = 0; i < resources.size(); ++i) {
            const Resource& r = resources[i];
            out << "    {" << static_cast<unsigned>(r.type) << ", " << r.key.id << ", "
                << (r.key.IsNamed() ? CppStringLiteral(UpperName(r.key.name)) : std::string("nullptr")) << ", "
                << (r.data.empty() ? std::string("nullptr") : "kData" + std::to_string(blobOf[i])) << ", "
                << r.data.size() << "},\n";
        }
        out << "};\n\n";
    }
    if (!def.exports.empty()) {
        out << "const dw::kernel::DwModuleExport kExports[] = {\n";
        for (const ModuleExport& e : def.exports) {
            out << "    {" << CppStringLiteral(e.name) << ", " << e.ordinal << "},\n";
        }
        out << "};\n\n";
    }
    if (!def.imports.empty()) {
        out << "const dw::kernel::DwModuleImport kImports[] = {\n";
        for (const ModuleImport& imp : def.imports) {
            out << "    {" << CppStringLiteral(imp.name) << ", " << CppStringLiteral(imp.module) << ", " << imp.ordinal
                << ", " << (imp.entry.empty() ? std::string("nullptr") : CppStringLiteral(imp.entry)) << "},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\n";

    out << "extern \"C\" const dw::kernel::DwModuleResources dwModuleResources = {\n"
        << "    " << CppStringLiteral(def.name) << ",\n"
        << "    " << CppStringLiteral(def.description) << ",\n"
        << "    " << def.heapSize << ",\n"
        << "    " << def.stackSize << ",\n"
        << "    " << (resources.empty() ? "nullptr" : "kEntries") << ",\n"
        << "    " << resources.size() << ",\n"
        << "};\n\n";
    out << "extern \"C\" const dw::kernel::DwModuleLinkage dwModuleLinkage = {\n"
        << "    " << (def.exports.empty() ? "nullptr" : "kExports") << ", " << def.exports.size() << ",\n"
        << "    " << (def.imports.empty() ? "nullptr" : "kImports") << ", " << def.imports.size() << ",\n"
        << "};\n";
    return out.str();
}

}  // namespace dw::rc
