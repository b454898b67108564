/*
 * Writes and reads PNG pictures with libpng's simplified API, going through packed 8-bit RGB on
 * the way to and from 32-bit pixels. Writing goes to a temporary file that is renamed over the
 * target only after encoding and closing both succeeded, so a failed write leaves an existing
 * picture as it was.
 */
#include "platform/video/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dw::video {

namespace {

// The top byte of each pixel is dropped: 0x00FF8000 becomes the bytes FF 80 00.
std::vector<uint8_t> ToRgb(int width, int height, const uint32_t* pixels) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint8_t* out = rgb.data();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        *out++ = static_cast<uint8_t>(p >> 16);
        *out++ = static_cast<uint8_t>(p >> 8);
        *out++ = static_cast<uint8_t>(p);
    }
    return rgb;
}

// A name in the same directory that no other writer (thread or process) uses.
std::string TemporaryNameFor(const std::string& path) {
    // The process id separates processes and the atomic counter separates the threads and calls
    // within one.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

bool WritePngAtomically(const std::string& path, int width, int height, const uint32_t* pixels, std::string& error) {
    const std::vector<uint8_t> rgb = ToRgb(width, height, pixels);
    const std::string temporary = TemporaryNameFor(path);
    // O_EXCL: never write through something that is already there under the temporary name.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = "cannot open " + temporary + ": " + std::strerror(errno);
        // Without a FILE the descriptor is still ours to close; once fdopen() succeeds, fclose()
        // closes it. The message is built first because close() and unlink() may change errno.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    if (!encoded) error = std::string("cannot encode the picture: ") + image.message;
    png_image_free(&image);
    // Buffered data may reach the file only here, so a full disk can show up as a failed close. An
    // encoding error keeps its own message.
    const bool flushed = std::fclose(file) == 0;
    if (encoded && !flushed) error = "cannot write " + temporary + ": " + std::strerror(errno);
    if (!encoded || !flushed) {
        unlink(temporary.c_str());
        return false;
    }
    // The temporary file is in the target's directory, so the rename stays on one file system and
    // replaces the old picture in a single step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<Picture> ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    // Set between the two read calls, this makes libpng convert any kind of PNG to three bytes per
    // pixel, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    }
    png_image_free(&image);
    return picture;
}

}  // namespace dw::video
