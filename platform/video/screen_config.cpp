// Display settings from the environment: DW_VIDEO, DW_SCREEN and DW_SNAPSHOT.
#include <cstdlib>
#include <iostream>

#include "platform/video/screen.h"

namespace dw::video {

namespace {

// Stays in force when DW_SCREEN is unset, empty or malformed.
constexpr ScreenSize kDefaultSize{640, 480};

// An empty variable counts as unset, so "DW_VIDEO=" gives the default without a complaint.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// Decimal digits only, 1..kMaxScreenSide.
std::optional<int> ParseSide(std::string_view text) {
    // Five digits are enough for kMaxScreenSide and keep the sum below at 99999 or less, so the
    // int cannot overflow. Leading zeros count too: "00640" is 640, "000640" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxScreenSide) return std::nullopt;
    return value;
}

// Folds only `a`, and only ASCII letters, so `b` must be given in lower case: "SDL" against "sdl"
// matches, "sdl" against "SDL" does not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<ScreenSize> ParseScreenSize(std::string_view text) {
    // Splits at the first cross. A second one falls into the height, where ParseSide refuses it,
    // as in "640x480x2".
    size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos) return std::nullopt;
    auto width = ParseSide(text.substr(0, cross));
    // For "640x" the start equals the text's length, which substr allows; the empty height is then
    // refused.
    auto height = ParseSide(text.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    return ScreenSize{*width, *height};
}

ProgramMode ProgramModeOf(std::string_view commandLine) {
    // The whole command line must be the switch: "/s" followed by a space or another argument
    // gives kWindowed.
    for (std::string_view saver : {"/s", "-s", "s"})
        if (EqualsIgnoringCase(commandLine, saver)) return ProgramMode::kFullScreenSaver;
    return ProgramMode::kWindowed;
}

ScreenConfig ScreenConfigFrom(const std::function<const char*(const char*)>& lookup, std::ostream& errors,
                              ProgramMode mode) {
    ScreenConfig config;
    const bool waylandPresent = IsSet(lookup("WAYLAND_DISPLAY"));
    const bool displayPresent = IsSet(lookup("DISPLAY")) || waylandPresent;
    std::string defaultBackend = displayPresent ? "sdl" : "headless";
    if (waylandPresent && mode == ProgramMode::kFullScreenSaver) defaultBackend = "wayland";

    // Set before DW_VIDEO is read, so an unknown name there leaves the default standing. A known
    // name wins even when no display variable is set.
    config.backend = defaultBackend;
    if (const char* video = lookup("DW_VIDEO"); IsSet(video)) {
        if (EqualsIgnoringCase(video, "sdl")) {
            config.backend = "sdl";
        } else if (EqualsIgnoringCase(video, "headless")) {
            config.backend = "headless";
        } else if (EqualsIgnoringCase(video, "wayland")) {
            config.backend = "wayland";
        } else {
            errors << "DW_VIDEO=\"" << video << "\" is not a video backend (use sdl, wayland or headless); using "
                   << defaultBackend << "\n";
        }
    }

    config.width = kDefaultSize.width;
    config.height = kDefaultSize.height;
    if (const char* screen = lookup("DW_SCREEN"); IsSet(screen)) {
        if (auto size = ParseScreenSize(screen)) {
            config.width = size->width;
            config.height = size->height;
            // Set even for a size equal to the default: DW_SCREEN=640x480 still turns
            // desktopWindows off.
            config.sizeGiven = true;
        } else {
            errors << "DW_SCREEN=\"" << screen << "\" is not WIDTHxHEIGHT with sides from 1 to " << kMaxScreenSide
                   << "; using the default size\n";
        }
    }

    // Copied into the string, so the configuration does not depend on the looked-up pointer
    // staying valid.
    if (const char* snapshot = lookup("DW_SNAPSHOT"); IsSet(snapshot)) config.snapshotPath = snapshot;
    // The dialogs are windows of the desktop; DW_SCREEN keeps a desktop of its own in one window
    // (a fixed size for demonstrations and pictures).
    config.desktopWindows = config.backend == "sdl" && mode == ProgramMode::kWindowed && !config.sizeGiven;
    return config;
}

ScreenConfig ScreenConfigFromEnvironment(ProgramMode mode) {
    return ScreenConfigFrom([](const char* name) { return std::getenv(name); }, std::cerr, mode);
}

}  // namespace dw::video
