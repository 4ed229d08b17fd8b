// FFmpeg's libraries as the video recorder calls them, loaded at the first call: a
// run that records nothing never loads them, and no program links them. Each function
// here has the name and type its header declares and calls the library's.
// Not in the page (web/CMakeLists.txt leaves it out): the browser records nothing.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <string>

#include "platform/host/ffmpeg_library.h"
#include "platform/host/host_library.h"

namespace {

// The # operator takes its argument as written, without expanding it. A version macro must
// therefore be expanded before it gets here, or the string would hold the macro's name in place of
// its number.
#define KORVANDA_STRING(x) #x
// Handing major on to a second macro expands it first: "avcodec" with a major of 60 gives
// "libavcodec.so.60". The name has to be a string literal, since the parts are joined as adjacent
// literals at compile time.
#define KORVANDA_SONAME(name, major) "lib" name ".so." KORVANDA_STRING(major)

using pc::internal::HostLibrary;
// The majors of the headers built against: a library of another major has other structures.
constinit HostLibrary avutil{KORVANDA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR)};
// Serves the av_packet functions as well as the avcodec ones. The library named in a forward
// follows from who exports the function, not from its prefix: frames, dictionaries and options
// come from avutil.
constinit HostLibrary avcodec{KORVANDA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)};
// Serves the container side, from the output context to the trailer, and also the avio functions
// that open and close the output.
constinit HostLibrary avformat{KORVANDA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
// FFmpeg's libraries count their majors separately, so each name is built from its own version
// macro and one library's number cannot stand in for another's.
constinit HostLibrary swscale{KORVANDA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};
constinit HostLibrary swresample{KORVANDA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};

}  // namespace

namespace pc::internal {

// Tries the libraries one after another and stops at the first that fails, whose reason goes to
// the caller. Calling this before any forwarded function turns a missing library into a message
// the caller can show.
bool loadFfmpeg(std::string& error) {
    // The other four depend on avutil, so it goes first: when it is missing, the reason reported
    // is the one from its own entry.
    for (HostLibrary* l : {&avutil, &avcodec, &avformat, &swscale, &swresample}) {
        // The address is not used; the lookup is made for what it leaves in error(). The function
        // belongs to avutil, on which the other libraries depend, and a lookup in the manner of
        // dlsym searches a library's dependencies too, so one name can serve for all five.
        l->symbol("av_log_set_level");
        // The string is read without a null check, so this relies on error() giving one even after
        // a success, when it is empty.
        if (*l->error()) {
            error = l->error();
            return false;
        }
    }
    // Reached only when all five lookups left no error; the caller's string is then as it was.
    return true;
}

}  // namespace pc::internal

// Each entry names the library, the result type, the function, its parameters and the arguments
// passed on. The last two stand in parentheses so that their commas do not split the macro's
// arguments, and the arguments must repeat the parameter names in order. A further FFmpeg function
// needs an entry here before the recorder can call it, because nothing links the libraries.
KORVANDA_FORWARD(avutil, void, av_log_set_level, (int level), (level))
KORVANDA_FORWARD(avutil, AVFrame*, av_frame_alloc, (void), ())
KORVANDA_FORWARD(avutil, void, av_frame_free, (AVFrame * *frame), (frame))
KORVANDA_FORWARD(avutil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
KORVANDA_FORWARD(avutil, int, av_frame_make_writable, (AVFrame * frame), (frame))
KORVANDA_FORWARD(avutil, int, av_dict_set, (AVDictionary * *pm, const char* key, const char* value, int flags),
                 (pm, key, value, flags))
KORVANDA_FORWARD(avutil, void, av_dict_free, (AVDictionary * *m), (m))
KORVANDA_FORWARD(avutil, int, av_opt_set, (void* obj, const char* name, const char* val, int search_flags),
                 (obj, name, val, search_flags))
KORVANDA_FORWARD(avutil, void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
                 (ch_layout, nb_channels))

KORVANDA_FORWARD(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
KORVANDA_FORWARD(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
KORVANDA_FORWARD(avcodec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
KORVANDA_FORWARD(avcodec, int, avcodec_open2, (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
                 (avctx, codec, options))
KORVANDA_FORWARD(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters * par, const AVCodecContext* codec),
                 (par, codec))
KORVANDA_FORWARD(avcodec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame), (avctx, frame))
KORVANDA_FORWARD(avcodec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt), (avctx, avpkt))
KORVANDA_FORWARD(avcodec, AVPacket*, av_packet_alloc, (void), ())
KORVANDA_FORWARD(avcodec, void, av_packet_free, (AVPacket * *pkt), (pkt))
KORVANDA_FORWARD(avcodec, void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
                 (pkt, tb_src, tb_dst))

KORVANDA_FORWARD(avformat, int, avformat_alloc_output_context2,
                 (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename),
                 (ctx, oformat, format_name, filename))
KORVANDA_FORWARD(avformat, void, avformat_free_context, (AVFormatContext * s), (s))
KORVANDA_FORWARD(avformat, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
KORVANDA_FORWARD(avformat, int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))
KORVANDA_FORWARD(avformat, int, avio_closep, (AVIOContext * *s), (s))
KORVANDA_FORWARD(avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary** options), (s, options))
KORVANDA_FORWARD(avformat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
KORVANDA_FORWARD(avformat, int, av_write_trailer, (AVFormatContext * s), (s))

KORVANDA_FORWARD(swscale, struct SwsContext*, sws_getContext,
                 (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat,
                  int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param),
                 (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
KORVANDA_FORWARD(swscale, int, sws_scale,
                 (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                  int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                 (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
KORVANDA_FORWARD(swscale, void, sws_freeContext, (struct SwsContext * c), (c))

KORVANDA_FORWARD(swresample, int, swr_alloc_set_opts2,
                 (struct SwrContext * *ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                  int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                  int in_sample_rate, int log_offset, void* log_ctx),
                 (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
                  log_offset, log_ctx))
KORVANDA_FORWARD(swresample, int, swr_init, (struct SwrContext * s), (s))
KORVANDA_FORWARD(swresample, int, swr_convert,
                 (struct SwrContext * s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
                 (s, out, out_count, in, in_count))
KORVANDA_FORWARD(swresample, void, swr_free, (struct SwrContext * *s), (s))
