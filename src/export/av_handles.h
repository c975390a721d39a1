// Owning handles of the FFmpeg objects the export makes: each frees its object with FFmpeg's own
// function when it goes, so no way out of a setup or an encode loop leaks one. The header names the
// FFmpeg types only, so that including it brings in no FFmpeg header.
#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace kelvaron {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const;
};
struct PacketFree {
    void operator()(AVPacket* p) const;
};
struct FrameFree {
    void operator()(AVFrame* f) const;
};
// The writer's container writes through custom I/O that the writer owns: the container only lets
// go of it.
struct FormatContextFree {
    void operator()(AVFormatContext* c) const;
};
// Frees the context's buffer with it.
struct IoContextFree {
    void operator()(AVIOContext* io) const;
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFree>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFree>;

} // namespace kelvaron
