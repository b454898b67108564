// dwrc: compiles a resource script and a module definition into a C++ source file that
// defines the program's resource table.
//
//   dwrc --script file.rc --def file.def --output file.cpp
//
// Errors are reported as "file:line: error: what" on standard error, and the exit status is
// then 1 and no output file is written.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "cpp_writer.h"
#include "module_definition.h"
#include "script_parser.h"

namespace {

struct Options {
    std::string script;
    std::string def;
    std::string output;
};

int Usage(const char* why) {
    std::cerr << "dwrc: " << why << "\n"
              << "usage: dwrc --script file.rc --def file.def --output file.cpp\n";
    return 2;
}

// Writes through a temporary file and a rename, so an interrupted build never leaves a
// half-written source behind for the next build to compile.
void WriteOutput(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw dw::rc::RcError({path, 0}, "cannot write the output");
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) throw dw::rc::RcError({path, 0}, "cannot write the output: " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--script") == 0 && hasValue) {
            options.script = argv[++i];
        } else if (std::strcmp(argv[i], "--def") == 0 && hasValue) {
            options.def = argv[++i];
        } else if (std::strcmp(argv[i], "--output") == 0 && hasValue) {
            options.output = argv[++i];
        } else {
            return Usage((std::string("unexpected argument '") + argv[i] + "'").c_str());
        }
    }
    if (options.script.empty() || options.def.empty() || options.output.empty()) {
        return Usage("--script, --def and --output are all needed");
    }
    try {
        const auto resources = dw::rc::CompileScript(options.script);
        const auto def = dw::rc::ReadModuleDefinition(options.def);
        const std::string origin = std::filesystem::path(options.script).filename().string() + " and " +
                                   std::filesystem::path(options.def).filename().string();
        WriteOutput(options.output, dw::rc::WriteResourceSource(resources, def, origin));
    } catch (const dw::rc::RcError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "dwrc: error: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        // Anything else (a file system error, say) still ends with a message, never an abort.
        std::cerr << "dwrc: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
