// Writing the batch modes' files and naming those that could not be written.
#include "export/batch_files.h"

#include "model/german_reason.h"
#include "model/safe_file.h"
#include "model/visible_text.h"
#include "render/png_writer.h"

#include <exception>
#include <new>
#include <system_error>

namespace kelvaron {

namespace {

// The reason of a picture that could not be made, without the sentence's full stop.
std::string reasonOf(const std::exception& error) {
    std::string reason = germanReason(error);
    if (reason.ends_with('.')) reason.pop_back();
    return reason;
}

} // namespace

std::string describe(const MissingFile& missing) {
    return "„" + visiblePath(missing.file) + "“ wurde nicht geschrieben: " + missing.reason + ".";
}

std::optional<std::string> makeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec) return std::nullopt;
    // create_directories also fails when the folder is already there through a link; only a
    // folder that is missing afterwards is a failure.
    std::error_code ignored;
    if (std::filesystem::is_directory(folder, ignored)) return std::nullopt;
    // A file where the folder or one above it should be.
    if (ec == std::errc::file_exists) ec = std::make_error_code(std::errc::not_a_directory);
    return germanReason(ec);
}

std::optional<MissingFile> writeBatchFile(const std::filesystem::path& file, std::string_view bytes) {
    try {
        writeFileSafely(file, bytes);
        return std::nullopt;
    } catch (const std::exception& error) {
        return MissingFile{file, germanReason(error)};
    }
}

std::optional<MissingFile> writePicture(const Bitmap& picture, const std::filesystem::path& file,
                                        std::optional<double> dotsPerInch) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = PngWriter::encode(picture, dotsPerInch);
    } catch (const std::exception& error) {
        return MissingFile{file, reasonOf(error)};
    }
    return writeBatchFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace kelvaron
