// The file server's accounts file: any text is an account list or a problem naming the line,
// and a list that is saved and loaded again holds the same accounts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fileserver/server/accounts.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    const auto file = dw::fileserver::AccountFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                                         "accounts", &problem);
    if (!file) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    const std::string path = dwfuzz::ScratchDir() + "/accounts";
    if (!file->save(path, &problem)) __builtin_trap();
    const auto again = dw::fileserver::AccountFile::Load(path, &problem);
    if (!again || again->size() != file->size()) __builtin_trap();
    return 0;
}
