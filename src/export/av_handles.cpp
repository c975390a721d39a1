// The FFmpeg calls behind the owning handles.
#include "export/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace kelvaron {

void CodecContextFree::operator()(AVCodecContext* c) const {
    // FFmpeg nulls only this parameter's copy of the pointer.
    avcodec_free_context(&c);
}

void PacketFree::operator()(AVPacket* p) const {
    av_packet_free(&p);
}

void FrameFree::operator()(AVFrame* f) const {
    av_frame_free(&f);
}

void FormatContextFree::operator()(AVFormatContext* c) const {
    // unique_ptr never calls its deleter with null, so c can be dereferenced.
    c->pb = nullptr;
    avformat_free_context(c);
}

void IoContextFree::operator()(AVIOContext* io) const {
    // avio_context_free leaves the buffer allocated, and FFmpeg may have replaced the original
    // one, so the field's current buffer is freed first.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace kelvaron
