// FFmpeg's error codes in German: every code has words of its own, no English text of FFmpeg gets
// through, and system errors passed on by FFmpeg read as the table of system reasons says.
#include "export/ffmpeg_reason.h"
#include "model/german_reason.h"
#include "support/english_words.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

using namespace kelvaron;

namespace {

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

TEST(FFmpegReason, EveryCodeHasGermanWords) {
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
        EXPECT_EQ(englishWordIn(reason), "") << reason;
        EXPECT_EQ(reason.find(ffmpegText(code)), std::string::npos) << reason;
    }
    // System errors that FFmpeg passes on come from the errno table.
    EXPECT_EQ(germanReasonForFFmpeg(AVERROR(ENOSPC)), germanReasonForErrno(ENOSPC));
    EXPECT_EQ(germanReasonForFFmpeg(AVERROR(ENOMEM)), germanReasonForErrno(ENOMEM));
}
