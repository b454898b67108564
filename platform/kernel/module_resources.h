// The resources that the resource compiler (tools/rc) builds into a program, as the kernel
// finds them. The compiler emits one DwModuleResources table named dwModuleResources.
#pragma once

#include <cstdint>

namespace dw::kernel {

struct DwResource {
    uint16_t type;     // 2 bitmap, 3 icon (a whole .ico file), 5 dialog, 6 one string
    uint16_t id;       // numeric id, or 0 when the resource has a name
    const char* name;  // the name in upper case, or nullptr for a numeric id
    const unsigned char* data;
    uint32_t size;
};

// Bitmaps are stored as a BMP file without its 14-byte file header (BITMAPINFOHEADER, colour
// table, bits); icons as a whole .ico file; a string as its text without a terminating zero;
// a dialog as a 16-bit Windows dialog template (DLGTEMPLATE with DS_SETFONT point size and face,
// then each item: x, y, cx, cy, id, style, class as one byte 0x80 button, 0x81 edit,
// 0x82 static, 0x83 list box, 0x84 scroll bar or a zero-terminated class name, the text as a
// zero-terminated string, and a zero byte of creation data).
struct DwModuleResources {
    const char* moduleName;   // "DW"
    const char* description;  // the module description
    uint16_t heapSize;
    uint16_t stackSize;
    const DwResource* entries;
    uint32_t count;
};

// The module definition's exported and imported procedures, as the resource compiler read
// them; emitted as dwModuleLinkage next to dwModuleResources.
struct DwModuleExport {
    const char* name;  // as written in EXPORTS
    uint16_t ordinal;  // 0 when none is given
};

struct DwModuleImport {
    const char* name;    // the name the program calls it by
    const char* module;  // the library, upper case ("NWIPXSPX")
    uint16_t ordinal;    // 0 when imported by name
    const char* entry;   // the library's entry name when imported by name, else nullptr
};

struct DwModuleLinkage {
    const DwModuleExport* exports;
    uint32_t exportCount;
    const DwModuleImport* imports;
    uint32_t importCount;
};

}  // namespace dw::kernel

// Defined by the program's generated resource file; weak so that programs without resources
// (the file server tools) link too.
extern "C" const dw::kernel::DwModuleResources dwModuleResources __attribute__((weak));
extern "C" const dw::kernel::DwModuleLinkage dwModuleLinkage __attribute__((weak));
