// The one table of reasons: every errno value the file and memory paths can give and every FFmpeg
// error code has German words of its own, and no English text of the system or of FFmpeg gets through.
#include "model/german_reason.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <regex>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

using namespace kelvaron;

namespace {

// Words of the English texts that strerror and av_strerror give, as whole words (not those that are
// German words too, such as "Links" and "Argument").
const std::regex kEnglish(R"(\b(error|file|files|directory|no|not|denied|space|memory|device|resource|)"
                          R"(temporarily|unavailable|operation|permitted|such|too|many|input|output|)"
                          R"(generic|external|library|invalid|found|busy|broken|out|of|end)\b)",
                          std::regex::icase);

void expectGerman(const std::string& reason, const std::string& english) {
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(std::regex_search(reason, kEnglish)) << reason;
    if (!english.empty()) EXPECT_EQ(reason.find(english), std::string::npos) << reason;
}

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

TEST(GermanReason, EveryErrnoOfTheFileAndMemoryPathsHasGermanWords) {
    const int paths[] = {EACCES,  EPERM,        ENOENT,    ENOTDIR,   EISDIR,  ENOTEMPTY,  EEXIST,  ENOSPC,
                         EDQUOT,  EROFS,        EFBIG,     EOVERFLOW, ENOMEM,  EAGAIN,     EMFILE,  ENFILE,
                         EIO,     ENAMETOOLONG, ELOOP,     EMLINK,    EXDEV,   EBUSY,      ETXTBSY, ENXIO,
                         ENODEV,  ESPIPE,       EPIPE,     EBADF,     EINVAL,  EFAULT,     EINTR,   ETIMEDOUT,
                         ESTALE,  ENOTCONN,     ENOLCK,    EDEADLK,   ENOTSUP, EOPNOTSUPP, ENOSYS,  ECANCELED,
                         ENOBUFS, EUCLEAN,      EREMOTEIO, ENOMEDIUM, ENODATA, EILSEQ};
    for (int error : paths) {
        SCOPED_TRACE(std::strerror(error));
        const std::string reason = germanReasonForErrno(error);
        EXPECT_FALSE(reason.starts_with("Systemfehler")) << reason;
        expectGerman(reason, std::strerror(error));
        EXPECT_EQ(germanReason(std::error_code(error, std::system_category())), reason);
    }
    // Whatever the number, the system's English never shows.
    for (int error = 1; error < 134; ++error) expectGerman(germanReasonForErrno(error), std::strerror(error));
}

TEST(GermanReason, EveryFFmpegCodeHasGermanWords) {
    const int codes[] = {AVERROR_BSF_NOT_FOUND,
                         AVERROR_BUG,
                         AVERROR_BUG2,
                         AVERROR_BUFFER_TOO_SMALL,
                         AVERROR_DECODER_NOT_FOUND,
                         AVERROR_DEMUXER_NOT_FOUND,
                         AVERROR_ENCODER_NOT_FOUND,
                         AVERROR_EOF,
                         AVERROR_EXIT,
                         AVERROR_EXTERNAL,
                         AVERROR_FILTER_NOT_FOUND,
                         AVERROR_INVALIDDATA,
                         AVERROR_MUXER_NOT_FOUND,
                         AVERROR_OPTION_NOT_FOUND,
                         AVERROR_PATCHWELCOME,
                         AVERROR_PROTOCOL_NOT_FOUND,
                         AVERROR_STREAM_NOT_FOUND,
                         AVERROR_UNKNOWN,
                         AVERROR_EXPERIMENTAL,
                         AVERROR_INPUT_CHANGED,
                         AVERROR_OUTPUT_CHANGED,
                         AVERROR_HTTP_BAD_REQUEST,
                         AVERROR_HTTP_UNAUTHORIZED,
                         AVERROR_HTTP_FORBIDDEN,
                         AVERROR_HTTP_NOT_FOUND,
                         AVERROR_HTTP_OTHER_4XX,
                         AVERROR_HTTP_SERVER_ERROR};
    for (int code : codes) {
        SCOPED_TRACE(ffmpegText(code));
        const std::string reason = germanReasonForFFmpeg(code);
        EXPECT_FALSE(reason.starts_with("FFmpeg-Fehler")) << reason;
        expectGerman(reason, ffmpegText(code));
    }
    // System errors that FFmpeg passes on come from the errno table.
    EXPECT_EQ(germanReasonForFFmpeg(AVERROR(ENOSPC)), germanReasonForErrno(ENOSPC));
    EXPECT_EQ(germanReasonForFFmpeg(AVERROR(ENOMEM)), germanReasonForErrno(ENOMEM));
}

TEST(GermanReason, ExceptionsOfTheSystemAndTheLibrariesGiveGermanReasons) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string reason;
    };
    const Case cases[] = {
        {"memory", std::make_exception_ptr(std::bad_alloc()), germanReasonForErrno(ENOMEM)},
        // What std::thread throws when no thread can be made.
        {"thread",
         std::make_exception_ptr(
             std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
         germanReasonForErrno(EAGAIN)},
        {"file system",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "status", "/a/b", std::make_error_code(std::errc::too_many_symbolic_link_levels))),
         germanReasonForErrno(ELOOP)},
        {"the program's own", std::make_exception_ptr(std::runtime_error("Vorlage fehlt")), "Vorlage fehlt"},
    };
    for (const Case& k : cases) {
        try {
            std::rethrow_exception(k.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(germanReason(e), k.reason) << k.name;
        }
    }
}
